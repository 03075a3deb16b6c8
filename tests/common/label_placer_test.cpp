/*
 * Checks how a label finds a free spot among the points already placed. Place takes the wanted
 * position by reference, changes it when it overlaps a stored point, and returns 0 if it stayed
 * and nonzero if it moved. The final position is appended to placedPoints, so it becomes an
 * obstacle itself.
 */
#include "common/LabelPlacer.h"

#include <gtest/gtest.h>

namespace
{
CLabelPlacer MakePlacer(int w, int h, int xMin, int xMax, int yMin, int yMax)
{
    CLabelPlacer p;
    p.labelWidth = w;
    p.labelHeight = h;
    p.xMin = xMin;
    p.xMax = xMax;
    p.yMin = yMin;
    p.yMax = yMax;
    return p;
}
} // namespace

TEST(LabelPlacer, ConstructedWithTheDefaults)
{
    const CLabelPlacer p;
    EXPECT_EQ(p.callCounter, 0);
    EXPECT_EQ(p.labelWidth, 10);
    EXPECT_EQ(p.labelHeight, 10);
    EXPECT_EQ(p.xMin, 100);
    EXPECT_EQ(p.xMax, 100);
    EXPECT_EQ(p.yMin, 100);
    EXPECT_EQ(p.yMax, 100);
    EXPECT_TRUE(p.placedPoints.empty());
}

TEST(LabelPlacer, PlacementCases)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, int>> placed;
        int x, y;
        int result;
        int wantX, wantY;
    };
    // Labels 10 x 10, bounds 0..200 both ways.
    const Case cases[] = {
        {"no placed points", {}, 50, 60, 0, 50, 60},
        {"free corner", {{0, 0}}, 50, 60, 0, 50, 60},
        {"touching at the right edge overlaps", {{40, 60}}, 50, 60, 1, 50, 71},
        {"one pixel further is free", {{39, 60}}, 50, 60, 0, 50, 60},
        {"moved below", {{50, 60}}, 50, 60, 1, 50, 71},
        {"below taken, moved above", {{50, 60}, {50, 71}}, 50, 60, 1, 50, 49},
        {"a column of three moves left", {{50, 60}, {50, 71}, {50, 49}}, 50, 60, 1, 39, 38},
        {"only the origin point, at the lower bound", {{0, 190}}, 0, 190, 1, 0, 179},
    };
    for (const Case& c : cases)
    {
        // A fresh placer per case, because Place adds its own result to the list.
        CLabelPlacer p = MakePlacer(10, 10, 0, 200, 0, 200);
        for (auto [px, py] : c.placed)
            p.AddPlacedPoint(px, py);
        int x = c.x, y = c.y;
        // Labels still overlap at a distance of exactly 10, hence the shift by 11: y 60 goes to 71
        // or to 49. From y 190 the way down would reach 201, past yMax, so the label goes up to
        // 179.
        EXPECT_EQ(p.Place(x, y), c.result) << c.what;
        EXPECT_EQ(x, c.wantX) << c.what;
        EXPECT_EQ(y, c.wantY) << c.what;
        ASSERT_FALSE(p.placedPoints.empty());
        // x fills the low half and y the high half: 50, 71 is stored as 0x00470032.
        EXPECT_EQ(p.placedPoints.back(), static_cast<std::uint32_t>(x | (y << 16))) << c.what;
    }
}

TEST(LabelPlacer, BudgetEndsACrowdedSearch)
{
    // A column of labels: every move lands on another label, so the budget runs out.
    CLabelPlacer p = MakePlacer(10, 10, 0, 10000, 0, 10000);
    // The 4000 points lie 11 apart, one more than the label size, so no gap between them can take
    // another label.
    for (int i = 0; i < 200; ++i)
        for (int j = 0; j < 20; ++j)
            p.AddPlacedPoint(1000 + 11 * j, 1000 + 11 * i);
    int x = 1000 + 11 * 10, y = 1000 + 11 * 100;
    const int result = p.Place(x, y);
    EXPECT_NE(result, 0);
    // The counter never goes down: the search made at most a bounded number of calls.
    EXPECT_GT(p.callCounter, 5);
    EXPECT_LE(p.callCounter, 1 + 6 * 4 * 4000);
}

TEST(LabelPlacer, PointsAreKeptAs16BitPairs)
{
    CLabelPlacer p;
    p.AddPlacedPoint(0x12345, 0x1FFFF);
    ASSERT_EQ(p.placedPoints.size(), 1u);
    // The low 16 bits of each coordinate survive: 0x2345 in the low half, 0xFFFF in the high half.
    EXPECT_EQ(p.placedPoints[0], 0xFFFF2345u);
    p.ClearPlacedPoints();
    EXPECT_TRUE(p.placedPoints.empty());
}
