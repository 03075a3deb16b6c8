/*
 * Checks the tables that turn a unit and its range into a dial. A unit code gives a preset and a
 * subcode, the range maximum adds a variant, and these three select the scale with its captions,
 * angles and colour zones. The tests share no state, so they can run in any order. Numbers outside
 * the tables are tried as well, since they have to end in a fallback value or leave the output
 * untouched.
 */
#include "display/GaugePresets.h"
#include "res/StringTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{

// The subcode separates units that share a preset. Its order is crossed for preset 4: unit 8 gives
// subcode 8 but unit 9 gives 7. Codes above 11 or below 0 get the same answer as unit 0.
TEST(GaugePresets, UnitMapsGivePresetAndSubcode)
{
    struct Case
    {
        int unit, preset, subcode;
    };
    const Case cases[] = {
        {0, 0, 0},  {1, 1, 3},  {2, 1, 4},  {3, 5, 1},   {4, 5, 2},  {5, 2, 0},
        {6, 3, 5},  {7, 3, 6},  {8, 4, 8},  {9, 4, 7},   {10, 7, 0}, {11, 6, 0},
        {12, 0, 0}, {15, 0, 0}, {-1, 0, 0}, {255, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetGaugePresetForUnit(c.unit), c.preset) << "unit " << c.unit;
        EXPECT_EQ(GetGaugeSubcodeForUnit(c.unit), c.subcode) << "unit " << c.unit;
    }
}

// The side on which a limit counts differs by preset. For preset 2 the limit opens the next
// variant, so 11999 gives 0 and 12000 gives 1. For preset 3 it still belongs to the lower one:
// with subcode 5, 65.5 gives 1 and 65.6 gives 2. Preset 7 leaves variant 0 at exactly 20, but not
// with subcode 3.
TEST(GaugePresets, VariantFollowsRangeMaximum)
{
    // NaN compares false with every limit, so a chain of tests could end in its last branch;
    // variant 0 is required instead.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        int preset, subcode;
        float max;
        int variant;
    };
    const Case cases[] = {
        {2, 0, 8000, 0},  {2, 0, 11999, 0}, {2, 0, 12000, 1}, {2, 0, 19999, 1}, {2, 0, 20000, 2},
        {3, 5, 36, 0},    {3, 5, 40, 0},    {3, 5, 40.5f, 1}, {3, 5, 61, 1},    {3, 5, 65.5f, 1},
        {3, 5, 65.6f, 2}, {3, 5, 150, 2},   {3, 6, 2.5f, 0},  {3, 6, 2.6f, 1},  {3, 6, 5, 1},
        {3, 6, 5.1f, 2},  {3, 0, 150, 0},   {7, 0, 20, 1},    {7, 0, 19.9f, 0}, {7, 0, 20.1f, 0},
        {8, 0, 20, 1},    {7, 3, 20, 0},    {5, 1, 1200, 0},  {1, 3, 30000, 0}, {2, 0, nan, 0},
        {3, 5, nan, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetGaugeVariant(c.preset, c.subcode, c.max), c.variant)
            << "preset " << c.preset << " subcode " << c.subcode << " max " << c.max;
}

