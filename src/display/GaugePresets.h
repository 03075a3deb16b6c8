#pragma once
// The scales and colours of the round dial gauges: which preset and unit sub-code a display unit
// takes, which variant a range maximum selects, and the numbers, captions (string ids) and zones
// of each preset. Pure data and small decisions, shared by the gauge renderer and its control.
#include <array>
#include <cstdint>
#include <string_view>

// The preset of a gauge renderer.
enum GaugePreset : int
{
    kGaugePresetNone = 0,
    kGaugePresetWideband = 1, // AFR or lambda, by the sub-code
    kGaugePresetRpm = 2,
    kGaugePresetPressure = 3, // boost part, psi or bar
    kGaugePresetVacuum = 4,   // vacuum part, inHg or mmHg
    kGaugePresetEgt = 5,
    kGaugePresetTps = 6,
    kGaugePresetVolt = 7,
    kGaugePresetVolt2 = 8,
    kGaugePresetUser1 = 9,
    kGaugePresetUser = 10,
};
inline constexpr int kGaugePresetCount = 11;

// The unit sub-code of a gauge renderer.
enum GaugeUnitSubcode : int
{
    kGaugeSubcodeNone = 0,
    kGaugeSubcodeCelsius = 1,
    kGaugeSubcodeFahrenheit = 2,
    kGaugeSubcodeAfr = 3,
    kGaugeSubcodeLambda = 4,
    kGaugeSubcodePsi = 5,
    kGaugeSubcodeBar = 6,
    kGaugeSubcodeMmHg = 7,
    kGaugeSubcodeInHg = 8,
};

inline constexpr int kGaugeZoneCount = 5;

struct GaugeZone
{
    bool enabled = false;
    std::uint32_t colour = 0xFF000000; // ARGB
    float from = 0.0f;
    float to = 0.0f;
};

// Everything a scale preset sets on a renderer. Caption ids of 0 leave the caption empty.
struct GaugeScale
{
    float minimum = 0.0f;
    float maximum = 0.0f;
    float step = 1.0f; // value units between major ticks
    float multiplier = 1.0f;
    std::string_view format; // empty: "%.0f"
    int minorTicks = 9;
    unsigned caption1 = 0;
    unsigned caption2 = 0;
    int startAngle = 135; // degrees, 0 right, clockwise
    int sweep = 270;
    std::array<GaugeZone, kGaugeZoneCount> zones{};
};

// Fills the scale of the preset for the unit sub-code and variant; 1, or 0 for a preset outside
// 1..10 (then out is left as it was). A variant the preset does not know counts as variant 0.
int GetGaugeScale(int preset, int subcode, int variant, GaugeScale& out);

// The accent arc colour of the preset (wideband: green for AFR, red for lambda); current for a
// preset outside 1..10.
std::uint32_t GetGaugeAccentColour(int preset, int subcode, std::uint32_t current);

// The preset and sub-code of a display unit code; 0 for a unit without a gauge scale.
int GetGaugePresetForUnit(int unitCode);
int GetGaugeSubcodeForUnit(int unitCode);

// A temperature preset whose range maximum is below 500 is a user input: 9 when the display
// name begins with "User1" (any case), else 10. Other presets and ranges come back unchanged.
int GetGaugeUserPreset(int preset, float rangeMax, std::string_view displayName);

// The variant that a range maximum selects for the preset and sub-code (0 standard, 1 and 2 the
// larger ranges).
int GetGaugeVariant(int preset, int subcode, float rangeMax);

// Whether the sub-code is a boost unit that gets a vacuum scale beside it.
constexpr bool IsGaugeBoostSubcode(int subcode)
{
    return subcode == kGaugeSubcodePsi || subcode == kGaugeSubcodeBar;
}
