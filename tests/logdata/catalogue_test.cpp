/*
 * Pins down the catalogue's lookups and small conversions: dates, markers, device and unit codes,
 * ranges, RPM factors, remap presets, conversion flags and names. The tests share no state and can
 * run in any order. Many walk a table of cases that reaches past the ends of the valid codes,
 * since the fallback there is part of the contract. Outputs are often preset to a value that no
 * case expects, which tells an untouched output from a written one. The remap tests work on raw
 * little-endian records, built and read with the small byte helpers at the top.
 */
#include "logdata/Catalogue.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "res/StringTable.h"

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Stores the low byte first: 304 (0x130) becomes 30 01 00 00. There is no range check, so b must
// already hold four bytes from at.
void PutU32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Stores the bit pattern unchanged, so exact comparisons on the value read back are valid: 0.5f is
// 0x3F000000.
void PutF32(Bytes& b, std::size_t at, float v)
{
    PutU32(b, at, std::bit_cast<std::uint32_t>(v));
}

// Each byte is widened to 32 unsigned bits before the shift; as a plain int, a high top byte would
// be shifted into the sign bit.
float GetF32(const Bytes& b, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(b[at + i]) << (8 * i);
    return std::bit_cast<float>(v);
}

// Stops at the first zero unit or after maxUnits, so a completely filled field without a
// terminator is read too. The buffer must reach 2 * maxUnits bytes past at unless a zero unit
// comes earlier.
std::u16string GetU16(const Bytes& b, std::size_t at, std::size_t maxUnits)
{
    std::u16string s;
    for (std::size_t i = 0; i < maxUnits; ++i)
    {
        const char16_t c = static_cast<char16_t>(b[at + 2 * i] | (b[at + 2 * i + 1] << 8));
        if (c == 0)
            break;
        s.push_back(c);
    }
    return s;
}

// The first four bytes hold the record's own size. Without it the preset functions would refuse
// the otherwise zeroed record.
Bytes EmptyReMap()
{
    Bytes b(kReMapFixedSize, 0);
    PutU32(b, 0, kReMapFixedSize);
    return b;
}
} // namespace

// Out-of-range fields move to the nearest limit instead of failing the call: second 60 becomes 59
// and month 0 becomes 1. Day is the exception at the low end, where 0 passes through while 40
// becomes 31.
TEST(CatalogueDateTime, PackClampsEachFieldAndKeepsDayZero)
{
    platform::SystemTime t;
    t.year = 2024;
    t.month = 0;
    t.dayOfWeek = 9;
    t.day = 40;
    t.hour = 25;
    t.minute = 70;
    t.second = 60;
    t.milliseconds = 1500;
    PackedDateTime p;
    PackDateTime(&t, &p);
    EXPECT_EQ(p.year, 2024);
    EXPECT_EQ(p.month, 1);
    EXPECT_EQ(p.dayOfWeek, 6);
    EXPECT_EQ(p.day, 31);
    EXPECT_EQ(p.hour, 23);
    EXPECT_EQ(p.minute, 59);
    EXPECT_EQ(p.second, 59);
    EXPECT_EQ(p.milliseconds, 999);

    t.month = 13;
    t.day = 0;
    PackDateTime(&t, &p);
    EXPECT_EQ(p.month, 12);
    EXPECT_EQ(p.day, 0);

    // A null record or output changes nothing.
    const PackedDateTime before = p;
    PackDateTime(nullptr, &p);
    EXPECT_EQ(p, before);
    // Nothing can be compared here; the call only has to return without writing through the null
    // pointer.
    PackDateTime(&t, nullptr);
}

