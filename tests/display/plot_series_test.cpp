/*
 * Feeds samples into a table and follows them to the integer points of a plotted curve. Samples
 * become rows, a channel subscription makes a cache of values, and a series on that cache scales
 * them to a height. Each subscription returns an index that the next step needs, so the order is
 * fixed. An owner is given by its address, here that of a local int.
 */
#include "display/DisplaySampleTable.h"
#include "display/PlotSeries.h"
#include "logdata/FileStructRenderDetail.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{

constexpr std::uint16_t kId = 3;

// A table with one channel whose rows hold the values, and a scale-1 cache of the unit code.
int MakeCache(CDisplaySampleTable& t, const std::vector<float>& rows, std::int32_t unitCode,
              const void* owner)
{
    // The rows must not be empty, because the last value is read with back(). It is sent once more
    // at a later time, yet the tests still count as many rows as there are values.
    std::vector<SingleValueRecord> batch;
    std::uint32_t time = 10;
    for (float v : rows)
        batch.push_back({12, time++, kId, v});
    batch.push_back({12, time, kId, rows.back()});
    t.FeedSamples(static_cast<std::uint32_t>(batch.size()), batch.data());
    CFileStruct_RenderDetailRecord d;
    d.SetConversionFlags(4);
    d.SetScaleFactor(1);
    d.SetUnitCode(unitCode);
    return t.SubscribeChannel(kId, &d, owner);
}

struct PointCase
{
    const char* name;
    std::int32_t unitCode;
    float min, max, height;
    std::vector<float> values;
    std::vector<std::int32_t> points;
};

// A point is (value - base) x height / (max - base), cut to an integer. The base is the minimum,
// but for pressure units not below full vacuum. In the first case -10 lies 9.785 psi above the
// base, and times 13.424 that is 131.35, so 131; likewise 398.64 becomes 398, not 399.
TEST(PlotSeries, PointsByUnitCode)
{
    // Converting a float beyond the int32 range is undefined in C++, so a product such as 1000 x
    // 1e8 has to be clamped before the cast.
    constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t bottom = std::numeric_limits<std::int32_t>::min();
    const std::vector<PointCase> cases = {
        // Base -14.695949; -10 inHg is -4.9109778 psi; k = 600 / 44.695949.
        {"psi below full vacuum", 6, -30, 30, 600, {-10, 0, 15}, {131, 197, 398}},
        {"inHg above full vacuum keeps its base", 8, -10, 20, 300, {-10, 10}, {50, 200}},
        // Base -1; -300 mmHg is -0.39996 bar; k = 100.
        {"bar below full vacuum", 7, -2, 3, 400, {-300, 2}, {60, 300}},
        {"mmHg keeps its base", 9, -0.5f, 1.5f, 200, {-300, 1}, {10, 150}},
        {"other units are not converted", 0, 0, 100, 200, {50, -10, 100}, {100, -20, 200}},
        {"empty range gives 0", 0, 5, 5, 200, {50, -10}, {0, 0}},
        {"points saturate", 0, 0, 1, 1e8f, {1000, -9999}, {top, bottom}},
    };
    for (const PointCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDisplaySampleTable t;
        int plot = 0;
        const int cache = MakeCache(t, c.values, c.unitCode, &plot);
        ASSERT_GE(cache, 0);
        const int series = t.SubscribePlotSeries(cache, c.min, c.max, c.height, &plot);
        ASSERT_GE(series, 0);
        std::int32_t n = 0;
        const auto count = static_cast<std::int32_t>(c.values.size());
        const std::int32_t* p = t.GetPlotSeriesPoints(series, &n, 0, count);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(n, count);
        EXPECT_EQ(std::vector<std::int32_t>(p, p + n), c.points);
        EXPECT_EQ(t.GetPlotSeries(series)->m_firstRow, 0);
        EXPECT_EQ(t.GetPlotSeries(series)->m_count, count);
    }
}

