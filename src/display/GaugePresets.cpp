/*
 * Turns a gauge's preset, unit sub-code and range maximum into the dial to draw: range, tick step,
 * captions, angles and coloured zones. The results chain: a display unit code gives preset and
 * sub-code, the name and range may turn a temperature preset into a user one, and the range
 * maximum gives the variant that the scale lookup takes. The lookup starts from a default scale,
 * lets one helper per dial family overwrite what differs, and copies the result out at the end. No
 * state is kept between calls.
 */
#include "display/GaugePresets.h"

#include "res/StringTable.h"

#include <iterator>

namespace
{

constexpr std::uint32_t kGreen = 0xFF008000;
constexpr std::uint32_t kOrange = 0xFFFF8C00;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

// The index must lie in 0 to 4, as it goes unchecked into the fixed zone array. Zones that a
// helper does not set stay disabled.
void SetZone(GaugeScale& s, int i, std::uint32_t colour, float from, float to, bool enabled = true)
{
    s.zones[static_cast<std::size_t>(i)] = GaugeZone{enabled, colour, from, to};
}

void Range(GaugeScale& s, float minimum, float maximum, float step)
{
    s.minimum = minimum;
    s.maximum = maximum;
    s.step = step;
}

// Lambda is AFR divided by 14.7, so this dial covers the same span as the AFR one: 9 / 14.7 =
// 0.612 and 21 / 14.7 = 1.429.
void Lambda(GaugeScale& s)
{
    Range(s, 0.6122449f, 1.4285715f, 0.08158266f);
    s.format = "%.2f";
    s.caption1 = res::StringId(3308);
    s.caption2 = res::StringId(3308);
    // The zones lie at the AFR zone limits divided by 14.7: one twelfth of the lambda span.
    const float c = (1.4285715f - 0.6122449f) / 12.0f;
    // c is 0.8163 / 12 = 0.0680, which equals 1 / 14.7, so the limits come out as 0.850, 0.980 and
    // 1.020. Changing a range end changes c and moves the zones.
    SetZone(s, 0, kGreen, 0.613f, 12.5f * c);
    SetZone(s, 1, kOrange, 12.5f * c, 14.4f * c);
    SetZone(s, 2, kBlue, 14.4f * c, 15.0f * c);
}

void Afr(GaugeScale& s)
{
    Range(s, 9.0f, 21.0f, 1.0f);
    s.caption1 = res::StringId(3307);
    s.caption2 = res::StringId(3307);
    // Lambda repeats these limits in its own scale, so a change here needs the same change there.
    SetZone(s, 0, kGreen, 9.01f, 12.5f);
    SetZone(s, 1, kOrange, 12.5f, 14.4f);
    SetZone(s, 2, kBlue, 14.4f, 15.0f);
}

void Rpm(GaugeScale& s, int variant)
{
    if (variant == 2)
    {
        Range(s, 0.0f, 20000.0f, 2000.0f);
        SetZone(s, 0, kRed, 17000.0f, 20000.0f);
    }
    else if (variant == 1)
    {
        Range(s, 0.0f, 12000.0f, 1000.0f);
        SetZone(s, 0, kRed, 10000.0f, 12000.0f);
    }
    else
    {
        Range(s, 0.0f, 8000.0f, 1000.0f);
        SetZone(s, 0, kRed, 7010.0f, 8000.0f);
    }
    // 8000 becomes 8 with this multiplier, while range and zones stay in full rpm.
    s.multiplier = 0.001f;
    s.caption1 = res::StringId(23404);
}

// The metric family of the pressure sub-codes: bar goes with mmHg, psi with inHg.
bool IsMetricPressure(int subcode)
{
    return subcode == kGaugeSubcodeBar || subcode == kGaugeSubcodeMmHg;
}

// The two parts form one dial: vacuum sweeps from 135 to 225 degrees and boost goes on from 225 to
// 405, which is 45. Both have their zero at 225 degrees, so the angles must be changed together.
void Pressure(GaugeScale& s, int preset, int subcode, int variant)
{
    // Sub-codes other than bar and mmHg, including none, take the psi and inHg numbers.
    const bool metric = IsMetricPressure(subcode);
    s.caption1 = res::StringId(23403);
    // Tested before the preset, so variant 2 gives this full dial for the vacuum preset too.
    if (variant == 2)
    {
        // A plain 270-degree boost dial without vacuum part.
        s.startAngle = 135;
        s.sweep = 270;
        if (metric)
        {
            Range(s, 0.0f, 10.0f, 1.0f);
            s.format = "%.1f";
            s.caption1 = res::StringId(3299);
        }
        else
        {
            Range(s, 0.0f, 150.0f, 15.0f);
            s.caption1 = res::StringId(3298);
        }
        s.caption2 = 0;
        // Must follow Range, since it copies the chosen ends.
        SetZone(s, 0, kWhite, s.minimum, s.maximum, false);
        return;
    }
    if (preset == kGaugePresetVacuum)
    {
        // The lower-left quarter below the boost half: -max .. 0.
        s.startAngle = 135;
        s.sweep = 90;
        if (metric)
        {
            Range(s, -700.0f, 0.0f, 100.0f);
            s.caption2 = res::StringId(3303);
        }
        else
        {
            Range(s, -30.0f, 0.0f, 5.0f);
            s.caption2 = res::StringId(3302);
        }
        return;
    }
    // Boost: the upper half from upper left over the top to lower right.
    s.startAngle = 225;
    s.sweep = 180;
    if (metric)
    {
        if (variant == 1)
            Range(s, 0.0f, 5.0f, 1.0f);
        else
            Range(s, 0.0f, 2.5f, 0.5f);
        s.format = "%.1f";
        s.caption2 = res::StringId(3303);
    }
    else
    {
        if (variant == 1)
            Range(s, 0.0f, 60.0f, 10.0f);
        else
            Range(s, 0.0f, 40.0f, 10.0f);
        s.caption2 = res::StringId(3302);
    }
}

void Egt(GaugeScale& s, int subcode)
{
    s.multiplier = 0.01f;
    s.caption1 = res::StringId(23406);
    // Only Fahrenheit is tested; another sub-code gets the Celsius dial.
    if (subcode == kGaugeSubcodeFahrenheit)
    {
        Range(s, 400.0f, 2200.0f, 200.0f);
        s.caption2 = res::StringId(23402);
        SetZone(s, 0, kRed, 1500.0f, 2200.0f);
    }
    else
    {
        Range(s, 200.0f, 1200.0f, 100.0f);
        s.caption2 = res::StringId(23401);
        SetZone(s, 0, kRed, 850.0f, 1200.0f);
    }
}

void Tps(GaugeScale& s)
{
    Range(s, 0.0f, 100.0f, 10.0f);
    s.caption1 = res::StringId(3304);
}

void Volt(GaugeScale& s, int variant)
{
    if (variant == 1)
        Range(s, 0.0f, 20.0f, 2.0f);
    else
        Range(s, 0.0f, 5.0f, 0.5f);
    s.format = "%.1f";
    s.caption2 = res::StringId(3309);
}

void User(GaugeScale& s, int subcode)
{
    s.caption1 = res::StringId(3185);
    if (subcode == kGaugeSubcodeFahrenheit)
    {
        Range(s, -20.0f, 300.0f, 40.0f);
        s.caption2 = res::StringId(23402);
    }
    else
    {
        Range(s, -30.0f, 150.0f, 20.0f);
        s.caption2 = res::StringId(23401);
    }
}

// A row's position in the table is its unit code, so rows cannot be reordered or left out.
struct UnitMap
{
    int preset;
    int subcode;
};

// By display unit code 0..11.
constexpr UnitMap kUnitMaps[] = {
    {kGaugePresetNone, kGaugeSubcodeNone},       // 0 none
    {kGaugePresetWideband, kGaugeSubcodeAfr},    // 1 AFR
    {kGaugePresetWideband, kGaugeSubcodeLambda}, // 2 lambda
    {kGaugePresetEgt, kGaugeSubcodeCelsius},     // 3 Celsius
    {kGaugePresetEgt, kGaugeSubcodeFahrenheit},  // 4 Fahrenheit
    {kGaugePresetRpm, kGaugeSubcodeNone},        // 5 RPM
    {kGaugePresetPressure, kGaugeSubcodePsi},    // 6 psi
    {kGaugePresetPressure, kGaugeSubcodeBar},    // 7 bar
    {kGaugePresetVacuum, kGaugeSubcodeInHg},     // 8 inHg
    {kGaugePresetVacuum, kGaugeSubcodeMmHg},     // 9 mmHg
    {kGaugePresetVolt, kGaugeSubcodeNone},       // 10 volts
    {kGaugePresetTps, kGaugeSubcodeNone},        // 11 percent
};

UnitMap MapUnit(int unitCode)
{
    // A negative code, or one from 12 on, gets the first row instead of reading past the table.
    if (unitCode < 0 || unitCode >= static_cast<int>(std::size(kUnitMaps)))
        return kUnitMaps[0];
    return kUnitMaps[unitCode];
}

} // namespace