// A packed record can hold values no date has, so unpacking has to clamp as well: month 200
// becomes 12 and 65535 milliseconds become 999.
TEST(CatalogueDateTime, UnpackIsTheReverseWithTheSameClamps)
{
    PackedDateTime p;
    p.year = 1999;
    p.month = 200;
    p.dayOfWeek = 3;
    p.day = 17;
    p.hour = 99;
    p.minute = 5;
    p.second = 6;
    p.milliseconds = 65535;
    platform::SystemTime t;
    UnpackDateTime(&p, &t);
    EXPECT_EQ(t.year, 1999);
    EXPECT_EQ(t.month, 12);
    EXPECT_EQ(t.dayOfWeek, 3);
    EXPECT_EQ(t.day, 17);
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 5);
    EXPECT_EQ(t.second, 6);
    EXPECT_EQ(t.milliseconds, 999);

    // Round trip of a valid record.
    PackedDateTime back;
    // The values in t are already clamped, so packing and unpacking them once more must change
    // nothing.
    PackDateTime(&t, &back);
    platform::SystemTime again;
    UnpackDateTime(&back, &again);
    EXPECT_EQ(again.month, t.month);
    EXPECT_EQ(again.milliseconds, t.milliseconds);
    UnpackDateTime(&p, nullptr);
}

// A default record counts as empty, and still does with only dayOfWeek set.
TEST(CatalogueDateTime, EmptyIgnoresTheDayOfWeek)
{
    PackedDateTime p;
    EXPECT_EQ(IsDateTimeEmpty(p), 1);
    p.dayOfWeek = 4;
    EXPECT_EQ(IsDateTimeEmpty(p), 1);
    // Sets a single field in a fresh record on each round, so that every one of the seven has to
    // make the record non-empty by itself.
    for (int field = 0; field < 7; ++field)
    {
        PackedDateTime q;
        switch (field)
        {
        case 0:
            q.year = 1;
            break;
        case 1:
            q.month = 1;
            break;
        case 2:
            q.day = 1;
            break;
        case 3:
            q.hour = 1;
            break;
        case 4:
            q.minute = 1;
            break;
        case 5:
            q.second = 1;
            break;
        default:
            q.milliseconds = 1;
            break;
        }
        EXPECT_EQ(IsDateTimeEmpty(q), 0) << field;
    }
}

TEST(CatalogueMarkers, CountsSlotsBeforeTheFirstFreeOne)
{
    // 2014 bytes are 14 bytes ahead of the slots plus 500 slots of four bytes. A slot of -1 is
    // free.
    Bytes header(2014, 0xFF); // all -1
    EXPECT_EQ(CountMarkers(header), 0);
    // Slot 0 gets the value 0, which must count as used: only -1 marks a free slot.
    for (int i = 0; i < 500; ++i)
        PutU32(header, 14 + 4 * i, static_cast<std::uint32_t>(i * 3));
    EXPECT_EQ(CountMarkers(header), 500);
    // Slots 8 to 499 stay filled, yet the count is 7. It is the length of the unbroken run from
    // slot 0, not the number of used slots.
    PutU32(header, 14 + 4 * 7, 0xFFFFFFFFu);
    EXPECT_EQ(CountMarkers(header), 7);
    PutU32(header, 14, 0xFFFFFFFFu);
    EXPECT_EQ(CountMarkers(header), 0);
    // A short buffer counts only the slots it holds.
    Bytes shortHeader(14 + 4 * 3, 0);
    EXPECT_EQ(CountMarkers(shortHeader), 3);
    EXPECT_EQ(CountMarkers({}), 0);
}