// Preset 5 with a maximum under 500 becomes 9 when the name begins with user1 in any mix of case,
// otherwise 10. So 499.9 with EGT gives 10, while 500 with User1 stays 5. A name shorter than the
// prefix does not match.
TEST(GaugePresets, TemperatureBelow500IsUserInput)
{
    struct Case
    {
        int preset;
        float max;
        const char* name;
        int expected;
    };
    const Case cases[] = {
        {5, 300, "USER1 Temp", 9}, {5, 300, "user1", 9}, {5, 300, "UsEr1x", 9},
        {5, 300, "User2", 10},     {5, 300, "Use", 10},  {5, 300, "", 10},
        {5, 499.9f, "EGT", 10},    {5, 500, "User1", 5}, {5, 1200, "EGT", 5},
        {3, 300, "User1", 3},      {0, 300, "User1", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetGaugeUserPreset(c.preset, c.max, c.name), c.expected) << c.name;
}

struct ScaleCase
{
    int preset, subcode, variant;
    float min, max, step, multiplier;
    const char* format;
    // Caption ids point into the string table; 0 means that there is no caption.
    unsigned caption1, caption2;
    // Start 135 with sweep 90 ends at 225, where start 225 with sweep 180 begins, so the partial
    // dials of presets 4 and 3 together fill the 270 of a single dial.
    int start, sweep;
};

TEST(GaugePresets, ScalesOfEveryPreset)
{
    // The unknown variant 7 of preset 2 gets the scale of variant 0. The lambda ends are the AFR
    // ends 9 and 21 divided by 14.7, about 0.6122 and 1.4286.
    const ScaleCase cases[] = {
        {1, 4, 0, 0.6122449f, 1.4285715f, 0.08158266f, 1, "%.2f", 3308, 3308, 135, 270},
        {1, 0, 0, 0.6122449f, 1.4285715f, 0.08158266f, 1, "%.2f", 3308, 3308, 135, 270},
        {1, 3, 0, 9, 21, 1, 1, "", 3307, 3307, 135, 270},
        {2, 0, 0, 0, 8000, 1000, 0.001f, "", 23404, 0, 135, 270},
        {2, 0, 1, 0, 12000, 1000, 0.001f, "", 23404, 0, 135, 270},
        {2, 0, 2, 0, 20000, 2000, 0.001f, "", 23404, 0, 135, 270},
        {2, 0, 7, 0, 8000, 1000, 0.001f, "", 23404, 0, 135, 270},
        {3, 5, 0, 0, 40, 10, 1, "", 23403, 3302, 225, 180},
        {3, 6, 0, 0, 2.5f, 0.5f, 1, "%.1f", 23403, 3303, 225, 180},
        {3, 5, 1, 0, 60, 10, 1, "", 23403, 3302, 225, 180},
        {3, 6, 1, 0, 5, 1, 1, "%.1f", 23403, 3303, 225, 180},
        {3, 5, 2, 0, 150, 15, 1, "", 3298, 0, 135, 270},
        {3, 6, 2, 0, 10, 1, 1, "%.1f", 3299, 0, 135, 270},
        {4, 8, 2, 0, 150, 15, 1, "", 3298, 0, 135, 270},
        {4, 7, 0, -700, 0, 100, 1, "", 23403, 3303, 135, 90},
        {4, 7, 1, -700, 0, 100, 1, "", 23403, 3303, 135, 90},
        {4, 8, 0, -30, 0, 5, 1, "", 23403, 3302, 135, 90},
        {5, 1, 0, 200, 1200, 100, 0.01f, "", 23406, 23401, 135, 270},
        {5, 2, 0, 400, 2200, 200, 0.01f, "", 23406, 23402, 135, 270},
        {6, 0, 0, 0, 100, 10, 1, "", 3304, 0, 135, 270},
        {7, 0, 0, 0, 5, 0.5f, 1, "%.1f", 0, 3309, 135, 270},
        {7, 0, 1, 0, 20, 2, 1, "%.1f", 0, 3309, 135, 270},
        {8, 0, 1, 0, 20, 2, 1, "%.1f", 0, 3309, 135, 270},
        {9, 1, 0, -30, 150, 20, 1, "", 3185, 23401, 135, 270},
        {10, 1, 0, -30, 150, 20, 1, "", 3185, 23401, 135, 270},
        {10, 2, 0, -20, 300, 40, 1, "", 3185, 23402, 135, 270},
    };
    for (const ScaleCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "preset " << c.preset << " subcode " << c.subcode
                                        << " variant " << c.variant);
        GaugeScale s;
        ASSERT_EQ(GetGaugeScale(c.preset, c.subcode, c.variant, s), 1);
        EXPECT_FLOAT_EQ(s.minimum, c.min);
        EXPECT_FLOAT_EQ(s.maximum, c.max);
        EXPECT_FLOAT_EQ(s.step, c.step);
        EXPECT_FLOAT_EQ(s.multiplier, c.multiplier);
        EXPECT_EQ(s.format, c.format);
        EXPECT_EQ(s.minorTicks, 9);
        EXPECT_EQ(s.caption1, c.caption1);
        EXPECT_EQ(s.caption2, c.caption2);
        EXPECT_EQ(s.startAngle, c.start);
        EXPECT_EQ(s.sweep, c.sweep);
        for (unsigned id : {s.caption1, s.caption2})
        {
            EXPECT_TRUE(id == 0 || res::HasString(id)) << id;
        }
    }
}

TEST(GaugePresets, CaptionTexts)
{
    GaugeScale s;
    ASSERT_EQ(GetGaugeScale(3, 5, 0, s), 1);
    EXPECT_EQ(res::LoadString(s.caption1), "Vac / Boost");
    EXPECT_EQ(res::LoadString(s.caption2), "psi/inHg");
    ASSERT_EQ(GetGaugeScale(5, 1, 0, s), 1);
    EXPECT_EQ(res::LoadString(s.caption1), "EGT x 100");
    EXPECT_EQ(res::LoadString(s.caption2), "Celsius");
    ASSERT_EQ(GetGaugeScale(2, 0, 0, s), 1);
    EXPECT_EQ(res::LoadString(s.caption1), "RPM x1000");
}

