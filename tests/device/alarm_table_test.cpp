/*
 * Fills alarm tables for given firmware versions and checks them entry by entry, then tries the
 * functions that work with such tables: comparing, swapping, formatting a threshold for the
 * registry and converting units. The first four tests start from SetDefaultAlarmTable, and its
 * result is the input for the comparison and the swap. An entry has integer and float limits side
 * by side, and its ValueKind tells which of them the defaults fill in, 0 standing for the
 * integers.
 */
#include "device/AlarmTable.h"
#include "res/StringTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

struct DefaultCase
{
    int version;
    int availableCount; // entries 0 .. n-1 available, the rest not
    float boostThreshold, boostMax;
};

TEST(AlarmDefaults, AvailabilityAndBoostRangeFollowTheFirmwareVersion)
{
    // Version 9 lies between two versions that share 28 and 35.5, so its range is an exception and
    // not the start of a new one. Versions 14 and 20 expect the same row values, so 20 must fall
    // back on what 14 gets.
    const DefaultCase cases[] = {
        {8, 6, 28.0f, 35.5f},     {9, 6, 15.0f, 25.5f},     {10, 6, 28.0f, 35.5f},
        {11, 7, 28.0f, 35.5f},    {12, 8, 28.0f, 35.5f},    {13, 8, 43.0f, 61.0f},
        {14, 10, 100.0f, 150.0f}, {20, 10, 100.0f, 150.0f},
    };
    for (const DefaultCase& c : cases)
    {
        SCOPED_TRACE(c.version);
        AlarmTable t;
        SetDefaultAlarmTable(t, c.version);
        for (int i = 0; i < kAlarmCount; ++i)
            EXPECT_EQ(t[i].Available, i < c.availableCount ? 1 : 0) << i;
        EXPECT_EQ(t[kAlarmBoost].FloatMin, 0.0f);
        // Exact comparison works here because the thresholds and maxima in the cases are multiples
        // of 0.5, which a float holds without rounding.
        EXPECT_EQ(t[kAlarmBoost].FloatThreshold, c.boostThreshold);
        EXPECT_EQ(t[kAlarmBoost].FloatMax, c.boostMax);
    }
}

TEST(AlarmDefaults, EveryEntryHasItsNameDirectionKindAndRange)
{
    struct Expect
    {
        std::uint16_t above, kind;
        const char* name;
        double mn, th, mx;
        const char* registryName;
    };
    const Expect expected[kAlarmCount] = {
        {1, 0, "EGT", 0, 800, 1000, "EGT"},
        {1, 1, "Ladedruck", 0, 28, 35.5, "Boost"},
        {1, 0, "TPS", 0, 92, 100, "TPS"},
        {1, 0, "RPM", 0, 4400, 13500, "RPM"},
        {1, 1, "Mageres Gemisch", 9.6, 16.5, 21.1, "AFRLean"},
        {0, 1, "Fettes Gemisch", 9.6, 12.5, 21.1, "AFRRich"},
        {1, 1, "Benutzer1 hoch", 0, 3.5, 5, "User1 High"},
        {0, 1, "Benutzer1 niedrig", 0, 1.5, 5, "User1 Low"},
        {1, 1, "Benutzer2 hoch", -40, 5, 300, "User2 High"},
        {0, 1, "Benutzer2 niedrig", -40, 5, 300, "User2 Low"},
    };
    AlarmTable t;
    // Version 12 makes only eight entries available, yet entries 8 and 9 must have their names and
    // ranges as well.
    SetDefaultAlarmTable(t, 12);
    for (int i = 0; i < kAlarmCount; ++i)
    {
        SCOPED_TRACE(i);
        const AlarmEntry& e = t[i];
        const Expect& x = expected[i];
        EXPECT_EQ(e.Index, i);
        EXPECT_EQ(e.Single, 1);
        EXPECT_EQ(e.Multiple, 0);
        EXPECT_EQ(e.Active, 0);
        EXPECT_EQ(e.Changed, 0);
        EXPECT_EQ(e.Unit, 0);
        EXPECT_EQ(e.Above, x.above);
        EXPECT_EQ(e.ValueKind, x.kind);
        EXPECT_EQ(res::LoadString(static_cast<unsigned>(e.NameId)), x.name);
        EXPECT_STREQ(AlarmRegistryName(i), x.registryName);
        if (x.kind == 0)
        {
            EXPECT_EQ(e.IntMin, x.mn);
            EXPECT_EQ(e.IntThreshold, x.th);
            EXPECT_EQ(e.IntMax, x.mx);
        }
        else
        {
            // Limits such as 9.6 have no exact binary form, so the double is narrowed first and
            // then compared with a tolerance of a few float steps.
            EXPECT_FLOAT_EQ(e.FloatMin, static_cast<float>(x.mn));
            EXPECT_FLOAT_EQ(e.FloatThreshold, static_cast<float>(x.th));
            EXPECT_FLOAT_EQ(e.FloatMax, static_cast<float>(x.mx));
        }
    }
    // An index one past the last entry gives an empty text and not null, which EXPECT_STREQ tells
    // apart.
    EXPECT_STREQ(AlarmRegistryName(10), "");
}