// Covers the way from a device type to its model code, channel count and names, and the way back
// from the model code. A model of -1 stands for a type without a code.
TEST(CatalogueDevices, TypeAndModelCodesMapBothWays)
{
    struct Case
    {
        int type;
        int model;
        int channels;
        std::string_view shortName;
        std::string_view longName;
    };
    const Case cases[] = {
        {0, -1, 0, "", ""},
        {1, 1, 6, "Rq-7 v1.0", "Velmarist Rq-7 v1.0"},
        {2, 0, 6, "Rq-7", "Velmarist Rq-7 Wideband System"},
        {3, 3, 1, "Rq-8", "Velmarist Rq-8 AFR/Lambda Meter"},
        {4, 6, 7, "Rq-7", "Velmarist Rq-7 Model 2010"},
        {5, -1, 0, "", ""},
        {7, 4, 0, "", "Velmarist R-Chip"},
        {8, 5, 0, "", ""},
        {9, -3, 8, "", ""},
        {10, -1, 1, "Trakbox", "Trakbox"},
        {11, 8, 1, "Rq-9", "Velmarist Rq-9 AFR/Lambda Meter"},
        {12, 9, 1, "Rq-8 CAN", "Velmarist Rq-8 AFR/Lambda CAN Bus"},
        {13, 10, 1, "NTS CAN", "Velmarist NTS CAN Bus"},
        {15, 12, 1, "", ""},
        {16, -1, 0, "", ""},
        // Beyond the table: taken as 16.
        {17, -1, 0, "", ""},
        {99, -1, 0, "", ""},
        {-5, -1, 0, "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(DeviceTypeToModelCode(c.type), c.model) << c.type;
        EXPECT_EQ(GetDeviceChannelCount(c.type), c.channels) << c.type;
        EXPECT_EQ(GetDeviceShortName(c.type), c.shortName) << c.type;
        EXPECT_EQ(GetDeviceLongName(c.type), c.longName) << c.type;
        // The types 0, 5, 10 and 16 share the code -1, which therefore has no unique way back; the
        // loop below expects 16 for it. Type 9 with its code -3 is negative too but does map back.
        if (c.model != -1 && c.type <= 16)
        {
            EXPECT_EQ(ModelCodeToDeviceType(c.model), c.type) << c.model;
        }
    }
    // 2 and 7 lie inside the model table but belong to no device type, so they end at 16 just like
    // codes outside it.
    for (int model : {-1, 2, 7, 13, -2, 255, -100})
        EXPECT_EQ(ModelCodeToDeviceType(model), 16) << model;
    // Names in the table are padded with blanks to five characters, so code 2 gives five blanks.
    // Code 10 lies in the table and belongs to type 13, but its name is empty like that of a code
    // outside.
    EXPECT_EQ(GetModelCodeName(2), "     ");
    EXPECT_EQ(GetModelCodeName(7), "Hv5Tc");
    EXPECT_EQ(GetModelCodeName(9), "R8CAN");
    EXPECT_EQ(GetModelCodeName(10), "");
    EXPECT_EQ(GetModelCodeName(-1), "");
    EXPECT_EQ(GetModelCodeName(13), "");
    ASSERT_EQ(DeviceModelCodeTable().size(), 13u);
    EXPECT_EQ(DeviceModelCodeTable()[6], "Rq7U2");
    EXPECT_EQ(DeviceModelCodeTable()[0], "Rq7  ");
    // Runs one code past either end of 0 to 16, so that neither -1 nor 17 passes for a live type.
    for (int t = -1; t <= 17; ++t)
        EXPECT_EQ(IsLiveDeviceType(t), (t >= 1 && t <= 4) || (t >= 11 && t <= 15)) << t;
}

// Kinds 0, 1 and 9 are inside the table without a name, while 47, -1 and 1000 are outside; both
// groups must give the empty texts of kind 46.
TEST(CatalogueParameters, NamesFallBackToKind46)
{
    EXPECT_EQ(GetParameterShortName(2), "Rq-7 AFR");
    EXPECT_EQ(GetParameterLongName(5), "Velmarist Abgastemperatur");
    EXPECT_EQ(GetParameterUnitName(4, 0), "psi/inHg");
    EXPECT_EQ(GetParameterUnitName(4, 1), "bar/mmHg");
    EXPECT_EQ(GetParameterUnitName(45, 0), "höhe");
    // The second argument works as a yes or no: 7 selects the metric text just as 1 does.
    EXPECT_EQ(GetParameterUnitName(45, 7), "altitude");
    EXPECT_EQ(GetParameterShortName(45), "GPS Höhe");
    EXPECT_EQ(GetParameterLongName(19), "CSV Max-XY Paramter");
    EXPECT_EQ(GetParameterUnitName(18, 0), "");
    for (int kind : {0, 1, 9, 46, 47, -1, 1000})
    {
        EXPECT_EQ(GetParameterShortName(kind), "") << kind;
        EXPECT_EQ(GetParameterLongName(kind), "") << kind;
        EXPECT_EQ(GetParameterUnitName(kind, 1), "") << kind;
    }
}

// The decimals follow the default unit: kind 4 has unit 6 with one decimal, or in metric unit 7
// with two. A result of 0 must leave both outputs as they were, which the -7 shows. Unit 0 alone
// does not mean failure, since kind 8 has unit 0 and still gives two decimals.
TEST(CatalogueParameters, DefaultUnitsAndDecimals)
{
    struct Case
    {
        int kind;
        int unit, metricUnit;
        int result, decimals, metricDecimals;
    };
    const Case cases[] = {
        {2, 1, 2, 1, 1, 2},    {3, 5, 5, 1, 0, 0},   {4, 6, 7, 1, 1, 2},    {5, 4, 3, 1, 0, 0},
        {6, 11, 11, 1, 0, 0},  {7, 10, 10, 1, 2, 2}, {8, 0, 0, 1, 2, 2},    {9, 0, 0, 0, -7, -7},
        {10, 4, 3, 1, 0, 0},   {17, 4, 3, 1, 0, 0},  {18, 0, 0, 0, -7, -7}, {1, 0, 0, 0, -7, -7},
        {-3, 0, 0, 0, -7, -7},
    };
    for (const Case& c : cases)
    {
        // The metric flag comes first here but last in GetDefaultDecimals. Both are plain
        // integers, so a swapped call would still compile.
        EXPECT_EQ(GetDefaultUnitCode(0, c.kind), c.unit) << c.kind;
        EXPECT_EQ(GetDefaultUnitCode(1, c.kind), c.metricUnit) << c.kind;
        for (int metric : {0, 1})
        {
            int pos = -7, neg = -7;
            EXPECT_EQ(GetDefaultDecimals(c.kind, pos, neg, metric), c.result) << c.kind;
            const int want = metric ? c.metricDecimals : c.decimals;
            EXPECT_EQ(pos, want) << c.kind << " metric " << metric;
            EXPECT_EQ(neg, want) << c.kind << " metric " << metric;
        }
    }
}

// Codes without an entry give an empty label and two decimals, and GetUnitDecimals still returns 1
// for them; the result cannot be used to detect an unknown unit.
TEST(CatalogueUnits, LabelsAndDecimalsWithFallbackTo15)
{
    struct Case
    {
        int code;
        std::string_view label;
        std::string_view formatted;
        int decimals;
    };
    const Case cases[] = {
        {0, "", "", 2},
        {1, "AFR", "AFR", 1},
        {2, "Lambda", "Lambda", 2},
        {6, "psi", "psi/inHg", 1},
        {7, "bar", "bar/mmHg", 2},
        {8, "inHg", "inHg", 1},
        {9, "mmHg", "mmHg", 0},
        {12, "E%", "E%", 0},
        {14, "kPa", "kPa", 2},
        {15, "", "", 2},
        {16, "", "", 2},
        {-1, "", "", 2},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetUnitLabel(c.code), c.label) << c.code;
        // The old text must be replaced even when the new label is empty, not kept or added to.
        std::string out = "old";
        FormatUnitLabel(out, c.code);
        EXPECT_EQ(out, c.formatted) << c.code;
        int pos = -1, neg = -1;
        EXPECT_EQ(GetUnitDecimals(c.code, pos, neg), 1);
        EXPECT_EQ(pos, c.decimals) << c.code;
        EXPECT_EQ(neg, c.decimals) << c.code;
    }
}

