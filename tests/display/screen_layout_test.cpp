/*
 * Compares layout arithmetic with hand-worked rectangles. The layout functions take a width, a
 * height and plot types or a control count; they return 1 and fill a slot vector, or return 0 for
 * input they refuse. Results are checked slot by slot, so the order of the slots is part of what
 * is fixed here. The last test reads the global colour scheme and line width and so relies on
 * nothing having changed them before it runs.
 */
#include "display/ScreenLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// The three vectors run parallel, one entry per plot; overlayCount is a single number expected in
// each slot.
struct BandCase
{
    const char* name;
    int w, h;
    std::vector<int> types;
    std::vector<LayoutBounds> bounds;
    std::vector<int> overlayIndex;
    int overlayCount;
};

TEST(ScreenLayout, PlotBands)
{
    // Type 12 is overlaid here, 11 and 1 are plain. A plot's share is the height divided by the
    // plot count, less 1: 300 / 3 - 1 = 99. Overlaid plots share one top band as high as their
    // shares together, so three on 400 get 3 * (133 - 1) = 396. Plain plots follow in list order:
    // below an overlaid band of 198 they start at 199 and 299. overlayIndex counts the overlaid
    // plots earlier in the list, for plain plots too.
    const std::vector<BandCase> cases = {
        {"three plots on 300",
         800,
         300,
         {11, 11, 11},
         {{0, 0, 800, 99}, {0, 100, 800, 99}, {0, 200, 800, 99}},
         {0, 0, 0},
         0},
        {"four plots on 600, the second overlaid",
         640,
         600,
         {11, 12, 11, 11},
         {{0, 150, 640, 149}, {0, 0, 640, 149}, {0, 300, 640, 149}, {0, 450, 640, 149}},
         {0, 0, 1, 1},
         1},
        {"all overlaid share one band",
         500,
         400,
         {12, 12, 12},
         {{0, 0, 500, 396}, {0, 0, 500, 396}, {0, 0, 500, 396}},
         {0, 1, 2},
         3},
        {"two overlaid and two plain on 400",
         300,
         400,
         {12, 11, 12, 1},
         {{0, 0, 300, 198}, {0, 199, 300, 99}, {0, 0, 300, 198}, {0, 299, 300, 99}},
         {0, 1, 1, 2},
         2},
    };
    for (const BandCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<PlotBandSlot> slots;
        ASSERT_EQ(LayoutPlotBands(c.w, c.h, c.types, &slots), 1);
        ASSERT_EQ(slots.size(), c.bounds.size());
        for (std::size_t i = 0; i < slots.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(slots[i].bounds, c.bounds[i]);
            EXPECT_EQ(slots[i].overlayIndex, c.overlayIndex[i]);
            EXPECT_EQ(slots[i].overlayCount, c.overlayCount);
        }
    }
    // The three stale slots show that a refused call also empties the vector.
    std::vector<PlotBandSlot> slots(3);
    EXPECT_EQ(LayoutPlotBands(800, 0, {11, 11}, &slots), 0);
    EXPECT_TRUE(slots.empty());
    EXPECT_EQ(LayoutPlotBands(800, 600, {}, &slots), 0);
}

TEST(ScreenLayout, Dashboard)
{
    struct Case
    {
        int w, h;
        std::vector<LayoutBounds> bounds;
    };
    // The corners run clockwise from top left, then the bar, then the centre gauge. At 1280 x 500
    // the block is 3 * 250 wide, so it starts at (1280 - 750) / 2 = 265. The centre gauge starts
    // at 640 - 324 / 2 = 478, and the bar fills from 250 + 162 = 412 down to 500.
    const std::vector<Case> cases = {
        // t = 200, m = 0, v = 100, I = 259.
        {600,
         400,
         {{0, 0, 200, 200},
          {400, 0, 200, 200},
          {400, 200, 200, 200},
          {0, 200, 200, 200},
          {200, 329, 200, 71},
          {171, 71, 259, 259}}},
        // t = 250 (H / 2), v = 125, I = 324.
        {1280,
         500,
         {{265, 0, 250, 250},
          {765, 0, 250, 250},
          {765, 250, 250, 250},
          {265, 250, 250, 250},
          {515, 412, 250, 88},
          {478, 88, 324, 324}}},
        // t = 100 gives I = 129 (single precision 1.3); m = (400 - 200) / 2 = 100.
        {300,
         400,
         {{0, 100, 100, 100},
          {200, 100, 100, 100},
          {200, 200, 100, 100},
          {0, 200, 100, 100},
          {100, 264, 100, 36},
          {86, 136, 129, 129}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        std::vector<DashboardSlot> slots;
        ASSERT_EQ(LayoutDashboardBounds(c.w, c.h, 6, &slots), 1);
        ASSERT_EQ(slots.size(), 6u);
        for (int i = 0; i < 6; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(slots[i].bounds, c.bounds[i]);
            EXPECT_EQ(slots[i].controlType, i == 4 ? kControlTypeBarHorizontal : kControlTypeGauge);
        }
    }

    struct SingleCase
    {
        int w, h;
        LayoutBounds bounds;
    };
    // A single gauge is a centred square on the shorter side: 800 x 600 leaves 200 over, half of
    // it to the left.
    for (const SingleCase& c : std::vector<SingleCase>{{800, 600, {100, 0, 600, 600}},
                                                       {300, 500, {0, 100, 300, 300}},
                                                       {50, 50, {0, 0, 50, 50}}})
    {
        std::vector<DashboardSlot> slots;
        ASSERT_EQ(LayoutDashboardBounds(c.w, c.h, 1, &slots), 1);
        ASSERT_EQ(slots.size(), 1u);
        EXPECT_EQ(slots[0].bounds, c.bounds);
        EXPECT_EQ(slots[0].controlType, kControlTypeGauge);
    }

    std::vector<DashboardSlot> slots;
    for (int count : {0, 2, 5, 7})
        EXPECT_EQ(LayoutDashboardBounds(600, 400, count, &slots), 0) << count;
    EXPECT_EQ(LayoutDashboardBounds(0, 400, 6, &slots), 0);
    EXPECT_TRUE(slots.empty());
}

TEST(ScreenLayout, ColorSchemeAndLineWidth)
{
    EXPECT_EQ(g_PlotLineWidth, 2);
    ASSERT_EQ(g_PlotColorScheme, kPlotColorSchemeColors);
    // The scheme has six colours and then wraps, so entries 6 and 7 repeat 0 and 1.
    const std::vector<std::uint32_t> expected = {0x00FF00, 0xC08000, 0xFFFFFF, 0x00FFFF,
                                                 0xFF00FF, 0xFFFF00, 0x00FF00, 0xC08000};
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(ColorSchemeColorFor(g_PlotColorScheme, j), expected[j]) << j;
    EXPECT_EQ(ColorSchemeColorFor(nullptr, 0), 0u);
}

} // namespace