int GetGaugeScale(int preset, int subcode, int variant, GaugeScale& out)
{
    if (preset < kGaugePresetWideband || preset >= kGaugePresetCount)
        return 0;
    // Starts fresh, so fields that a helper leaves alone get their defaults and not what out held
    // before.
    GaugeScale s;
    switch (preset)
    {
    case kGaugePresetWideband:
        // A sub-code other than AFR, even none, counts as lambda.
        if (subcode == kGaugeSubcodeAfr)
            Afr(s);
        else
            Lambda(s);
        break;
    case kGaugePresetRpm:
        Rpm(s, variant);
        break;
    case kGaugePresetPressure:
    case kGaugePresetVacuum:
        Pressure(s, preset, subcode, variant);
        break;
    case kGaugePresetEgt:
        Egt(s, subcode);
        break;
    case kGaugePresetTps:
        Tps(s);
        break;
    case kGaugePresetVolt:
    case kGaugePresetVolt2:
        Volt(s, variant);
        break;
    default: // 9 and 10
        User(s, subcode);
        break;
    }
    out = s;
    return 1;
}

std::uint32_t GetGaugeAccentColour(int preset, int subcode, std::uint32_t current)
{
    switch (preset)
    {
    case kGaugePresetWideband:
        return subcode == kGaugeSubcodeAfr ? 0xFF00FF00 : 0xFFFF0000;
    case kGaugePresetRpm:
        return 0xFF0000FF;
    case kGaugePresetPressure:
    case kGaugePresetVacuum:
        return 0xFFFFFFFF;
    case kGaugePresetEgt:
        return 0xFFFFFF00;
    case kGaugePresetTps:
        return 0xFF800080;
    case kGaugePresetVolt:
    case kGaugePresetUser1:
        return 0xFF00FFFF;
    case kGaugePresetVolt2:
    case kGaugePresetUser:
        return 0xFFFF9900;
    default:
        return current;
    }
}