// The two functions differ mainly for pressure: unit 6, variant 0, has the unit range 0 to 36 but
// the default range -30 to 36. They also part at codes of 0 and below, where GetUnitRange returns
// 1 and writes nothing, while GetDefaultRange returns 0 and writes 0 to 5. From code 15 up, both
// return 0 and write 0 to 5.
TEST(CatalogueUnits, RangesByVariantAndAtTheEnds)
{
    struct Case
    {
        int code;
        int variant;
        int unitResult;
        float unitMin, unitMax;
        int defaultResult;
        float defaultMin, defaultMax;
    };
    const float keep = -12345.0f; // marks an untouched output
    const Case cases[] = {
        {1, 0, 1, 9, 21, 1, 9, 21},
        {2, 3, 1, 0.6122449f, 1.4285715f, 1, 0.6122449f, 1.4285715f},
        {5, 0, 1, 0, 8000, 1, 0, 8000},
        {5, 1, 1, 0, 12000, 1, 0, 12000},
        {5, 3, 1, 0, 20000, 1, 0, 20000},
        {5, 7, 1, 0, 8000, 1, 0, 8000}, // an unknown variant takes the default columns
        {6, 0, 1, 0, 36, 1, -30, 36},
        {6, 1, 1, 0, 61, 1, -30, 61},
        {6, 2, 1, 0, 150, 1, 0, 150},
        {7, 0, 1, 0, 2.5f, 1, -700, 2.5f},
        {7, 2, 1, 0, 10.5f, 1, 0, 10.5f},
        {8, 0, 1, -30, 0, 1, -30, 0},
        {8, 2, 1, 0, 0, 1, 0, 0},
        {9, 2, 1, 0, 0, 1, 0, 0},
        {13, 0, 1, 0, 350, 1, 0, 350},
        {14, 1, 1, 0, 500, 1, 0, 500},
        {15, 0, 0, 0, 5, 0, 0, 5},
        {40, 0, 0, 0, 5, 0, 0, 5},
        {0, 0, 1, keep, keep, 0, 0, 5},
        {-4, 0, 1, keep, keep, 0, 0, 5},
    };
    for (const Case& c : cases)
    {
        float min = keep, max = keep;
        // The maximum goes in ahead of the minimum, and code and minimum trade places between the
        // two functions, so take care when copying a call.
        EXPECT_EQ(GetUnitRange(max, c.variant, min, c.code), c.unitResult) << c.code;
        EXPECT_FLOAT_EQ(min, c.unitMin) << c.code << "/" << c.variant;
        EXPECT_FLOAT_EQ(max, c.unitMax) << c.code << "/" << c.variant;
        // Without the reset, values left by GetUnitRange could hide that GetDefaultRange wrote
        // nothing.
        min = keep;
        max = keep;
        EXPECT_EQ(GetDefaultRange(max, c.variant, c.code, min), c.defaultResult) << c.code;
        EXPECT_FLOAT_EQ(min, c.defaultMin) << c.code << "/" << c.variant;
        EXPECT_FLOAT_EQ(max, c.defaultMax) << c.code << "/" << c.variant;
    }
    // The lambda range is the AFR range over 14.7.
    float min = 0, max = 0;
    GetUnitRange(max, 0, min, 2);
    EXPECT_FLOAT_EQ(min, 9.0f / 14.7f);
    EXPECT_FLOAT_EQ(max, 21.0f / 14.7f);
}

