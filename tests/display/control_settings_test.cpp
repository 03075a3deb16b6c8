/*
 * Checks how display control settings are written into a render detail record and how alarm table
 * entries turn into visual warnings. The lookups come first: value size per kind, option bit per
 * unit, and the scale mode bit that ends up in the conversion flags. Setting values go in by
 * pointer as one float, one byte or a pair of 4-byte values, and the call returns 1 when the
 * record changed and 0 when it did not. The alarm tests send entries one after another through the
 * same warnings object and record, so a later call builds on what an earlier one left.
 */
#include "display/ControlSettings.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/Utf.h"
#include "device/AlarmTable.h"
#include "logdata/Catalogue.h"
#include "logdata/FileStructRenderDetail.h"
#include "logdata/LogFileHolder.h"

namespace
{

// A fresh record of the given kind with a known range of 0 to 30, so a test can tell an end that
// was written from one that was kept.
struct Detail
{
    CFileStruct_RenderDetailRecord record;
    explicit Detail(int kind)
    {
        FillRenderDetailDefaults(kind, 0, &record);
        record.Range()->SetMin(0.0f);
        record.Range()->SetMax(30.0f);
    }
};

TEST(ControlSettings, ValueSizesAndUnitOptions)
{
    // Indexed by kind: kind 1 has size 4, kinds 2 and 3 size 1, kinds 4 to 8 size 8, and the kinds
    // at both ends, 0 and 9, give 0.
    const int sizes[] = {0, 4, 1, 1, 8, 8, 8, 8, 8, 0};
    for (int kind = 0; kind <= 9; ++kind)
        EXPECT_EQ(ControlSettingValueSize(kind), sizes[kind]) << kind;

    struct Case
    {
        int kind, unit, variant;
        std::int32_t option;
    };
    // For kind 7 the option also depends on the variant: unit 6 gives 0x200 with variant 0 but
    // nothing with variant 2.
    const Case cases[] = {
        {2, 2, 0, 0x1000}, {2, 1, 0, 0}, {4, 7, 0, 0x20},  {4, 6, 0, 0},
        {5, 4, 0, 0x8},    {5, 3, 0, 0}, {7, 6, 0, 0x200}, {7, 7, 1, 0x400},
        {7, 6, 2, 0},      {7, 7, 2, 0}, {3, 2, 0, 0},     {8, 7, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnitOptionForKind(c.kind, c.unit, c.variant), c.option)
            << c.kind << " " << c.unit << " " << c.variant;

    // Bit 0x4 is added to 0x20 to make 0x24, but 0x1002 comes back as it went in and not as
    // 0x1006.
    EXPECT_EQ(WithScaleModeBit(0x20), 0x24);
    EXPECT_EQ(WithScaleModeBit(0), 0x4);
    EXPECT_EQ(WithScaleModeBit(0x1002), 0x1002) << "a mode of its own stays";
}

TEST(ControlSettings, ScaleDecimalsAndRange)
{
    Detail d(4);
    const float scale = 2.5f;
    EXPECT_EQ(ApplySettingToRenderDetail(&d.record, kSettingScaleFactor, &scale, 0), 1);
    EXPECT_EQ(d.record.ScaleFactor(), 2.5f);
    EXPECT_EQ(ApplySettingToRenderDetail(&d.record, kSettingScaleFactor, &scale, 0), 0)
        << "the same value is no change";

    // Set to something other than 5 first, so that a write to the wrong side would show.
    d.record.SetDecimalsNegative(3);
    const std::uint8_t decimals = 5;
    EXPECT_EQ(ApplySettingToRenderDetail(&d.record, kSettingDecimalsPositive, &decimals, 0), 1);
    EXPECT_EQ(d.record.DecimalsPositive(), 5);
    EXPECT_EQ(d.record.DecimalsNegative(), 3) << "the other decimals stay";
    EXPECT_EQ(ApplySettingToRenderDetail(&d.record, kSettingDecimalsNegative, &decimals, 0), 1);
    EXPECT_EQ(d.record.DecimalsNegative(), 5);

    struct Case
    {
        std::uint8_t locks;
        float min, max;
    };
    // Lock bit 1 holds the minimum and bit 2 the maximum. With locks 2, writing -5 to 25 over 0 to
    // 30 gives -5 to 30; with locks 3 neither end can move, so the call reports no change.
    const Case cases[] = {{0, -5.0f, 25.0f}, {1, 0.0f, 25.0f}, {2, -5.0f, 30.0f}, {3, 0.0f, 30.0f}};
    for (const Case& c : cases)
    {
        Detail r(4);
        r.record.SetRangeLockBits(c.locks);
        const float range[2] = {-5.0f, 25.0f};
        EXPECT_EQ(ApplySettingToRenderDetail(&r.record, kSettingRange, range, 0),
                  c.locks == 3 ? 0 : 1);
        // The cast prints the lock bits as a number; a uint8_t would be streamed as a character.
        EXPECT_EQ(r.record.Range()->Min(), c.min) << int(c.locks);
        EXPECT_EQ(r.record.Range()->Max(), c.max) << int(c.locks);
    }
    EXPECT_EQ(ApplySettingToRenderDetail(&d.record, kSettingRange, nullptr, 0), 0);
    // A null record has to be turned away before the value is read, since scale is one float and a
    // range is two.
    EXPECT_EQ(ApplySettingToRenderDetail(nullptr, kSettingRange, &scale, 0), 0);
}

TEST(ControlSettings, UnitChangesWriteNameFlagsDecimalsAndRange)
{
    Detail d(4);
    d.record.SetRangeLockBits(1);
    const std::int32_t bar[2] = {7, 0};
    ASSERT_EQ(ApplySettingToRenderDetail(&d.record, kSettingUnitAndRangeAlt, bar, 0x20), 1);
    EXPECT_EQ(d.record.UnitCode(), 7);
    // The option 0x20 passed in is stored with the scale mode bit 0x4 added, as WithScaleModeBit
    // does.
    EXPECT_EQ(d.record.ConversionFlags(), 0x24);
    std::string label;
    FormatUnitLabel(label, 7);
    EXPECT_EQ(Utf16ToUtf8(d.record.UnitName()), label);
    int positive = 0;
    int negative = 0;
    GetUnitDecimals(7, positive, negative);
    EXPECT_EQ(d.record.DecimalsPositive(), positive);
    EXPECT_EQ(d.record.DecimalsNegative(), negative);
    float minimum = 0.0f;
    float maximum = 0.0f;
    // The maximum is the first argument and the minimum the last. The default minimum is not
    // compared, because lock bit 1 keeps the record's own 0.
    GetDefaultRange(maximum, 0, 7, minimum);
    EXPECT_EQ(d.record.Range()->Min(), 0.0f) << "the locked minimum stays";
    EXPECT_EQ(d.record.Range()->Max(), maximum);
    EXPECT_EQ(ApplySettingToRenderDetail(&d.record, kSettingUnitAndRangeAlt, bar, 0x20), 0)
        << "already shown so";

    // Kinds 5 and 6 leave the range alone.
    Detail u(4);
    ASSERT_EQ(ApplySettingToRenderDetail(&u.record, kSettingUnit, bar, 0x20), 1);
    EXPECT_EQ(u.record.Range()->Max(), 30.0f);
    // A flag change alone is a change too.
    const std::int32_t psi[2] = {6, 0};
    // The unit is already 6, so only the flags can differ. They are replaced and not merged: 0x200
    // goes, and option 0 leaves just 0x4.
    u.record.SetUnitCode(6);
    u.record.SetConversionFlags(0x200);
    EXPECT_EQ(ApplySettingToRenderDetail(&u.record, kSettingUnit, psi, 0), 1);
    EXPECT_EQ(u.record.ConversionFlags(), 0x4);
}

// Entries start available but not active, each numbered by its position; a test switches on those
// it needs and sets their thresholds.
AlarmTable Alarms()
{
    AlarmTable table{};
    for (int i = 0; i < kAlarmCount; ++i)
    {
        table[static_cast<std::size_t>(i)].Available = 1;
        table[static_cast<std::size_t>(i)].Index = static_cast<std::uint16_t>(i);
    }
    return table;
}

TEST(ControlSettings, AlarmEntriesBecomeWarnings)
{
    EXPECT_EQ(AlarmParameterKind(0), 5);
    EXPECT_EQ(AlarmParameterKind(3), 3);
    EXPECT_EQ(AlarmParameterKind(9), 8);
    EXPECT_EQ(AlarmParameterKind(10), 0);

    struct Case
    {
        const char* name;
        bool multiple;
        float lean, rich;
        float low, high;
        std::uint32_t mode;
    };
    // The lean entry fires above its threshold and gives the upper limit, the rich one fires below
    // and gives the lower. In the second case the limits are therefore crossed, 15.5 as low and
    // 11.5 as high, and the mode makes Test fire between them: 13 warns and 17 does not.
    const Case cases[] = {
        {"single alarms: outside", false, 15.5f, 11.5f, 11.5f, 15.5f, kWarnOutside},
        {"multiple alarm: inside band", true, 11.5f, 15.5f, 15.5f, 11.5f, kWarnInsideBand},
    };
    for (const Case& c : cases)
    {
        AlarmTable table = Alarms();
        AlarmEntry& lean = table[kAlarmAfrLean];
        AlarmEntry& rich = table[kAlarmAfrRich];
        lean.Active = rich.Active = 1;
        lean.Above = 1;
        lean.ValueKind = rich.ValueKind = 1;
        lean.FloatThreshold = c.lean;
        rich.FloatThreshold = c.rich;
        lean.Multiple = rich.Multiple = c.multiple ? 1 : 0;
        Detail d(2);
        CVisualWarnings w;
        // The call with true comes first; the call with false then adds its limit to what is
        // there, so two alarms end as one item.
        ApplyAlarmEntryToWarnings(table.data(), kAlarmCount, kAlarmAfrLean, true, w, &d.record);
        ApplyAlarmEntryToWarnings(table.data(), kAlarmCount, kAlarmAfrRich, false, w, &d.record);
        ASSERT_EQ(d.record.WarningItemCount(), 1u) << c.name;
        WarningRangeItem item;
        ASSERT_EQ(d.record.GetWarningItem(0, &item), 1);
        EXPECT_EQ(item.lower, c.low) << c.name;
        EXPECT_EQ(item.upper, c.high) << c.name;
        EXPECT_EQ(item.mode, c.mode) << c.name;
        EXPECT_EQ(item.color, 0xFFFFFFu);
        EXPECT_EQ(item.reserved, 1000u);
        EXPECT_EQ(w.modeBits, c.mode) << c.name;
        EXPECT_EQ(w.lowLimit, c.low);
        EXPECT_EQ(w.highLimit, c.high);
        // The warning fires where the band says.
        EXPECT_EQ(w.Test(13.0f), c.multiple) << c.name;
        EXPECT_EQ(w.Test(17.0f), !c.multiple) << c.name;
    }

    // An integer alarm below, met first: one item of mode 2; an inactive entry only clears.
    AlarmTable table = Alarms();
    table[kAlarmUser1Low].Active = 1;
    // ValueKind is not set here, unlike in the cases above, so the integer threshold is the one
    // used and arrives as 3.0f.
    table[kAlarmUser1Low].IntThreshold = 3;
    Detail d(7);
    CVisualWarnings w;
    // Stale mode bits give the call on the inactive entry something to clear.
    w.modeBits = kWarnInsideBand;
    ApplyAlarmEntryToWarnings(table.data(), kAlarmCount, kAlarmUser1High, true, w, &d.record);
    EXPECT_EQ(w.modeBits, 0u);
    EXPECT_EQ(d.record.WarningItemCount(), 0u);
    // No item exists yet, so this call creates one although it passes false. Only the lower limit
    // is filled; the upper stays 0.
    ApplyAlarmEntryToWarnings(table.data(), kAlarmCount, kAlarmUser1Low, false, w, &d.record);
    EXPECT_EQ(w.modeBits, kWarnBelow);
    EXPECT_EQ(w.lowLimit, 3.0f);
    WarningRangeItem item;
    ASSERT_EQ(d.record.GetWarningItem(0, &item), 1);
    EXPECT_EQ(item.mode, kWarnBelow);
    EXPECT_EQ(item.lower, 3.0f);
    EXPECT_EQ(item.upper, 0.0f);
    // An entry beyond the table is not read.
    ApplyAlarmEntryToWarnings(table.data(), 5, kAlarmUser1Low, true, w, &d.record);
    EXPECT_EQ(w.modeBits, kWarnBelow);
}

} // namespace
