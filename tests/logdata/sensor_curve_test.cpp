#include "logdata/SensorCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

// Entry i of a table is the value at i x 5 / 1023 volts (resistance presets: of the
// resistance 1000 / (5 / x - 1) ohms), rounded as the preset says.
struct TablePoint
{
    int index;
    int value;
};

struct PresetCase
{
    int preset;
    int decimalsPositive, decimalsNegative, symmetric, resistance;
    std::vector<TablePoint> points;
};

TEST(SensorCurve, ConstructedEmpty)
{
    CSensorCurve c;
    EXPECT_EQ(c.XMinimum(), 0.0f);
    EXPECT_EQ(c.XMaximum(), 5.0f);
    EXPECT_EQ(c.PullUp(), 1000.0f);
    EXPECT_EQ(c.ResistanceSensor(), -1);
    EXPECT_EQ(c.DecimalsPositive(), -1);
    float y = 0;
    EXPECT_EQ(c.Interpolate(1.0f, y), 0);
}

TEST(SensorCurve, EveryPresetTable)
{
    // Values worked out from the points, e.g. preset 5 at entry 512 (2.50244 V):
    // 6 + (355 - 6) x (2.50244 - 1.72363) / (4.51172 - 1.72363) = 103.49 -> 103.
    const PresetCase cases[] = {
        {2, 0, 0, 0, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {512, 128}, {1022, 255}, {1023, 255}}},
        {3, 0, 0, 0, 0, {{0, 0}, {1, 1}, {511, 511}, {1022, 1022}, {1023, 1023}}},
        {4, 2, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {512, 250}, {1023, 500}}},
        // 50 psi: -299.2 at 0 V; entry 100 (0.48876 V): -299.2 + 44.2 x 0.48876 / 0.67383
        // = -267.14 -> -267; entry 512: 103; entry 1023: 355
        {5, 1, 1, 1, 0, {{0, -299}, {100, -267}, {512, 103}, {1023, 355}}},
        // metric: -299.2 x 0.1 x 25.4 = -759.968 -> -760; 355 x 10 / 14.503774 = 244.76 -> 245
        {6, 2, 0, 1, 0, {{0, -760}, {512, 71}, {1023, 245}}},
        // 75 psi: entry 512 (2.50244 V): 135 + 135 x 0.50244 / 0.73 = 227.92 -> 228
        {7, 1, 1, 1, 0, {{0, -299}, {512, 228}, {1023, 603}}},
        // 227.92 x 10 / 14.503774 = 157.15 -> 157; 603 -> 415.75 -> 416
        {8, 2, 0, 1, 0, {{0, -760}, {512, 157}, {1023, 416}}},
        // 150 psi: 0 up to 0.5 V; entry 512: 150 x 2.00244 / 4 = 75.09 -> 75
        {9, 0, 1, 1, 0, {{0, 0}, {51, 0}, {512, 75}, {1023, 150}}},
        // 75.09 x 100 / 14.503774 = 517.72 -> 518; 150 -> 1034.22 -> 1034
        {10, 2, 0, 1, 0, {{0, 0}, {512, 518}, {1023, 1034}}},
        // thermistor A in F (-1.8): 0 ohm -> 302 - 1.8 = 300.2 -> 300; 5 V -> -41.8 -> -42;
        // entry 512: R = 1000 / (5 / 2.50244 - 1) = 1001.96; between 1177 (113 - 1.8) and
        // 965 (122 - 1.8): 111.2 + 9 x 175.04 / 212 = 118.63 -> 119
        {11, 0, 0, 1, 1, {{0, 300}, {512, 119}, {1023, -42}}},
        // in C: 44 + 5 x 175.04 / 212 = 48.13 -> 48; -41 at 5 V; 149 at 0 ohm
        {12, 0, 0, 1, 1, {{0, 149}, {512, 48}, {1023, -41}}},
        {13, 0, 0, 1, 1, {{0, 300}, {512, 119}, {1023, -42}}},
        {14, 0, 0, 1, 1, {{0, 149}, {512, 48}, {1023, -41}}},
        // thermistor B in F: 1001.96 ohm between 1008 (32 + 72 = 104) and 812 (113):
        // 104 + 9 x 6.04 / 196 = 104.28 -> 104; 0 ohm -> 302; 5 V -> 32
        {15, 0, 0, 0, 1, {{0, 302}, {512, 104}, {1023, 32}}},
        // in C: 40 + 5 x 6.04 / 196 = 40.15 -> 40
        {16, 0, 0, 1, 1, {{0, 150}, {512, 40}, {1023, 0}}},
        // AFR 96 at 0 V rising to 196 at 4.97314 V; entry 512: 96 + 100 x 2.50244 / 4.97314
        // = 146.32 -> 146
        {17, 1, 0, 0, 0, {{0, 96}, {512, 146}, {1023, 210}}},
        // 65 + 68 x 2.50244 / 4.97314 = 99.22 -> 99
        {18, 2, 0, 0, 0, {{0, 65}, {512, 99}, {1023, 143}}},
        // 2000 x 2.50244 / 4.99756 = 1001.47 -> 1001
        {19, 2, 0, 0, 0, {{0, 0}, {512, 1001}, {1023, 2000}}},
        // 100 x 2.50244 / 5 = 50.05 -> 50
        {20, 0, 0, 0, 0, {{0, 0}, {512, 50}, {1023, 100}}},
        // 101.7 + 242 x 0.80144 / 2.799 = 170.99 -> 171
        {21, 0, 0, 0, 0, {{0, 0}, {102, 0}, {512, 171}, {1023, 344}}},
        // 104.051 + 411.056 x 1.17744 / 3.175 = 256.49 -> 256; 515.107 -> 515
        {22, 0, 0, 0, 0, {{0, 0}, {512, 256}, {1023, 515}}},
    };
    for (const PresetCase& c : cases)
    {
        SCOPED_TRACE(c.preset);
        CSensorCurve curve;
        std::vector<float> floats;
        const std::vector<std::int16_t> table = curve.BuildTable(c.preset, &floats);
        ASSERT_EQ(table.size(), 1024u);
        ASSERT_EQ(floats.size(), 1024u);
        EXPECT_EQ(curve.DecimalsPositive(), c.decimalsPositive);
        EXPECT_EQ(curve.DecimalsNegative(), c.decimalsNegative);
        EXPECT_EQ(curve.SymmetricRounding(), c.symmetric);
        EXPECT_EQ(curve.ResistanceSensor(), c.resistance);
        for (const TablePoint& p : c.points)
            EXPECT_EQ(table[static_cast<std::size_t>(p.index)], p.value) << "entry " << p.index;
        // Every entry is the rounded float of the same entry.
        for (std::size_t i = 0; i < table.size(); ++i)
        {
            const float y = floats[i];
            const float r = std::trunc(c.symmetric && y < 0 ? y - 0.5f : y + 0.5f);
            ASSERT_EQ(table[i], static_cast<std::int16_t>(r)) << i;
        }
    }
}

