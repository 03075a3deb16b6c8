#pragma once
// One parameter's column of the display sample table converted the way a signal's display
// settings say (scale factor, two-point ReMap, auto span, sensor curve, smoothing, unit option,
// clamping). Visuals that show a parameter the same way share one cache; the table owns the
// caches and visuals keep their index in the table's cache array.
#include <array>
#include <cstdint>
#include <vector>

class CDisplaySampleTable;
class CFileStruct_RenderDetailRecord;

// The 20-byte Range layout: size field, minimum, maximum and two further fields kept as bits.
struct ChannelRange
{
    static constexpr std::uint32_t kSize = 20;
    std::uint32_t size = kSize;
    float min = 0.0f;
    float max = 0.0f;
    std::uint32_t extra1 = 0;
    std::uint32_t extra2 = 0;

    bool operator==(const ChannelRange& o) const
    {
        return size == o.size && min == o.min && max == o.max && extra1 == o.extra1 &&
               extra2 == o.extra2;
    }
};

// Conversion modes of the flags word (the highest mode bit wins; none counts as scale factor).
enum ConversionMode : std::uint32_t
{
    kConversionAutoSpan = 0x1,
    kConversionReMap = 0x2,
    kConversionScale = 0x4,
    kConversionSensorCurve = 0x800000,
};

// Unit options (the highest set bit among 0x8 to 0x1000).
enum UnitOption : std::uint32_t
{
    kUnitNone = 0,
    kUnitCelsiusToFahrenheit = 0x8,
    kUnitFahrenheitToCelsius = 0x10,
    kUnitToMetricPressure = 0x20,   // inHg to mmHg, psi to bar
    kUnitToImperialPressure = 0x40, // mmHg to inHg, bar to psi
    kUnitVacuumInHgToPsi = 0x80,
    kUnitVacuumMmHgToBar = 0x100,
    kUnitVacuumPsiToInHg = 0x200,
    kUnitVacuumBarToMmHg = 0x400,
    kUnitLambdaToAfr = 0x800,
    kUnitAfrToLambda = 0x1000,
};

// Converted values are kept within these bounds.
constexpr float kConvertedMinimum = -9999.0f;
constexpr float kConvertedMaximum = 99999.0f;
// Longest moving-average window.
constexpr int kMaxSmoothingWindow = 11;

// One value through a unit option (pressures split by sign: boost positive, vacuum negative).
float ConvertUnitValue(float value, std::uint32_t option);
// Every value of [values, values + count) through a unit option.
void ConvertUnitValues(float* values, std::size_t count, std::uint32_t option);
// Pushes a minimum and maximum that lie less than 0.1 apart 0.1 further apart.
void WidenNarrowRange(ChannelRange& range);
// A converted value made safe to store: non-finite becomes 0, then clamped to the bounds.
float ClampConvertedValue(float value);
// Moving average over raw[first, end): out[i - first] is the mean of the last
// min(window, i + 1) raw values up to row i. Window above 11 counts as 11, below 1 as 1.
void SmoothMovingAverage(const float* raw, std::size_t first, std::size_t end, int window,
                         float* out);

class CChannelCache
{
public:
    static constexpr std::size_t kReMapCopySize = 304;

    CChannelCache() { Reset(); }

    // Back to the state of a new cache: no subscriber, no column, scale 1, zeroed copies.
    void Reset();
    // Takes the copies of a render detail: unit code, flags, scale, smoothing, curve number
    // and the ReMap and Range fixed parts (at most their record sizes); 1, or 0 without record.
    int InitFromRenderDetail(const CFileStruct_RenderDetailRecord* record);
    // Index of an equal cache of the table, or -1 with a new cache (reset, filled from the
    // record, column of the id, one value 0) handed out through newCache (freed when null).
    static int CreateOrFind(std::uint16_t parameterId, const CDisplaySampleTable& table,
                            const CFileStruct_RenderDetailRecord* record, CChannelCache** newCache);
    // Same conversion of the same column: flags, column, scale, smoothing, curve, unit code and
    // the Range and ReMap copies.
    bool HasEqualSettings(const CChannelCache& other) const;

    // Subscribers: 1 when added (0 when already present) / removed (0 when absent).
    int AddSubscriber(const void* subscriber);
    int RemoveSubscriber(const void* subscriber);
    bool HasSubscriber(const void* subscriber) const;
    std::size_t SubscriberCount() const { return m_subscribers.size(); }

    float ReMapInputMin() const;
    float ReMapOutputMin() const;
    float ReMapInputMax() const;
    float ReMapOutputMax() const;
    std::uint32_t ReMapSize() const;

    std::uint16_t m_parameterId = 0;
    std::int32_t m_column = -1;
    std::int32_t m_unitCode = 0;
    std::int32_t m_conversionFlags = 0;
    float m_scaleFactor = 1.0f;
    std::int32_t m_smoothingCount = 0;
    std::array<std::uint8_t, kReMapCopySize> m_reMap{};
    ChannelRange m_range;
    ChannelRange m_currentRange;
    ChannelRange m_previousRange;
    std::uint8_t m_curveNumber = 0;
    std::vector<float> m_values;

private:
    std::vector<const void*> m_subscribers;
};