int GetGaugePresetForUnit(int unitCode)
{
    return MapUnit(unitCode).preset;
}

int GetGaugeSubcodeForUnit(int unitCode)
{
    return MapUnit(unitCode).subcode;
}

int GetGaugeUserPreset(int preset, float rangeMax, std::string_view displayName)
{
    // Written as a negation so that a NaN maximum also leaves the preset unchanged. A maximum of
    // 302 makes it a user preset, 500 does not.
    if (preset != kGaugePresetEgt || !(rangeMax < 500.0f))
        return preset;
    constexpr std::string_view kUser1 = "user1";
    // Keeps the loop below from indexing past a short name, which could not match anyway.
    if (displayName.size() < kUser1.size())
        return kGaugePresetUser;
    for (std::size_t i = 0; i < kUser1.size(); ++i)
    {
        char c = displayName[i];
        // Lower-cases ASCII letters only, independent of the locale. Just five characters are
        // compared, so "USER12" matches as well.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != kUser1[i])
            return kGaugePresetUser;
    }
    return kGaugePresetUser1;
}

int GetGaugeVariant(int preset, int subcode, float rangeMax)
{
    switch (preset)
    {
    case kGaugePresetRpm:
        // The RPM limits are inclusive: 12000 gives 1 and 20000 gives 2. The pressure limits below
        // are exclusive.
        if (rangeMax >= 20000.0f)
            return 2;
        return rangeMax >= 12000.0f ? 1 : 0;
    case kGaugePresetPressure:
        if (subcode == kGaugeSubcodePsi)
        {
            // 40 psi still gives variant 0, 61 gives 1 and 150 gives 2.
            if (rangeMax > 65.5f)
                return 2;
            return rangeMax > 40.0f ? 1 : 0;
        }
        if (subcode == kGaugeSubcodeBar)
        {
            if (rangeMax > 5.0f)
                return 2;
            return rangeMax > 2.5f ? 1 : 0;
        }
        return 0;
    case kGaugePresetVolt:
    case kGaugePresetVolt2:
        // An exact comparison: a maximum of 19.9 or 25 stays with the 5-volt dial.
        return subcode == kGaugeSubcodeNone && rangeMax == 20.0f ? 1 : 0;
    default:
        return 0;
    }
}
