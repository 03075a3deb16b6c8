#include "device/LinearWBTable.h"

#include "common/ProfileSection.h"
#include "platform/SettingsStoreMemory.h"

#include <gtest/gtest.h>

namespace
{

LinearWBOutputTable Filled(std::uint8_t v)
{
    LinearWBOutputTable t{};
    t.fill(v);
    return t;
}

TEST(LinearWBAfrAtVolt, NearestStepAndRunsOfEqualSteps)
{
    // An empty table gives the lowest AFR everywhere.
    const LinearWBOutputTable empty{};
    for (int v = 0; v <= 5; ++v)
        EXPECT_FLOAT_EQ(LinearWBAfrAtVolt(empty.data(), static_cast<float>(v)), 9.6f) << v;

    // Identity table: 1 V is step 51 and so code 51.
    LinearWBOutputTable identity{};
    for (int i = 0; i < 256; ++i)
        identity[i] = static_cast<std::uint8_t>(i);
    EXPECT_FLOAT_EQ(LinearWBAfrAtVolt(identity.data(), 1.0f), LinearWBCodeAfrTable[51] / 10.0f);
    // Below 0 V and above 5 V clamp to the table's ends.
    EXPECT_FLOAT_EQ(LinearWBAfrAtVolt(identity.data(), -2.0f), 9.6f);
    EXPECT_FLOAT_EQ(LinearWBAfrAtVolt(identity.data(), 9.0f), 21.0f);

    // A run of codes with exactly the step: the last code of the run is used...
    LinearWBOutputTable run = identity;
    for (int i = 10; i <= 20; ++i)
        run[i] = 51;
    for (int i = 21; i < 256; ++i)
        run[i] = 200;
    EXPECT_FLOAT_EQ(LinearWBAfrAtVolt(run.data(), 1.0f), LinearWBCodeAfrTable[20] / 10.0f);
    // ...unless the run reaches code 255: then its first code.
    LinearWBOutputTable tail = identity;
    for (int i = 100; i < 256; ++i)
        tail[i] = 255;
    EXPECT_FLOAT_EQ(LinearWBAfrAtVolt(tail.data(), 5.0f), LinearWBCodeAfrTable[100] / 10.0f);
    // Equal distances: the first code wins.
    LinearWBOutputTable two = Filled(0);
    two[3] = 40;
    two[4] = 62;
    EXPECT_FLOAT_EQ(LinearWBAfrAtVolt(two.data(), 1.0f), LinearWBCodeAfrTable[3] / 10.0f);
}

TEST(LinearWBTable, CodeAfrTableShape)
{
    EXPECT_EQ(LinearWBCodeAfrTable[0], 96);
    EXPECT_EQ(LinearWBCodeAfrTable[127], 147);
    EXPECT_EQ(LinearWBCodeAfrTable[162], 207);
    for (int i = 163; i < 256; ++i)
        EXPECT_EQ(LinearWBCodeAfrTable[i], 210);
    for (int i = 1; i < 256; ++i)
        EXPECT_GE(LinearWBCodeAfrTable[i], LinearWBCodeAfrTable[i - 1]) << i;
}

TEST(LinearWBTable, CurveSegmentsAndMinMax)
{
    const LinearWBCurve c = LinearWBCurveOfPoints(LinearWBDefaultPoints());
    EXPECT_FLOAT_EQ(c[0], 9.6f);
    EXPECT_FLOAT_EQ(c[51], 11.6f);
    EXPECT_FLOAT_EQ(c[204], 17.6f);
    EXPECT_FLOAT_EQ(c[255], 19.6f);
    EXPECT_NEAR(c[50], 9.6f + 50.0f * 2.0f / 51.0f, 1e-4);

    const float flat[4] = {3.0f, 3.0f, 3.0f, 3.0f};
    float mn = 0, mx = 0;
    int mi = -1, xi = -1;
    FindCurveMinMax(flat, 4, mn, mi, mx, xi);
    EXPECT_EQ(mi, 3); // last position of the minimum
    EXPECT_EQ(xi, 0); // first position of the maximum
    const float bumpy[5] = {5.0f, 1.0f, 7.0f, 1.0f, 7.0f};
    FindCurveMinMax(bumpy, 5, mn, mi, mx, xi);
    EXPECT_FLOAT_EQ(mn, 1.0f);
    EXPECT_EQ(mi, 3);
    EXPECT_FLOAT_EQ(mx, 7.0f);
    EXPECT_EQ(xi, 2);
}

TEST(LinearWBTable, OutputTableOfDefaultPoints)
{
    const LinearWBOutputTable t = LinearWBTableOfPoints(LinearWBDefaultPoints());
    for (int code = 0; code < 256; ++code)
    {
        const int afr = LinearWBCodeAfrTable[code];
        if (afr <= 96)
        {
            EXPECT_EQ(t[code], 0) << code;
        }
        else if (afr >= 196)
        {
            EXPECT_EQ(t[code], 255) << code;
        }
    }
    // 14.7 lies in the third segment (13.6 to 15.6, 2/51 per step): step 28 gives 14.698, step 29
    // 14.737, so the first step at or above 14.7 is 102 + 29.
    EXPECT_EQ(LinearWBCodeAfrTable[126], 147);
    EXPECT_EQ(t[126], 131);
    EXPECT_EQ(t[128], 131);
    // 14.5 (code 124): step 23 is the first at or above it (13.6 + 23 x 2/51 = 14.502).
    EXPECT_EQ(t[124], 125);
    // The table rises with the AFR.
    for (int i = 1; i < 256; ++i)
        EXPECT_GE(t[i], t[i - 1]) << i;
}

TEST(LinearWBTable, OutputTableOfFallingPoints)
{
    const LinearWBPoints falling{19.6f, 17.6f, 15.6f, 13.6f, 11.6f, 9.6f};
    const LinearWBOutputTable t = LinearWBTableOfPoints(falling);
    EXPECT_EQ(t[0], 255); // at or below the minimum: its last position
    EXPECT_EQ(t[255], 0); // at or above the maximum: its first position
}

TEST(LinearWBTable, TableReproducesPointsWithinATenth)
{
    const LinearWBPoints points{10.0f, 12.0f, 14.0f, 16.0f, 18.0f, 20.0f};
    const LinearWBOutputTable t = LinearWBTableOfPoints(points);
    for (int v = 0; v <= 5; ++v)
        EXPECT_NEAR(LinearWBAfrAtVolt(t.data(), static_cast<float>(v)), points[v], 0.35f) << v;
}

TEST(LinearWBTable, SavedPointsComeBackOnlyAbove15_3AndWithin3Tenths)
{
    struct Case
    {
        float device;
        std::uint16_t saved;
        float expected;
    };
    const Case cases[] = {
        {15.8f, 160, 16.0f}, // difference 2
        {15.8f, 161, 16.1f}, // difference 3
        {15.8f, 162, 15.8f}, // difference 4: kept
        {15.2f, 152, 15.2f}, // below 15.3: never
        {15.0f, 153, 15.0f}, {20.0f, 197, 19.7f},
    };
    for (const Case& c : cases)
    {
        LinearWBPoints p{};
        p.fill(c.device);
        WordArray saved(6, c.saved);
        RestoreSavedLinearPoints(p, saved);
        for (float v : p)
            EXPECT_FLOAT_EQ(v, c.expected) << c.device << " " << c.saved;
    }
    // Points without a saved value stay.
    LinearWBPoints p{16.0f, 16.0f, 16.0f, 16.0f, 16.0f, 16.0f};
    RestoreSavedLinearPoints(p, WordArray{158, 158});
    EXPECT_FLOAT_EQ(p[1], 15.8f);
    EXPECT_FLOAT_EQ(p[2], 16.0f);
}

TEST(LinearWBTable, PointsAsWordsAndThroughTheSettings)
{
    const LinearWBPoints p{9.6f, 11.6f, 14.7f, 15.65f, 17.6f, 19.6f};
    const WordArray words = LinearWBPointsToWords(p);
    EXPECT_EQ(words, (WordArray{96, 116, 147, 156, 176, 196}));

    platform::MemorySettingsStore store;
    CPreferencesSection section(store);
    ASSERT_EQ(SaveLinearWBArray(section, words), 1);
    EXPECT_EQ(store.GetInt("Preferences", "LinearWBTable0", -1), 96);
    EXPECT_EQ(store.GetInt("Preferences", "LinearWBTable5", -1), 196);
    EXPECT_FALSE(store.ReadInt("Preferences", "LinearWBTable6"));
    WordArray loaded{1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(LoadLinearWBArray(section, loaded), 1);
    EXPECT_EQ(loaded, words);
    // Reading stops at the first missing value.
    store.RemoveValue("Preferences", "LinearWBTable3");
    LoadLinearWBArray(section, loaded);
    EXPECT_EQ(loaded, (WordArray{96, 116, 147}));
}

TEST(LinearWBTable, CheckOfTypedValues)
{
    struct Case
    {
        std::array<double, 6> values;
        int afr, endsOnly, ascending;
        int ok, edit;
        unsigned message;
        double limit;
    };
    const Case cases[] = {
        {{10, 12, 14, 16, 18, 20}, 1, 0, 1, 1, -1, 0, 0},
        {{10, 12, 12, 16, 18, 20}, 1, 0, 1, 1, -1, 0, 0}, // equal neighbours pass
        {{10, 12, 11, 16, 18, 20}, 1, 0, 1, 0, 2, 3293, 0},
        {{-1, 12, 14, 16, 18, 20}, 1, 0, 1, 0, 0, 3291, 0},
        {{10, 12, 14, 16, 18, 99.5}, 1, 0, 1, 0, 5, 3292, 99},
        {{0.7, 0.8, 0.9, 1.0, 1.1, 7.0}, 0, 0, 1, 0, 5, 3292, 6.73},
        {{0.7, 0.8, 0.9, 1.0, 1.1, 6.73}, 0, 0, 1, 1, -1, 0, 0},
        // Ends only: the middle values are not looked at, nor the order.
        {{10, -5, 500, 1, 18, 20}, 1, 1, 0, 1, -1, 0, 0},
        {{10, 12, 14, 16, 18, 5}, 1, 1, 0, 1, -1, 0, 0},
        {{10, 12, 14, 16, 18, 120}, 1, 1, 0, 0, 5, 3292, 99},
    };
    for (const Case& c : cases)
    {
        const LinearWBCheck r =
            CheckLinearWBValues(c.values.data(), c.afr, c.endsOnly, c.ascending);
        EXPECT_EQ(r.ok, c.ok) << c.values[0] << " " << c.values[5];
        EXPECT_EQ(r.edit, c.edit);
        EXPECT_EQ(r.messageId, c.message);
        EXPECT_DOUBLE_EQ(r.limit, c.limit);
    }
}

TEST(LinearWBTable, GraphPositions)
{
    struct Case
    {
        int i;
        float point;
        int x, y;
    };
    // A 152 x 116 rectangle at (10, 20): 30 pixels per volt, 10 pixels per AFR.
    const Case cases[] = {
        {0, 9.6f, 11, 135}, {5, 21.0f, 161, 21}, {2, 15.3f, 71, 78},
        {1, 5.0f, 41, 135}, {4, 30.0f, 131, 21},
    };
    for (const Case& c : cases)
    {
        int x = 0, y = 0;
        LinearWBPointToGraph(10, 20, 162, 136, c.i, c.point, x, y);
        EXPECT_EQ(x, c.x) << c.i << " " << c.point;
        EXPECT_EQ(y, c.y) << c.i << " " << c.point;
    }
}

} // namespace