TEST(GaugePresets, ZonesOfEachKind)
{
    struct Zone
    {
        std::uint32_t colour;
        float from, to;
    };
    struct Case
    {
        int preset, subcode, variant;
        std::vector<Zone> zones;
    };
    // Lambda per AFR unit: the span 0.8163266 over the 12 units from 9 to 21 is about 0.06803, so
    // 12.5 becomes about 0.8503.
    const float c = (1.4285715f - 0.6122449f) / 12.0f;
    const Case cases[] = {
        {1,
         3,
         0,
         {{0xFF008000, 9.01f, 12.5f}, {0xFFFF8C00, 12.5f, 14.4f}, {0xFF0000FF, 14.4f, 15}}},
        {1,
         4,
         0,
         {{0xFF008000, 0.613f, 12.5f * c},
          {0xFFFF8C00, 12.5f * c, 14.4f * c},
          {0xFF0000FF, 14.4f * c, 15 * c}}},
        {2, 0, 0, {{0xFFFF0000, 7010, 8000}}},
        {2, 0, 1, {{0xFFFF0000, 10000, 12000}}},
        {2, 0, 2, {{0xFFFF0000, 17000, 20000}}},
        {5, 1, 0, {{0xFFFF0000, 850, 1200}}},
        {5, 2, 0, {{0xFFFF0000, 1500, 2200}}},
        {6, 0, 0, {}},
        {3, 5, 0, {}},
        {3, 5, 2, {}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "preset " << k.preset << " variant " << k.variant);
        GaugeScale s;
        ASSERT_EQ(GetGaugeScale(k.preset, k.subcode, k.variant, s), 1);
        // Runs over the zones of the scale, not of the row, so that those beyond the listed ones
        // are seen to be off.
        for (std::size_t i = 0; i < s.zones.size(); ++i)
        {
            if (i < k.zones.size())
            {
                EXPECT_TRUE(s.zones[i].enabled);
                EXPECT_EQ(s.zones[i].colour, k.zones[i].colour);
                EXPECT_FLOAT_EQ(s.zones[i].from, k.zones[i].from);
                EXPECT_FLOAT_EQ(s.zones[i].to, k.zones[i].to);
            }
            else if (!(k.preset == 3 && k.variant == 2 && i == 0))
            {
                // Zone 0 of the plain boost dial is left to the separate checks after the loop.
                EXPECT_FALSE(s.zones[i].enabled) << i;
            }
        }
    }
    // The lambda zones sit at the AFR limits divided by 14.7.
    GaugeScale lambda;
    ASSERT_EQ(GetGaugeScale(1, 4, 0, lambda), 1);
    EXPECT_NEAR(lambda.zones[0].to, 12.5 / 14.7, 1e-4);
    EXPECT_NEAR(lambda.zones[1].to, 14.4 / 14.7, 1e-4);
    // A plain boost dial keeps zone 0 white over the whole range but switched off.
    GaugeScale boost;
    ASSERT_EQ(GetGaugeScale(3, 5, 2, boost), 1);
    EXPECT_FALSE(boost.zones[0].enabled);
    EXPECT_EQ(boost.zones[0].colour, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(boost.zones[0].from, 0.0f);
    EXPECT_FLOAT_EQ(boost.zones[0].to, 150.0f);
}

TEST(GaugePresets, PresetOutsideTableChangesNothing)
{
    for (int preset : {0, 11, -1, 1000})
    {
        GaugeScale s;
        // The fields are filled first because a refused call must leave the caller's scale as it
        // was, which a fresh object could not show.
        s.minimum = 3.0f;
        s.maximum = 7.0f;
        s.caption1 = 42;
        EXPECT_EQ(GetGaugeScale(preset, 3, 0, s), 0) << preset;
        EXPECT_FLOAT_EQ(s.minimum, 3.0f);
        EXPECT_FLOAT_EQ(s.maximum, 7.0f);
        EXPECT_EQ(s.caption1, 42u);
    }
}

TEST(GaugePresets, AccentColours)
{
    struct Case
    {
        int preset, subcode;
        std::uint32_t colour;
    };
    // This colour belongs to no preset, so getting it back shows that the caller's value was
    // passed through.
    const std::uint32_t keep = 0xFF123456;
    const Case cases[] = {
        {0, 0, keep},        {1, 3, 0xFF00FF00}, {1, 4, 0xFFFF0000}, {1, 0, 0xFFFF0000},
        {2, 0, 0xFF0000FF},  {3, 5, 0xFFFFFFFF}, {4, 8, 0xFFFFFFFF}, {5, 1, 0xFFFFFF00},
        {6, 0, 0xFF800080},  {7, 0, 0xFF00FFFF}, {8, 0, 0xFFFF9900}, {9, 1, 0xFF00FFFF},
        {10, 1, 0xFFFF9900}, {11, 0, keep},      {-3, 0, keep},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetGaugeAccentColour(c.preset, c.subcode, keep), c.colour) << c.preset;
}

} // namespace
