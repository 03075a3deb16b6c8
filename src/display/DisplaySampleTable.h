#pragma once
// The display's sample table: the log's time-ordered samples turned into one column per
// parameter id (a channel, at most 256) and one row per complete set of channel values, with a
// time per row and a running minimum and maximum per column. A row closes when every channel has
// reported once, or when a channel reports twice (the others then repeat their last value).
//
// The table owns the channel caches and plot series that the visuals subscribe to, refreshes
// the caches after each feed that closed rows, and keeps the sensor-curve lookup tables.
// It is used on the UI thread only and has no lock of its own.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "display/ChannelCache.h"
#include "display/PlotSeries.h"
#include "logdata/FileStructDataHeader.h"

class CFileStruct_RenderDetailRecord;

// State of one channel towards the open row.
enum ChannelSlotState : std::int8_t
{
    kSlotNeverSeen = -1,
    kSlotOpen = 0,        // no value in the open row yet
    kSlotFilled = 1,      // the value of the open row stands in the column
    kSlotFilledAhead = 2, // reported again; the value stands in the row after the open one
};

class CDisplaySampleTable
{
public:
    static constexpr int kMaxChannels = 256;
    static constexpr std::uint16_t kSkippedParameterId = 0xFFFF;
    static constexpr std::uint32_t kProgressStep = 8096;
    static constexpr unsigned kFeedProgressStringId = 23502;
    static constexpr std::uint32_t kNoRowTime = 0xFFFFFFFFu;
    static constexpr int kCurveTableCount = 255;
    static constexpr int kCurveTableSize = 1024;
    static constexpr int kFirstTableCurve = 4;

    CDisplaySampleTable();
    ~CDisplaySampleTable();
    CDisplaySampleTable(const CDisplaySampleTable&) = delete;
    CDisplaySampleTable& operator=(const CDisplaySampleTable&) = delete;

    // ---- rows ----

    // Adds count consecutive samples (id 0xFFFF skipped), shows progress for large batches and
    // refreshes every cache from the first new row when rows were closed; 1.
    int FeedSamples(std::uint32_t count, const SingleValueRecord* samples);
    // The same over samples in their 12-byte stored layout (as the data header keeps them).
    int FeedSampleBytes(std::uint32_t count, const std::uint8_t* samples);
    // 1, or 0 when the id is new and 256 channels exist (the sample is dropped).
    int AddSample(std::uint16_t parameterId, float value, std::uint32_t time);
    // Adding for a channel that exists; 1 (0 for a column that does not exist).
    int AddSampleToColumn(int column, float value, std::uint32_t time);
    // Closes the open row when every channel has its value in it; 1.
    int FlushRow();
    // Empties rows, channels, minimum and maximum; channel times and samples fed stay; 1.
    int ClearRows();
    // Frees every series and cache, clears the rows, frees the curve tables, samples fed 0; 1.
    int RemoveAll();

    std::uint32_t GetRowCount() const { return m_rowCount; }
    // The row's time; 0xFFFFFFFF when the row does not exist.
    std::uint32_t GetRowTime(std::uint32_t row) const;
    float GetColumnMin(int column) const;
    float GetColumnMax(int column) const;
    int GetChannelCount() const { return static_cast<int>(m_channelIds.size()); }
    // Parameter id of a column; 0xFFFF when the column does not exist.
    std::uint16_t GetChannelId(int column) const;
    // Column of a parameter id; -1 when the id has not been seen.
    int FindColumn(std::uint16_t parameterId) const;
    // The raw values of a column (row count or row count + 1 of them); null when none.
    const float* GetColumnValues(int column, std::uint32_t* count) const;
    // State of a column (kSlotNeverSeen outside the channels).
    ChannelSlotState GetSlotState(int column) const;
    std::uint32_t GetChannelTime(int column) const;
    std::uint32_t GetSamplesFed() const { return m_samplesFed; }
    // Bytes that the columns hold (their capacity) and values they store, for memory figures.
    std::uint64_t GetColumnBytes() const;
    std::uint64_t GetStoredValueCount() const;

    // ---- channel caches ----

