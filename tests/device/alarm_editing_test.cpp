/*
 * Checks the rules for showing, typing and accepting alarm settings on tables in memory, with no
 * device or port. Most tests walk a list of cases, and those that need a table start from the
 * defaults for a firmware version and change a copy per case, so no case depends on the one
 * before. The expected values therefore lean on those defaults, such as 800 C for the EGT alarm
 * and 4400 for the RPM alarm.
 */
#include "device/AlarmEditing.h"

#include <gtest/gtest.h>

namespace
{

// The version is passed on because the defaults are made for a given firmware.
AlarmTable DefaultTable(int version)
{
    AlarmTable t{};
    SetDefaultAlarmTable(t, version);
    return t;
}

// Expected values stand in the order alarms, single, multiple, duration, user2. Read down the
// list, version 8 has alarms only, 9 adds single, 11 multiple, 12 duration and 14 user2. Models 1
// and 2 get nothing even at versions 14 and 20, so the model is decided before the version.
TEST(AlarmEditing, CapabilitiesByModelAndVersion)
{
    struct Case
    {
        int model, version;
        AlarmCapabilities expected;
    };
    const Case cases[] = {
        {1, 14, {0, 0, 0, 0, 0}}, {0, 0, {0, 0, 0, 0, 0}},  {0, 8, {1, 0, 0, 0, 0}},
        {3, 9, {1, 1, 0, 0, 0}},  {6, 11, {1, 1, 1, 0, 0}}, {8, 12, {1, 1, 1, 1, 0}},
        {0, 14, {1, 1, 1, 1, 1}}, {2, 20, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const AlarmCapabilities a = GetAlarmCapabilities(c.model, c.version);
        EXPECT_EQ(a.alarms, c.expected.alarms) << c.model << "/" << c.version;
        EXPECT_EQ(a.single, c.expected.single) << c.model << "/" << c.version;
        EXPECT_EQ(a.multiple, c.expected.multiple) << c.model << "/" << c.version;
        EXPECT_EQ(a.duration, c.expected.duration) << c.model << "/" << c.version;
        EXPECT_EQ(a.user2, c.expected.user2) << c.model << "/" << c.version;
    }
}

// Thresholds are kept in one base unit and converted only for display: 800 C * 1.8 + 32 = 1472 F,
// 14.5 psi * 0.069 = 1.0005, shown as 1.0 bar, and 14.7 AFR / 14.7 = 1.00 Lambda. User input 2 has
// no unit text, so its listed form ends in the separating space.
TEST(AlarmEditing, ThresholdTextsInTheUnitShown)
{
    AlarmTable t = DefaultTable(14);
    struct Case
    {
        int index;
        int unit;
        const char* value;
        const char* listed;
        int decimals;
    };
    t[kAlarmBoost].FloatThreshold = 14.5f;
    t[kAlarmAfrLean].FloatThreshold = 14.7f;
    const Case cases[] = {
        {kAlarmEgt, 0, "800", "800 C", 0},         {kAlarmEgt, 1, "1472", "1472 F", 0},
        {kAlarmBoost, 0, "14.5", "14.5 psi", 1},   {kAlarmBoost, 1, "1.0", "1.0 bar", 1},
        {kAlarmTps, 0, "92", "92 %", 0},           {kAlarmRpm, 0, "4400", "4400 RPM", 0},
        {kAlarmAfrLean, 0, "14.7", "14.7 AFR", 1}, {kAlarmAfrLean, 1, "1.00", "1.00 Lambda", 2},
        {kAlarmUser1High, 0, "3.50", "3.50 V", 2}, {kAlarmUser2Low, 0, "5.00", "5.00 ", 2},
    };
    for (const Case& c : cases)
    {
        // Only the unit of a copy is changed. The stored threshold stays as it is, which is what
        // makes the two rows of one alarm comparable.
        AlarmEntry e = t[c.index];
        e.Unit = static_cast<std::uint16_t>(c.unit);
        EXPECT_EQ(FormatAlarmValue(c.index, e), c.value) << c.index << "/" << c.unit;
        EXPECT_EQ(FormatAlarmThreshold(c.index, e), c.listed) << c.index << "/" << c.unit;
        EXPECT_EQ(AlarmDecimals(c.index, e), c.decimals) << c.index << "/" << c.unit;
    }
    AlarmEntry lambda = t[kAlarmAfrRich];
    lambda.Unit = 1;
    // The step follows the decimals shown: 0.01 for Lambda with two, 0.1 for AFR with one. Of the
    // alarms tried here only RPM takes the step passed in; the volts of user input 1 move by 0.02.
    EXPECT_FLOAT_EQ(AlarmStep(kAlarmAfrRich, lambda, 25.0f), 0.01f);
    EXPECT_FLOAT_EQ(AlarmStep(kAlarmAfrRich, t[kAlarmAfrRich], 25.0f), 0.1f);
    EXPECT_FLOAT_EQ(AlarmStep(kAlarmRpm, t[kAlarmRpm], 25.0f), 25.0f);
    EXPECT_FLOAT_EQ(AlarmStep(kAlarmUser1Low, t[kAlarmUser1Low], 25.0f), 0.02f);
}

// Typed text is converted to the base unit and then clamped. 1.38 bar / 0.069 is 20 psi, Lambda
// 1.10 * 14.7 is 16.17 AFR, and 25 AFR is cut to 21.1. Text that is no number counts as 0, so
// "abc" replaces the default volts and is a change.
TEST(AlarmEditing, StoringTypedThresholds)
{
    const AlarmTable base = DefaultTable(14);
    struct Case
    {
        int index;
        int unit;
        const char* text;
        int intExpected;
        float floatExpected;
        int changed;
    };
    const Case cases[] = {
        // 1832 F = trunc((1832 - 32) / 1.8 + 0.5) = 1000 C, at the range's top.
        {kAlarmEgt, 1, "1832", 1000, 0, 1},
        {kAlarmEgt, 1, "3000", 1000, 0, 1}, // clamped to 1000
        {kAlarmEgt, 0, "800", 800, 0, 0},   // unchanged
        {kAlarmEgt, 0, "-5", 0, 0, 1},
        {kAlarmRpm, 0, "99999", 13500, 0, 1},
        {kAlarmBoost, 1, "1.38", 0, 1.38f / 0.069f, 1},
        {kAlarmAfrLean, 1, "1.10", 0, 1.10f * 14.7f, 1},
        {kAlarmAfrLean, 0, "25", 0, 21.1f, 1},
        {kAlarmUser1High, 0, "abc", 0, 0.0f, 1},
    };
    for (const Case& c : cases)
    {
        // A fresh copy, since Changed would otherwise carry over and hide that typing the present
        // value, 800, leaves it at 0.
        AlarmEntry e = base[c.index];
        e.Unit = static_cast<std::uint16_t>(c.unit);
        EXPECT_EQ(StoreAlarmThreshold(c.index, e, c.text), c.changed) << c.text;
        EXPECT_EQ(e.Changed, c.changed) << c.text;
        // ValueKind 0 means the threshold lives in IntThreshold, otherwise in FloatThreshold. The
        // other expected column of the case is a filler 0 and isn't compared.
        if (e.ValueKind == 0)
        {
            EXPECT_EQ(e.IntThreshold, c.intExpected) << c.text;
        }
        else
        {
            EXPECT_FLOAT_EQ(e.FloatThreshold, c.floatExpected) << c.text;
        }
    }
}

// The alarms formatted above in units 0 and 1 offer two choices, TPS and user input 1 a single
// one, and user input 2 an empty list, in line with its blank unit.
TEST(AlarmEditing, UnitChoices)
{
    EXPECT_EQ(AlarmUnitChoices(kAlarmEgt), (std::vector<unsigned>{3296, 3297}));
    EXPECT_EQ(AlarmUnitChoices(kAlarmBoost), (std::vector<unsigned>{3302, 3303}));
    EXPECT_EQ(AlarmUnitChoices(kAlarmTps), (std::vector<unsigned>{3305}));
    EXPECT_EQ(AlarmUnitChoices(kAlarmAfrRich), (std::vector<unsigned>{3307, 3308}));
    EXPECT_EQ(AlarmUnitChoices(kAlarmUser1Low), (std::vector<unsigned>{3309}));
    EXPECT_TRUE(AlarmUnitChoices(kAlarmUser2High).empty());
}

// Two single alarms need first >= second, two multiple ones first <= second, and equal values pass
// both. A mixed pair follows the single rule, and a pair with one alarm off isn't checked. So lean
// 14.0 with rich 15.0 fails as singles but passes as multiples. With descending set, user input 2
// turns both comparisons round and equal values fail too.
TEST(AlarmEditing, PairRulesAtOk)
{
    enum Kind
    {
        None,
        Single,
        Multiple,
    };
    struct Case
    {
        int a, b; // the first and second alarm of the pair
        Kind ka, kb;
        float va, vb;
        int version;
        int descending;
        unsigned message;
        unsigned name;
    };
    const Case cases[] = {
        {kAlarmAfrLean, kAlarmAfrRich, Single, Single, 14.0f, 15.0f, 14, 0, 2532, 0},
        {kAlarmAfrLean, kAlarmAfrRich, Multiple, Multiple, 14.0f, 15.0f, 14, 0, 0, 0},
        {kAlarmAfrLean, kAlarmAfrRich, Multiple, Multiple, 15.0f, 14.0f, 14, 0, 2533, 0},
        {kAlarmAfrLean, kAlarmAfrRich, Single, Multiple, 14.0f, 15.0f, 14, 0, 2532, 0},
        {kAlarmAfrLean, kAlarmAfrRich, Multiple, Single, 14.0f, 15.0f, 14, 0, 2532, 0},
        {kAlarmAfrLean, kAlarmAfrRich, Single, None, 14.0f, 15.0f, 14, 0, 0, 0},
        {kAlarmAfrLean, kAlarmAfrRich, Single, Single, 14.5f, 14.5f, 14, 0, 0, 0},
        {kAlarmAfrLean, kAlarmAfrRich, Multiple, Multiple, 14.5f, 14.5f, 14, 0, 0, 0},
        // User input 1 only from version 12 on.
        {kAlarmUser1High, kAlarmUser1Low, Single, Single, 1.0f, 2.0f, 12, 0, 2534, 3184},
        {kAlarmUser1High, kAlarmUser1Low, Single, Single, 1.0f, 2.0f, 11, 0, 0, 0},
        {kAlarmUser1High, kAlarmUser1Low, Multiple, Multiple, 3.0f, 2.0f, 12, 0, 2535, 3184},
        // User input 2 from version 14, reversed and strict when descending.
        {kAlarmUser2High, kAlarmUser2Low, Single, Single, 1.0f, 2.0f, 14, 0, 2534, 3185},
        {kAlarmUser2High, kAlarmUser2Low, Single, Single, 1.0f, 2.0f, 13, 0, 0, 0},
        {kAlarmUser2High, kAlarmUser2Low, Single, Single, 2.0f, 2.0f, 14, 1, 2534, 3185},
        {kAlarmUser2High, kAlarmUser2Low, Single, Single, 1.0f, 2.0f, 14, 1, 0, 0},
        {kAlarmUser2High, kAlarmUser2Low, Multiple, Multiple, 2.0f, 2.0f, 14, 1, 2535, 3185},
        {kAlarmUser2High, kAlarmUser2Low, Multiple, Multiple, 3.0f, 2.0f, 14, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        AlarmTable t = DefaultTable(c.version);
        // The defaults may come with flags set. Clearing them leaves only the pair under test able
        // to raise a message.
        for (AlarmEntry& e : t)
            e.Single = e.Multiple = 0;
        t[c.a].Single = c.ka == Single;
        t[c.a].Multiple = c.ka == Multiple;
        t[c.b].Single = c.kb == Single;
        t[c.b].Multiple = c.kb == Multiple;
        t[c.a].FloatThreshold = c.va;
        t[c.b].FloatThreshold = c.vb;
        // Model 0 is used throughout, so the version alone decides whether the user input pairs
        // are checked at all.
        const AlarmRuleCheck r =
            CheckAlarmRules(t, GetAlarmCapabilities(0, c.version), c.descending);
        EXPECT_EQ(r.ok, c.message == 0 ? 1 : 0) << c.a << " " << c.va << " " << c.vb;
        EXPECT_EQ(r.messageId, c.message) << c.a << " " << c.va << " " << c.vb;
        EXPECT_EQ(r.inputNameId, c.name) << c.a << " " << c.va << " " << c.vb;
    }
}

// Out-of-range durations move to the nearer end, 0 or 240, and are not refused.
TEST(AlarmEditing, DurationClamp)
{
    EXPECT_EQ(ClampAlarmDuration(-3), 0);
    EXPECT_EQ(ClampAlarmDuration(17), 17);
    EXPECT_EQ(ClampAlarmDuration(300), 240);
}

} // namespace