// The pairs are listed in both directions, so toggling twice leads back to the first code. A unit
// without a partner gives 0 and keeps its code.
TEST(CatalogueUnits, ToggleAndPick)
{
    const std::array<std::pair<int, int>, 8> pairs{
        {{1, 2}, {2, 1}, {3, 4}, {4, 3}, {6, 7}, {7, 6}, {8, 9}, {9, 8}}};
    for (auto [from, to] : pairs)
    {
        int code = from;
        EXPECT_EQ(ToggleUnitSystem(code), 1);
        EXPECT_EQ(code, to);
    }
    for (int from : {0, 5, 10, 11, 12, 13, 14, 15, -1, 99})
    {
        int code = from;
        EXPECT_EQ(ToggleUnitSystem(code), 0);
        EXPECT_EQ(code, from);
    }
    // Each upper limit belongs to the lower band: 5 still picks unit 10 and 5.01 picks 11; 2200
    // still picks 4 and 2200.5 picks 5. Anything below zero picks unit 6.
    const std::array<std::pair<float, int>, 9> picks{{{-0.5f, 6},
                                                      {0, 10},
                                                      {5, 10},
                                                      {5.01f, 11},
                                                      {100, 11},
                                                      {101, 4},
                                                      {2200, 4},
                                                      {2200.5f, 5},
                                                      {1e30f, 5}}};
    for (auto [maximum, unit] : picks)
        EXPECT_EQ(PickUnitForMaximum(maximum), unit) << maximum;
}