TEST(PlotSeries, RowWindow)
{
    struct Case
    {
        std::int32_t first, count;
        std::vector<std::int32_t> points; // empty: null
    };
    // Values 0..4 over 0..10 at height 100: point = 10 x value.
    const std::vector<Case> cases = {
        {0, 5, {0, 10, 20, 30, 40}},
        {1, 2, {10, 20}},
        {0, 10, {0, 10, 20, 30}}, // fewer values than asked: one less than available
        {3, 10, {30}},
        {4, 10, {}},
        {5, 1, {}},
        {-1, 1, {}},
    };
    CDisplaySampleTable t;
    int plot = 0;
    const int cache = MakeCache(t, {0, 1, 2, 3, 4}, 0, &plot);
    const int series = t.SubscribePlotSeries(cache, 0, 10, 100, &plot);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.first << "+" << c.count);
        // Starts at -1 so that the 0 of the null cases is known to be written by the call. From
        // row 4 one value is left, and one less is none, hence null.
        std::int32_t n = -1;
        const std::int32_t* p = t.GetPlotSeriesPoints(series, &n, c.first, c.count);
        if (c.points.empty())
        {
            EXPECT_EQ(p, nullptr);
            EXPECT_EQ(n, 0);
            continue;
        }
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::vector<std::int32_t>(p, p + n), c.points);
    }
    EXPECT_EQ(t.GetPlotSeriesPoints(series + 1, nullptr, 0, 1), nullptr);
    EXPECT_EQ(t.GetPlotSeriesPoints(-1, nullptr, 0, 1), nullptr);
}

// Equal cache, minimum, maximum and height share one series. An owner counts once however often it
// subscribes, so a single unsubscribe of p1 is enough and the slot is freed when p2 leaves.
TEST(PlotSeries, SharingAndUnsubscribing)
{
    CDisplaySampleTable t;
    int p1 = 0, p2 = 0, p3 = 0;
    const int cache = MakeCache(t, {1, 2, 3}, 0, &p1);
    EXPECT_EQ(t.SubscribePlotSeries(-1, 0, 10, 100, &p1), -1);

    const int a = t.SubscribePlotSeries(cache, 0, 10, 100, &p1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(t.SubscribePlotSeries(cache, 0, 10, 100, &p1), a);
    EXPECT_EQ(t.SubscribePlotSeries(cache, 0, 10, 100, &p2), a);
    EXPECT_EQ(t.GetPlotSeries(a)->SubscriberCount(), 2u);
    // Before points are first requested, a series holds a single 0.
    EXPECT_EQ(t.GetPlotSeries(a)->m_points, (std::vector<std::int32_t>{0}));
    const int b = t.SubscribePlotSeries(cache, 0, 10, 120, &p3);
    EXPECT_EQ(b, 1);

    // Each refused call has one wrong argument: the cache, the held index, the maximum or the
    // owner. None of them may drop a subscriber.
    EXPECT_EQ(t.UnsubscribePlotSeries(-1, 0, 10, 100, &p1, a), -1);
    EXPECT_EQ(t.UnsubscribePlotSeries(cache, 0, 10, 100, &p1, -1), -1);
    EXPECT_EQ(t.UnsubscribePlotSeries(cache, 0, 11, 100, &p1, a), -1);
    EXPECT_EQ(t.UnsubscribePlotSeries(cache, 0, 10, 100, &p3, a), -1);
    // Found by its values; the held index is only tested against -1.
    EXPECT_EQ(t.UnsubscribePlotSeries(cache, 0, 10, 100, &p1, 57), 1);
    EXPECT_EQ(t.UnsubscribePlotSeries(cache, 0, 10, 100, &p2, a), 1);
    EXPECT_EQ(t.GetPlotSeries(a), nullptr);
    // Series b still sits in slot 1, so the freed slot 0 stays as a gap; closing it would change
    // the index that b's owner holds.
    EXPECT_EQ(t.GetPlotSeriesSlots(), 2);
    // The freed slot is reused.
    EXPECT_EQ(t.SubscribePlotSeries(cache, 1, 10, 100, &p1), a);
    EXPECT_EQ(t.UnsubscribePlotSeries(cache, 1, 10, 100, &p1, a), 1);
    EXPECT_EQ(t.UnsubscribePlotSeries(cache, 0, 10, 120, &p3, b), 1);
    EXPECT_EQ(t.GetPlotSeriesSlots(), 0);
}

// After the removal the old cache index has to be dead: it gives no values, and unsubscribing it
// fails.
TEST(PlotSeries, RemoveAllFreesCachesAndSeries)
{
    CDisplaySampleTable t;
    int plot = 0;
    const int cache = MakeCache(t, {1, 2, 3}, 0, &plot);
    t.SubscribePlotSeries(cache, 0, 10, 100, &plot);
    ASSERT_NE(t.GetCurveTable(5), nullptr);
    EXPECT_EQ(t.RemoveAll(), 1);
    EXPECT_EQ(t.GetChannelCacheSlots(), 0);
    EXPECT_EQ(t.GetPlotSeriesSlots(), 0);
    EXPECT_EQ(t.GetChannelValues(cache, nullptr), nullptr);
    EXPECT_EQ(t.UnsubscribeChannel(&plot, cache), -1);
}

} // namespace