TEST(SensorCurve, InterpolationAtNamedPoints)
{
    struct Case
    {
        int preset;
        float x;
        double y;
    };
    const Case cases[] = {
        {9, 0.25f, 0.0},          // below the first rising point
        {9, 2.5f, 75.0},          // 150 x 2 / 4
        {9, 6.0f, 150.0},         // beyond the last point
        {12, 1000.0f, 48.174528}, // 44 + 5 x 177 / 212
        {12, 200000.0f, -41.0},   // above the first (highest) resistance
        {12, 10.0f, 149.0},       // below the last
        {12, 1177.0f, 44.0},      // on a point
        {5, 1.655f, 0.0},         {5, 1.7f, 2.0}, {6, 0.0f, -759.968}, // -299.2 x 0.1 x 25.4
        {6, 5.0f, 244.7638},                                           // 355 x 10 / 14.503774
        {10, 4.5f, 1034.2137},                                         // 150 x 100 / 14.503774
        {21, 1.701f, 101.7},
    };
    for (const Case& c : cases)
    {
        CSensorCurve curve;
        ASSERT_EQ(curve.LoadPreset(c.preset), 1);
        float y = -12345.0f;
        ASSERT_EQ(curve.Interpolate(c.x, y), 1) << c.preset;
        EXPECT_NEAR(y, c.y, std::max(1e-4, std::fabs(c.y) * 1e-5)) << c.preset << " at " << c.x;
    }
}

TEST(SensorCurve, PresetPointsAsListed)
{
    CSensorCurve curve;
    ASSERT_EQ(curve.LoadPreset(11), 1);
    ASSERT_EQ(curve.ResistancePoints().size(), 39u);
    EXPECT_TRUE(curve.VoltagePoints().empty());
    EXPECT_FLOAT_EQ(curve.ValuePoints().front(), -41.8f);
    EXPECT_FLOAT_EQ(curve.ValuePoints().back(), 300.2f);
    ASSERT_EQ(curve.LoadPreset(15), 1);
    ASSERT_EQ(curve.ResistancePoints().size(), 31u);
    EXPECT_TRUE(curve.VoltagePoints().empty()) << "loading empties the other lists";
    EXPECT_FLOAT_EQ(curve.ValuePoints().front(), 32.0f);
    EXPECT_FLOAT_EQ(curve.ValuePoints().back(), 302.0f);
    ASSERT_EQ(curve.LoadPreset(17), 1);
    EXPECT_TRUE(curve.ResistancePoints().empty());
    EXPECT_EQ(curve.VoltagePoints().size(), 7u);
}

TEST(SensorCurve, FailuresGiveNoTable)
{
    CSensorCurve curve;
    for (int preset : {0, 1, 23, -5, 1000})
    {
        EXPECT_EQ(curve.LoadPreset(preset), 0) << preset;
        std::vector<float> floats(3, 1.0f);
        EXPECT_TRUE(curve.BuildTable(preset, &floats).empty()) << preset;
        EXPECT_TRUE(floats.empty());
    }
    // A span below 0.01 V gives none.
    curve.SetXRange(1.0f, 1.005f);
    EXPECT_TRUE(curve.BuildTable(4).empty());
    // A usable range again builds the table.
    curve.SetXRange(0.0f, 5.0f);
    EXPECT_EQ(curve.BuildTable(8).size(), 1024u);
}

} // namespace