// The factor is 2 divided by the number of cylinders, and the way back is 2 divided by the factor:
// 8 cylinders give 0.25, and 0.5 gives 4 cylinders.
TEST(CatalogueRpm, ScaleFactorAndCylindersStayFinite)
{
    EXPECT_FLOAT_EQ(RpmScaleFactorForCylinders(4), 0.5f);
    EXPECT_FLOAT_EQ(RpmScaleFactorForCylinders(8), 0.25f);
    EXPECT_FLOAT_EQ(CylindersForRpmScaleFactor(0.5f), 4.0f);
    EXPECT_FLOAT_EQ(CylindersForRpmScaleFactor(RpmScaleFactorForCylinders(6)), 6.0f);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 1e-45f is the smallest positive float; 2 divided by it is beyond the float range, so a check
    // for zero alone would let infinity through.
    for (float bad : {0.0f, -0.0f, -4.0f, inf, -inf, nan, 1e-45f})
    {
        const float f = RpmScaleFactorForCylinders(bad);
        EXPECT_TRUE(std::isfinite(f)) << bad;
        EXPECT_GT(f, 0.0f) << bad;
        const float c = CylindersForRpmScaleFactor(bad);
        EXPECT_TRUE(std::isfinite(c)) << bad;
    }
    // The reverse direction answers 0 for an unusable factor, whereas the forward direction has to
    // stay above zero.
    EXPECT_FLOAT_EQ(CylindersForRpmScaleFactor(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(CylindersForRpmScaleFactor(nan), 0.0f);
}

// The preset numbers have a gap: 5 and 12 are valid, 6 and 11 are refused. The floats are compared
// exactly because the record must hold the very values FindReMapPreset looks for.
TEST(CatalogueReMap, PresetsWriteNamesAndValues)
{
    struct Case
    {
        int preset;
        float inMin, inMax, outMin, outMax;
        std::u16string longName;
    };
    const Case cases[] = {
        {0, 0.5f, 4.5f, -14.7f, 35.3f, u"Spannung gemäß 50 psi Drucksensor"},
        {3, 0.5f, 4.5f, -1, 2.5f, u"Spannung gemäß 3,5bar Drucksensor"},
        {5, 0.5f, 4.5f, 0, 10, u"Spannung gemäß 10bar Drucksensor"},
        {12, 0, 5, 9.6f, 19.6f, u"AFR"},
        {13, 0, 5, 0.65f, 1.33f, u"Lambda"},
        {14, 0, 5, 0, 20, u"12 volt"},
    };
    for (const Case& c : cases)
    {
        Bytes b = EmptyReMap();
        ASSERT_EQ(GetReMapPreset(c.preset, b), 1) << c.preset;
        EXPECT_EQ(GetF32(b, kReMapInputMinOffset), c.inMin);
        EXPECT_EQ(GetF32(b, kReMapInputMaxOffset), c.inMax);
        EXPECT_EQ(GetF32(b, kReMapOutputMinOffset), c.outMin);
        EXPECT_EQ(GetF32(b, kReMapOutputMaxOffset), c.outMax);
        EXPECT_EQ(GetU16(b, kReMapShortNameOffset, 21), u"Druck");
        EXPECT_EQ(GetU16(b, kReMapLongNameOffset, 121), c.longName);
        // A record just filled from a preset must be recognised as that same preset.
        EXPECT_EQ(FindReMapPreset(b), c.preset);
    }
    for (int preset : {-1, 6, 11, 15, 100})
    {
        Bytes b = EmptyReMap();
        const Bytes before = b;
        EXPECT_EQ(GetReMapPreset(preset, b), 0) << preset;
        // A refused number must leave the record untouched, not half written.
        EXPECT_EQ(b, before);
    }
    // A size field below 304, or a short buffer, is refused.
    Bytes small = EmptyReMap();
    PutU32(small, 0, 303);
    EXPECT_EQ(GetReMapPreset(0, small), 0);
    EXPECT_EQ(FindReMapPreset(small), -1);
    // The size field claims 304 bytes but the buffer has 100, so the field has to be checked
    // against the real length before any access.
    Bytes truncated(100, 0);
    PutU32(truncated, 0, 304);
    EXPECT_EQ(GetReMapPreset(0, truncated), 0);
    EXPECT_EQ(FindReMapPreset(truncated), -1);
}

// The match rests on the size, both input limits and the output maximum. A record with a changed
// output minimum or name is still found as its preset.
TEST(CatalogueReMap, FindIgnoresOutputMinimumAndNames)
{
    Bytes b = EmptyReMap();
    ASSERT_EQ(GetReMapPreset(3, b), 1);
    PutF32(b, kReMapOutputMinOffset, -123.0f);
    b[kReMapLongNameOffset] = 'X';
    EXPECT_EQ(FindReMapPreset(b), 3);
    // This is the next float above 2.5, so a single step is enough to lose the match; there is no
    // tolerance.
    PutF32(b, kReMapOutputMaxOffset, 2.5000002f);
    EXPECT_EQ(FindReMapPreset(b), -1);
    // Presets 0 and 1 differ only by the output maximum.
    Bytes c = EmptyReMap();
    // Only the three deciding values are filled in; the names and the output minimum stay zero.
    // 60.3 leads to preset 1, where 35.3 would lead to preset 0.
    PutF32(c, kReMapInputMinOffset, 0.5f);
    PutF32(c, kReMapInputMaxOffset, 4.5f);
    PutF32(c, kReMapOutputMaxOffset, 60.3f);
    EXPECT_EQ(FindReMapPreset(c), 1);
    // A bigger size field is not a preset's.
    PutU32(c, 0, 400);
    EXPECT_EQ(FindReMapPreset(c), -1);
}

// Changes one thing at a time in b, first the output minimum, then the size, then an input limit,
// to show which differences each comparison sees.
TEST(CatalogueReMap, EqualityComparesExactly)
{
    Bytes a = EmptyReMap();
    Bytes b = EmptyReMap();
    GetReMapPreset(2, a);
    GetReMapPreset(2, b);
    EXPECT_TRUE(ReMapEquals(a, b));
    PutF32(b, kReMapOutputMinOffset, 1.0f);
    EXPECT_FALSE(ReMapEquals(a, b));
    EXPECT_TRUE(ReMapEqualsIgnoringOutputMin(a, b));
    PutU32(b, 0, 305);
    EXPECT_FALSE(ReMapEqualsIgnoringOutputMin(a, b));
    // The size goes back to 304 so that the next check fails because of the input minimum alone,
    // which is moved by the smallest possible step.
    PutU32(b, 0, 304);
    PutF32(b, kReMapInputMinOffset, std::nextafter(0.5f, 1.0f));
    EXPECT_FALSE(ReMapEqualsIgnoringOutputMin(a, b));
    EXPECT_FALSE(ReMapEquals(a, Bytes(10, 0)));
}

// One mode bit and one option bit are picked from the flags, in these cases the highest that is
// set: 5 is 4 + 1 and gives mode 4, 3 is 2 + 1 and gives mode 2. With all bits set the option is
// 0x1000, although bit 13 above it is set as well.
TEST(CatalogueConversion, DecodeFlags)
{
    struct Case
    {
        std::uint32_t flags, mode, option;
    };
    const Case cases[] = {
        {0x800000u | 0x800u | 0x4u | 0x1u, 0x800000u, 0x800u},
        {0x5u, 4u, 0u},
        {0x0u, 0u, 0u},
        {0x3u, 2u, 0u},
        {0x8u | 0x1000u, 0u, 0x1000u},
        {0x2000u | 0x4u, 4u, 0u},       // bit 13 is no option
        {0x300000u | 0x10u, 0u, 0x10u}, // bits 20-21 are carried, not decoded
        {0xFFFFFFFFu, 0x800000u, 0x1000u},
    };
    for (const Case& c : cases)
    {
        // 99 is no expected result, so a 0 in the checks proves that the output was written.
        std::uint32_t mode = 99, option = 99;
        EXPECT_EQ(DecodeConversionFlags(c.flags, mode, option), 1);
        EXPECT_EQ(mode, c.mode) << std::hex << c.flags;
        EXPECT_EQ(option, c.option) << std::hex << c.flags;
    }
}

// The texts for codes outside differ from table to table: "unknown" in small letters for records,
// "Unknown" for screens and controls, an empty text for run states. For controls, "Reserved" marks
// a code inside the table without a type, such as 3 or 24.
TEST(CatalogueNames, TypeNameTablesAndTheirEnds)
{
    EXPECT_EQ(GetRecordTypeName(0), "none");
    EXPECT_EQ(GetRecordTypeName(14), "ReMap Record");
    EXPECT_EQ(GetRecordTypeName(23), "Data Record Type [Single Value]");
    EXPECT_EQ(GetRecordTypeName(24), "unknown");
    EXPECT_EQ(GetRecordTypeName(25), "unknown");
    EXPECT_EQ(GetRecordTypeName(-1), "unknown");
    EXPECT_EQ(GetScreenTypeName(2), "Dashboard");
    EXPECT_EQ(GetScreenTypeName(5), "3-D Matrix");
    EXPECT_EQ(GetScreenTypeName(7), "Unknown");
    EXPECT_EQ(GetScreenTypeName(-2), "Unknown");
    EXPECT_EQ(GetVisCtrlTypeName(0), "none");
    EXPECT_EQ(GetVisCtrlTypeName(12), "Overlayed Plot");
    EXPECT_EQ(GetVisCtrlTypeName(17), "Verticle Bar");
    EXPECT_EQ(GetVisCtrlTypeName(3), "Reserved");
    EXPECT_EQ(GetVisCtrlTypeName(24), "Reserved");
    EXPECT_EQ(GetVisCtrlTypeName(25), "Unknown");
    EXPECT_EQ(GetVisCtrlTypeName(26), "Unknown");
    EXPECT_EQ(GetVisCtrlTypeName(-1), "Unknown");
    EXPECT_EQ(GetDeviceRunStateName(4), "AutoInitRun");
    EXPECT_EQ(GetDeviceRunStateName(5), "");
    // Device states begin at -1, so here that code has a name of its own instead of the text for
    // an unknown one.
    EXPECT_EQ(GetDeviceStateName(-1), "Hidden");
    EXPECT_EQ(GetDeviceStateName(1), "Connected");
    EXPECT_EQ(GetDeviceStateName(2), "");
}

// Short names sit at 22920 plus the type and long names at 22943 plus the type. The check goes
// both ways: type 7 has only a long name, so 22950 must exist and 22927 must not.
TEST(CatalogueNames, EveryCatalogueRangeIdIsInTheStringTable)
{
    // Names with a text in the tables are present; codes without one have no entry.
    for (int t = 0; t <= 16; ++t)
    {
        EXPECT_EQ(res::HasString(22920 + t), !GetDeviceShortName(t).empty()) << t;
        EXPECT_EQ(res::HasString(22943 + t), !GetDeviceLongName(t).empty()) << t;
    }
    // Exactly 20 of the 47 kinds have a short name; adding or removing one means changing this
    // number too.
    int named = 0;
    for (int k = 0; k <= 46; ++k)
        named += !GetParameterShortName(k).empty();
    EXPECT_EQ(named, 20);
}
