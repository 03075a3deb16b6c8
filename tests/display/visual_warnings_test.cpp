/*
 * Pins down when a display warning fires, how it is loaded from a record, how long it flashes, and
 * the pixel arithmetic of the readout. Most checks run a table of rows through one call, with
 * SCOPED_TRACE naming the row that failed. The rows on values and geometry stand alone, while the
 * load and flash tests carry one object through their steps, so the order of those steps matters.
 */
#include "display/VisualGeometry.h"
#include "display/VisualWarnings.h"
#include "logdata/FileStructRenderDetail.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// The settings go into a new CVisualWarnings and value into Test. Rows are filled by position, so
// moving a field changes what the rows below mean.
struct WarningCase
{
    const char* name;
    std::uint32_t mode;
    float low, high;
    int suppressed;
    float value;
    bool fires;
};

TEST(VisualWarnings, TestByModeAndValue)
{
    // A value counts as a band of 0.005 to either side. Against a high limit of 14, 13.995 reaches
    // 14.0 and fires, while 13.99 gets to 13.995 and does not. Against a low limit of 12, 12.004
    // reaches down to 11.999 and fires, while 12.005 stops at about 12.0 and does not.
    const std::vector<WarningCase> cases = {
        {"above: value within 0.005 of high fires", kWarnAbove, 0, 14.0f, 0, 13.995f, true},
        {"above: value 0.01 under high does not", kWarnAbove, 0, 14.0f, 0, 13.99f, false},
        {"above: far above fires", kWarnAbove, 0, 14.0f, 0, 20.0f, true},
        {"below: value within 0.005 of low fires", kWarnBelow, 12.0f, 0, 0, 12.004f, true},
        {"below: value 0.005 over low does not", kWarnBelow, 12.0f, 0, 0, 12.005f, false},
        {"outside: above high", kWarnOutside, 10, 12, 0, 12.5f, true},
        {"outside: below low", kWarnOutside, 10, 12, 0, 9.5f, true},
        {"outside: between the limits", kWarnOutside, 10, 12, 0, 11.0f, false},
        {"inside band: high under low fires between", kWarnInsideBand, 12, 10, 0, 11.0f, true},
        {"inside band: outside the band", kWarnInsideBand, 12, 10, 0, 13.0f, false},
        {"inside band: high over low never fires", kWarnInsideBand, 10, 12, 0, 11.0f, false},
        {"inside band: high over low, high value", kWarnInsideBand, 10, 12, 0, 12.5f, false},
        {"inside band: high over low, low value", kWarnInsideBand, 10, 12, 0, 9.0f, false},
        {"mode 0 never fires", 0, 10, 12, 0, 100.0f, false},
        {"suppressed never fires", kWarnAbove | kWarnBelow | kWarnOutside, 10, 12, 1, 100.0f,
         false},
        {"combined bits: below wins when above does not", kWarnAbove | kWarnBelow, 10, 12, 0, 5.0f,
         true},
    };
    for (const WarningCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CVisualWarnings w;
        w.modeBits = c.mode;
        w.lowLimit = c.low;
        w.highLimit = c.high;
        w.suppressed = c.suppressed;
        EXPECT_EQ(w.Test(c.value), c.fires);
        // The band is recorded by every test, suppressed or not.
        EXPECT_FLOAT_EQ(w.lastLow, c.value - 0.005f);
        EXPECT_FLOAT_EQ(w.lastHigh, c.value + 0.005f);
    }
}

TEST(VisualWarnings, LoadTakesOnlyTheFirstItem)
{
    CFileStruct_RenderDetailRecord record;
    CVisualWarnings w;
    // A leftover mode, so that the zero expected below proves the load cleared it.
    w.modeBits = 4;
    EXPECT_EQ(w.LoadFromRecord(&record), 0);
    EXPECT_EQ(w.modeBits, 0u) << "a record without items clears the mode";

    WarningRangeItem first;
    first.lower = 11.0f;
    first.upper = 15.5f;
    first.mode = kWarnOutside;
    WarningRangeItem second;
    second.lower = 1.0f;
    second.upper = 2.0f;
    second.mode = kWarnAbove;
    std::vector<std::uint8_t> bytes(2 * WarningRangeItem::kSize);
    first.ToBytes(bytes.data());
    second.ToBytes(bytes.data() + WarningRangeItem::kSize);
    // SetWarningItems is given a count and no byte length, so the item size has to be set first.
    ASSERT_EQ(record.SetWarningItemSize(WarningRangeItem::kSize), 1);
    ASSERT_EQ(record.SetWarningItems(bytes.data(), 2), 1);

    EXPECT_EQ(w.LoadFromRecord(&record), 1);
    EXPECT_EQ(w.modeBits, static_cast<std::uint32_t>(kWarnOutside));
    EXPECT_FLOAT_EQ(w.lowLimit, 11.0f);
    EXPECT_FLOAT_EQ(w.highLimit, 15.5f);

    // A mode above 15 is not taken; the limits still are.
    first.mode = 16;
    // The second item still holds kWarnAbove, so a mode of 0 also shows that a refused mode is not
    // replaced by the next item's.
    first.ToBytes(bytes.data());
    ASSERT_EQ(record.SetWarningItems(bytes.data(), 2), 1);
    w.LoadFromRecord(&record);
    EXPECT_EQ(w.modeBits, 0u);
    EXPECT_FLOAT_EQ(w.highLimit, 15.5f);
}