TEST(AlarmTables, DifferOnlyInFlagsAndThresholds)
{
    AlarmTable base;
    SetDefaultAlarmTable(base, 14);
    AlarmTable same = base;
    same[3].Unit = 1;
    same[3].Changed = 1;
    same[3].IntMax = 99;
    EXPECT_EQ(AlarmTablesDiffer(base, same), 0);

    const std::function<void(AlarmEntry&)> changes[] = {
        [](AlarmEntry& e) { e.Single = 0; },
        [](AlarmEntry& e) { e.Multiple = 1; },
        [](AlarmEntry& e) { e.IntThreshold += 1; },
        [](AlarmEntry& e) { e.FloatThreshold += 0.1f; },
    };
    // Trying the first and the last entry catches a comparison that skips either end. Both
    // thresholds count whatever the kind of the entry. Each change gets a fresh copy, so one
    // difference cannot hide behind another.
    for (int i : {0, 9})
        for (const auto& change : changes)
        {
            AlarmTable other = base;
            change(other[i]);
            EXPECT_NE(AlarmTablesDiffer(base, other), 0) << i;
        }
}

TEST(AlarmTables, SwapOfTheUserInput2AlarmsNeedsAFullTable)
{
    AlarmTable t;
    SetDefaultAlarmTable(t, 14);
    // A count of 9 leaves out the second entry of the pair, so nothing may be swapped; the name id
    // after it proves that.
    EXPECT_EQ(SwapUser2Alarms(t.data(), 9), 0);
    EXPECT_EQ(t[8].NameId, 2524);
    EXPECT_EQ(SwapUser2Alarms(nullptr, 10), 0);
    ASSERT_EQ(SwapUser2Alarms(t.data(), 10), 1);
    EXPECT_EQ(t[8].NameId, 2525);
    EXPECT_EQ(t[9].NameId, 2524);
    EXPECT_EQ(t[8].Above, 0);
    EXPECT_EQ(t[9].Above, 1);
    EXPECT_FLOAT_EQ(t[8].FloatThreshold, 5.0f); // thresholds stay where they are
}

TEST(AlarmTables, RegistryTextsByIndex)
{
    AlarmEntry e;
    e.IntThreshold = 4400;
    e.FloatThreshold = 12.345f;
    // The index alone picks the field and the decimals: 0, 2 and 3 print the integer, 1, 4 and 5
    // the float with one decimal, 6 to 9 with two. The float nearest to 12.345 is about
    // 12.3450003, so it rounds up to 12.35.
    const std::pair<int, const char*> cases[] = {
        {0, "4400"},  {1, "12.3"},  {2, "4400"},  {3, "4400"},  {4, "12.3"}, {5, "12.3"},
        {6, "12.35"}, {7, "12.35"}, {8, "12.35"}, {9, "12.35"}, {10, ""},    {-1, ""},
    };
    for (const auto& [index, text] : cases)
    {
        // The old text shows that the result replaces the string, and that an index outside the
        // table empties it.
        std::string out = "old";
        FormatAlarmRegistryValue(index, e, out);
        EXPECT_EQ(out, text) << index;
    }
}

TEST(AlarmUnits, TemperatureConversionRoundsHalfUp)
{
    // 1 degree gives 33.8 and so 34, where cutting off would give 33; 100 converted back gives
    // 37.8 and so 38. -40 is the same on both scales.
    const struct
    {
        int value, toF, expected;
    } cases[] = {
        {800, 1, 1472}, {0, 1, 32},   {1, 1, 34},    {-40, 1, -40},   {1472, 0, 800},
        {32, 0, 0},     {100, 0, 38}, {-40, 0, -40}, {1000, 1, 1832},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertTemperatureUnit(c.value, c.toF), c.expected) << c.value << " " << c.toF;
}

TEST(AlarmUnits, BoostAndMixtureConvertOthersStay)
{
    EXPECT_FLOAT_EQ(ConvertAlarmUnit(14.7f, 1, kAlarmAfrLean), 1.0f);
    EXPECT_FLOAT_EQ(ConvertAlarmUnit(1.0f, 0, kAlarmAfrRich), 14.7f);
    // The factor is 0.069 exactly; a finer one such as 0.06895 would give 6.895 and fail.
    EXPECT_FLOAT_EQ(ConvertAlarmUnit(100.0f, 1, kAlarmBoost), 6.9f);
    EXPECT_FLOAT_EQ(ConvertAlarmUnit(6.9f, 0, kAlarmBoost), 100.0f);
    for (int index : {0, 2, 3, 6, 7, 8, 9})
        EXPECT_EQ(ConvertAlarmUnit(3.25f, 1, index), 3.25f) << index;
    // There and back again gives the value.
    for (float v : {9.6f, 12.5f, 16.5f, 21.1f})
        EXPECT_NEAR(ConvertAlarmUnit(ConvertAlarmUnit(v, 1, 4), 0, 4), v, 1e-5f);
}

} // namespace