    // Index of the cache for the parameter as the record says (shared with equal settings), or
    // -1 when the record is missing or the parameter has no column yet.
    int SubscribeChannel(std::uint16_t parameterId, const CFileStruct_RenderDetailRecord* record,
                         const void* subscriber);
    // 1, or -1 when the index is out of range, the slot empty or the subscriber absent. The
    // last subscriber leaving frees the cache.
    int UnsubscribeChannel(const void* subscriber, int cacheIndex);
    // Refreshes every cache from a row; 1.
    int RefreshChannelCaches(std::uint32_t firstRow);
    // Brings one cache up to the row count, converting from firstRow on; 1, or 0 when the cache
    // is missing, its parameter has no column, the table has no row or the column is empty.
    int RefreshChannelCache(CChannelCache* cache, std::uint32_t firstRow);
    // The converted values and their count; null and 0 for an invalid index.
    const float* GetChannelValues(int cacheIndex, std::uint32_t* count) const;
    int GetChannelValueAt(int cacheIndex, float* value, std::uint32_t row) const;
    int GetRawValueAt(int cacheIndex, std::uint32_t row, float* value) const;
    // The cache in a slot; null for an empty slot or an index out of range.
    const CChannelCache* GetChannelCache(int cacheIndex) const;
    CChannelCache* GetChannelCache(int cacheIndex);
    int GetChannelCacheSlots() const { return static_cast<int>(m_caches.size()); }

    // ---- plot series ----

    // Index of the series of a cache for a range and height (shared), or -1 for a negative
    // cache index.
    int SubscribePlotSeries(int cacheIndex, float minimum, float maximum, float height,
                            const void* plot);
    // 1, or -1 when the cache index is negative, the held index -1, no series has these values
    // or the plot is not in it. The last plot leaving frees the series.
    int UnsubscribePlotSeries(int cacheIndex, float minimum, float maximum, float height,
                              const void* plot, int heldSeriesIndex);
    // The pixel heights of count rows from firstRow (recomputed); null when the index is
    // invalid or no point was computed.
    const std::int32_t* GetPlotSeriesPoints(int seriesIndex, std::int32_t* count,
                                            std::int32_t firstRow, std::int32_t rows);
    const CPlotSeries* GetPlotSeries(int seriesIndex) const;
    int GetPlotSeriesSlots() const { return static_cast<int>(m_series.size()); }

    // Removes a subscriber (a control that goes) from every cache and series it is in; the
    // number of subscriptions removed.
    int UnsubscribeAll(const void* subscriber);

    // The 1024-entry table of a sensor curve (built on first use); null when the number has no
    // built-in curve.
    const float* GetCurveTable(int curveNumber);

private:
    void InitRowStore();
    void DestroyRowStore();
    std::uint32_t MeanChannelTime() const;
    void AppendToColumn(int column, float value);
    // Room for size values: a full array grows by half. Growing by twice its size, an array
    // never fits into the blocks it left behind, and a recording's columns and caches would
    // keep those blocks for hours.
    static void MakeRoom(std::vector<float>& values, std::size_t size);
    void CompactChannelCaches();
    void CompactPlotSeries();
    void ApplyLinearOrCurve(float* values, std::size_t count, float outputOffset, float inputOffset,
                            float scale, std::uint8_t curveNumber);

    std::array<std::int8_t, kMaxChannels> m_slotStates{};
    std::vector<std::uint16_t> m_channelIds;
    std::array<std::uint32_t, kMaxChannels> m_channelTimes{};
    std::uint32_t m_rowCount = 0;
    std::array<std::vector<float>, kMaxChannels> m_columns;
    std::vector<float> m_columnMin;
    std::vector<float> m_columnMax;
    std::vector<std::uint32_t> m_rowTimes;
    std::vector<std::unique_ptr<CChannelCache>> m_caches;
    std::vector<std::unique_ptr<CPlotSeries>> m_series;
    std::uint32_t m_samplesFed = 0;
    std::array<std::unique_ptr<std::vector<float>>, kCurveTableCount> m_curveTables;

    // Column of each parameter id + 1 (0 = not seen), so that finding a channel is one lookup.
    std::vector<std::uint16_t> m_columnOfId;
    // Number of channels in state open: a row closes normally only when it is 0.
    int m_openCount = 0;
};