TEST(VisualWarnings, FlashKeepsOnForTheFlashTimeAfterTheLastHit)
{
    CVisualWarnings w;
    w.modeBits = kWarnAbove;
    w.highLimit = 14.0f;
    WarningFlashTimes t;
    const std::int64_t flashTime = 1000; // duration 1000 ms, no additional seconds

    struct Step
    {
        std::uint32_t now;
        float value;
        int phase;
        bool flashing;
    };
    // Recent means less than flashTime since lastMet. 15.0 at 5000 sets lastMet; 13.0 is under the
    // limit and leaves it alone, so 5999 is 999 ms on and flashes, 6000 is 1000 ms on and does
    // not.
    const std::vector<Step> steps = {
        {5000, 15.0f, 1, true},  // meets the condition
        {5500, 13.0f, 1, true},  // no longer meets it, still recent
        {5600, 13.0f, 0, false}, // recent, but the phase is off
        {5999, 13.0f, 1, true},  // just under one second
        {6000, 13.0f, 1, false}, // one second: over
        {6100, 14.5f, 1, true},  // meets it again
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.now);
        EXPECT_EQ(UpdateWarningFlash(w, t, true, s.value, s.now, flashTime, s.phase), s.flashing);
        EXPECT_EQ(t.lastTested, s.now);
    }
    EXPECT_EQ(t.lastMet, 6100u);

    // A missing value does not count as meeting the condition.
    EXPECT_FALSE(UpdateWarningFlash(w, t, false, 99.0f, 7200, flashTime, 1));
    // 99.0 is over the limit, so had it counted, lastMet would now be 7200.
    EXPECT_EQ(t.lastMet, 6100u);

    // A tick count below the last met time (wrap) is not recent.
    EXPECT_FALSE(UpdateWarningFlash(w, t, true, 1.0f, 100, flashTime, 1));

    // Suppressed warnings never flash.
    w.suppressed = 1;
    EXPECT_FALSE(UpdateWarningFlash(w, t, true, 99.0f, 8000, flashTime, 1));
    // Makes the last hit 1 ms old at 8001: suppression also silences a warning that is still
    // recent.
    t.lastMet = 8000;
    EXPECT_FALSE(UpdateWarningFlash(w, t, true, 99.0f, 8001, flashTime, 1));
}

TEST(VisualGeometry, ReadoutLayout)
{
    struct Case
    {
        int w, h, font, panel;
    };
    // The panel column is 11 more than the final panel width in the row's note: 100 gives 111, 150
    // gives 161, 76 gives 87.
    const std::vector<Case> cases = {
        {700, 100, 19, 111},  // font 31 -> 30, panel 150 -> 100, font 19
        {2000, 100, 30, 161}, // room enough: panel 150
        {2000, 10, 6, 87},    // font 3 -> 6, panel at least 76
        {300, 100, 14, 87},   // panel 150 -> 42 -> 76, font 14
        {0, 0, 6, 87},        // nothing available: the smallest panel
        {-50, 320, 14, 87},   // a negative width does not divide below the minimum
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        int panel = -1;
        EXPECT_EQ(CalcReadoutLayout(c.w, c.h, &panel), c.font);
        EXPECT_EQ(panel, c.panel);
    }
    EXPECT_EQ(CalcReadoutLayout(700, 100, nullptr), 19);
}

TEST(VisualGeometry, EdgeAndBandTests)
{
    // Left 10, top 20, right 110, bottom 220. With a border of 2 an edge covers two values inside
    // the rectangle, 10 and 11 on the left, 109 and 110 on the right; 9 and 111 lie outside and
    // match nothing.
    const VisRect r{10, 20, 110, 220};
    struct Case
    {
        int v;
        bool side, topBottom, band;
    };
    // border 2, panel 30: band is 80 < x <= 108.
    const std::vector<Case> cases = {
        {9, false, false, false},   {10, true, false, false},   {11, true, false, false},
        {12, false, false, false},  {20, false, true, false},   {21, false, true, false},
        {22, false, false, false},  {80, false, false, false},  {81, false, false, true},
        {108, false, false, true},  {109, true, false, false},  {110, true, false, false},
        {111, false, false, false}, {218, false, false, false}, {219, false, true, false},
        {220, false, true, false},  {221, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(IsNearSideEdge(r, c.v, 2), c.side);
        EXPECT_EQ(IsNearTopBottomEdge(r, c.v, 2), c.topBottom);
        EXPECT_EQ(IsInReadoutBand(r, c.v, 2, 30), c.band);
    }
    // The return value is 1 for every code tried, so the answer has to be read from flag, which
    // starts at -1 to show that it was written.
    for (int code = -1; code <= 15; ++code)
    {
        int flag = -1;
        EXPECT_EQ(IsButtonPadCode(code, &flag), 1);
        EXPECT_EQ(flag, code >= 8 && code <= 13 ? 1 : 0) << code;
    }
}

} // namespace
