/*
 * Feeds samples into a CDisplaySampleTable, subscribes to channels and compares the converted
 * values with worked results. A cache belongs to a parameter ID plus a set of conversion settings;
 * subscribers with equal settings share it, and its slot is freed when the last one leaves. A
 * parameter must have been fed before it can be subscribed, and a row counts once a later sample
 * has closed it. Values are smoothed, converted by the selected mode, then changed by a unit
 * option. The last test checks that feeding in small blocks gives the same values as converting
 * everything at once.
 */
#include "display/ChannelCache.h"
#include "display/DisplaySampleTable.h"
#include "logdata/FileStructRenderDetail.h"
#include "logdata/SensorCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace
{

constexpr std::uint16_t kId = 21;

// The defaults give an identity conversion: scale mode with factor 1, no smoothing and no unit
// option. A test therefore names just the fields it is about. Designated initializers must follow
// the order of the members here, so moving a member breaks the cases below.
struct Settings
{
    // Bits 1, 2, 4 and 0x800000 select auto span, ReMap, scale factor and sensor curve. Bits 0x8
    // to 0x1000 select a unit option applied after that.
    std::int32_t flags = 4;
    float scale = 1.0f;
    std::int32_t smoothing = 0;
    // Signed and eight bits wide, so curve number 255 is written as -1 in the cases.
    std::int8_t curve = 0;
    std::int32_t unitCode = 0;
    float rangeMin = 0.0f, rangeMax = 100.0f;
    float inMin = 0.0f, outMin = 0.0f, inMax = 0.0f, outMax = 0.0f;
};

std::unique_ptr<CFileStruct_RenderDetailRecord> Detail(const Settings& s)
{
    auto d = std::make_unique<CFileStruct_RenderDetailRecord>();
    d->SetConversionFlags(s.flags);
    d->SetScaleFactor(s.scale);
    d->SetSmoothingCount(s.smoothing);
    d->SetCurveNumber(s.curve);
    d->SetUnitCode(s.unitCode);
    d->Range()->SetMin(s.rangeMin);
    d->Range()->SetMax(s.rangeMax);
    d->ReMap()->SetInputMin(s.inMin);
    d->ReMap()->SetOutputMin(s.outMin);
    d->ReMap()->SetInputMax(s.inMax);
    d->ReMap()->SetOutputMax(s.outMax);
    return d;
}

// One channel: every sample closes the previous row, so the rows hold all values but the last.
void FeedRows(CDisplaySampleTable& t, const std::vector<float>& rows, std::uint32_t time = 100)
{
    // A second sample of the same ID cannot go into the row that is still open, so it closes that
    // row. Feeding 1, 2, 3 therefore sends 1, 2, 3, 3: three finished rows, and an open one
    // holding the last 3.
    std::vector<SingleValueRecord> batch;
    for (float v : rows)
        batch.push_back({12, time++, kId, v});
    batch.push_back({12, time, kId, rows.empty() ? 0.0f : rows.back()}); // the open row
    t.FeedSamples(static_cast<std::uint32_t>(batch.size()), batch.data());
}

// An invalid or freed cache gives an empty vector, so callers can compare without checking for
// null first.
std::vector<float> Values(const CDisplaySampleTable& t, int cache)
{
    std::uint32_t n = 0;
    const float* p = t.GetChannelValues(cache, &n);
    return p ? std::vector<float>(p, p + n) : std::vector<float>{};
}

// The tolerance grows with the expected value: 0.001 up to a magnitude of 1, about 100 at 99999. A
// fixed one would be too tight for large floats or too loose for small ones.
void ExpectNear(const std::vector<float>& got, const std::vector<float>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-3f * std::max(1.0f, std::fabs(want[i]))) << "row " << i;
}

struct ConversionCase
{
    const char* name;
    Settings settings;
    std::vector<float> raw;
    std::vector<float> want;
};

TEST(ChannelCache, ConversionModesAgainstWorkedValues)
{
    const float big = 3.0e38f;
    // ReMap is a straight line through two points and goes on outside them: 1..3 to 10..30 has
    // slope 10, so 4 gives 40. Auto span puts 5 on either side of 40..60 at first, so 40 becomes
    // (40 - 35) / 30 of the range 0..100, about 16.7. Scaling 3e38 by 10 overflows to infinity and
    // is shown as 0, while large finite results stop at 99999 and -9999.
    const std::vector<ConversionCase> cases = {
        {"scale factor", {.flags = 4, .scale = 2.5f}, {1, -2, 4}, {2.5f, -5, 10}},
        {"scale factor 0 shows unscaled", {.flags = 4, .scale = 0}, {1, -2, 4}, {1, -2, 4}},
        {"no mode bit counts as scale", {.flags = 0, .scale = 3}, {1, 2}, {3, 6}},
        {"ReMap 0..10 to 5..15 adds 5",
         {.flags = 2, .inMin = 0, .outMin = 5, .inMax = 10, .outMax = 15},
         {0, 3, 10},
         {5, 8, 15}},
        {"ReMap 1..3 to 10..30",
         {.flags = 2, .inMin = 1, .outMin = 10, .inMax = 3, .outMax = 30},
         {1, 2, 4},
         {10, 20, 40}},
        {"ReMap with equal input ends leaves values",
         {.flags = 2, .inMin = 4, .outMin = 0, .inMax = 4, .outMax = 100},
         {1, 7},
         {1, 7}},
        {"auto span 40..60 over range 0..100",
         {.flags = 1, .rangeMin = 0, .rangeMax = 100},
         {40, 50, 60},
         {100.0f * 5 / 30, 50, 100.0f * 25 / 30}},
        {"highest mode bit wins",
         {.flags = 2 | 1, .inMin = 0, .outMin = 1, .inMax = 1, .outMax = 3},
         {1, 2},
         {3, 5}},
        {"above 99999 clamps", {.flags = 4, .scale = 1000}, {200, -20}, {99999, -9999}},
        {"non-finite result becomes 0", {.flags = 4, .scale = 10}, {big, 1}, {0, 10}},
        {"smoothing 4", {.flags = 4, .smoothing = 4}, {1, 2, 3, 4, 5}, {1, 1.5f, 2, 2.5f, 3.5f}},
        {"smoothing above 11 counts as 11",
         {.flags = 4, .smoothing = 50},
         {12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {12, 6, 4, 3, 2.4f, 2, 12.0f / 7, 1.5f, 12.0f / 9, 1.2f, 12.0f / 11, 0, 0}},
        {"smoothing then scale", {.flags = 4, .scale = 2, .smoothing = 2}, {2, 4, 8}, {4, 6, 12}},
        {"scale then unit option F", {.flags = 4 | 0x8, .scale = 2}, {5, -10}, {50, -4}},
        {"curve number below 4 leaves values",
         {.flags = 0x800000, .curve = 3},
         {1.5f, 4},
         {1.5f, 4}},
        {"curve without built-in table leaves values",
         {.flags = 0x800000, .curve = 30},
         {1.5f, 4},
         {1.5f, 4}},
        {"curve number 255 leaves values", {.flags = 0x800000, .curve = -1}, {1.5f, 4}, {1.5f, 4}},
    };
    for (const ConversionCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDisplaySampleTable t;
        FeedRows(t, c.raw);
        auto d = Detail(c.settings);
        int owner = 0;
        const int cache = t.SubscribeChannel(kId, d.get(), &owner);
        ASSERT_GE(cache, 0);
        // Smoothing averages the current row with those before it, as many as exist: with 4, row 3
        // is (1+2+3+4)/4 = 2.5 and row 4 is (2+3+4+5)/4 = 3.5. The order of steps shows in "scale
        // then unit option F": 5 x 2 = 10, then 50; the other way round it would be 82.
        ExpectNear(Values(t, cache), c.want);
        // Raw access must return what was fed, untouched by smoothing, mode or unit option.
        for (std::uint32_t r = 0; r < c.raw.size(); ++r)
        {
            float raw = -1;
            ASSERT_EQ(t.GetRawValueAt(cache, r, &raw), 1);
            EXPECT_EQ(raw, std::isfinite(c.raw[r]) ? c.raw[r] : 0.0f);
        }
    }
}

TEST(ChannelCache, SensorCurveLooksUpTheTableAndStaysInside)
{
    constexpr int kCurve = 5;
    std::vector<float> table;
    CSensorCurve curve;
    ASSERT_EQ(curve.BuildTable(kCurve, &table).size(), 1024u);
    // 2.5 V gives 511.5 and takes entry 511; 4.999 V gives 1022.8 and takes 1022, so truncation
    // and rounding can be told apart. 1e30 V needs the limit before the conversion to an integer,
    // because a float outside the integer's range has no defined result there.
    const std::vector<float> volts = {0.0f, 2.5f, 1.0f, 5.0f, 4.999f, -1.0f, 7.5f, 1e30f};
    // Entry trunc(v x 1023 / 5); voltages outside 0 to 5 V take the first or last entry.
    const std::vector<std::size_t> entries = {0, 511, 204, 1023, 1022, 0, 1023, 1023};
    CDisplaySampleTable t;
    FeedRows(t, volts);
    auto d = Detail({.flags = 0x800000, .curve = kCurve});
    int owner = 0;
    const int cache = t.SubscribeChannel(kId, d.get(), &owner);
    ASSERT_GE(cache, 0);
    const std::vector<float> got = Values(t, cache);
    ASSERT_EQ(got.size(), volts.size());
    // Exact equality is right here: both sides read the same table entry and apply the same clamp,
    // with no further arithmetic.
    for (std::size_t i = 0; i < volts.size(); ++i)
        EXPECT_EQ(got[i], ClampConvertedValue(table[entries[i]])) << volts[i] << " V";
    ASSERT_NE(t.GetCurveTable(kCurve), nullptr);
    EXPECT_EQ(t.GetCurveTable(kCurve)[511], table[511]);
    EXPECT_EQ(t.GetCurveTable(255), nullptr);
    EXPECT_EQ(t.GetCurveTable(3), nullptr);
    EXPECT_EQ(t.GetCurveTable(-4), nullptr);
}

struct UnitCase
{
    std::uint32_t option;
    float in, out;
};

TEST(ChannelCache, UnitOptions)
{
    // Some options treat the signs differently, hence the pairs. With 0x20 a positive value is
    // multiplied by 0.069 and a negative one by 25.4; 0x80 to 0x400 change negative values and
    // leave the positive ones here as they are.
    const std::vector<UnitCase> cases = {
        {0, -7, -7},          {0x8, 10, 50},
        {0x8, -10, 14},       {0x10, 50, 10},
        {0x10, -4, -20},      {0x20, 10, 0.69f},
        {0x20, -10, -254},    {0x40, 10, 145.03774f},
        {0x40, -25.4f, -1},   {0x80, -10, -4.9109778f},
        {0x80, 10, 10},       {0x100, -750.0617f, -1},
        {0x100, 2, 2},        {0x200, -10, -20.36254f},
        {0x200, 3, 3},        {0x400, -1, -750.0617f},
        {0x400, 3, 3},        {0x800, 1, 14.7f},
        {0x800, -1, -14.7f},  {0x1000, 14.7f, 1},
        {0x1000, -29.4f, -2},
    };
    for (const UnitCase& c : cases)
    {
        SCOPED_TRACE(c.option);
        EXPECT_NEAR(ConvertUnitValue(c.in, c.option), c.out,
                    1e-4f * std::max(1.0f, std::fabs(c.out)));
        // Through a cache: the unit option is the highest set bit among 0x8 to 0x1000.
        CDisplaySampleTable t;
        FeedRows(t, {c.in});
        // Sets 0x8 as well whenever the tested option is a higher bit, and it must then have no
        // effect: 50 with 0x10 and 0x8 gives 10, not 122. The options 0 and 0x8 are tested without
        // an extra bit.
        const std::int32_t lower = c.option > 0x8 ? 0x8 : 0;
        auto d = Detail({.flags = static_cast<std::int32_t>(4 | c.option | lower)});
        int owner = 0;
        const int cache = t.SubscribeChannel(kId, d.get(), &owner);
        float v = 0;
        ASSERT_EQ(t.GetChannelValueAt(cache, &v, 0), 1);
        EXPECT_NEAR(v, c.out, 1e-4f * std::max(1.0f, std::fabs(c.out)));
    }
}

TEST(ChannelCache, WidenNarrowRange)
{
    struct Case
    {
        float min, max, wantMin, wantMax;
    };
    // A width of 0.05 is too narrow, so each end moves outward by 0.1; a width of 0.1 is left
    // alone. A reversed range stays reversed, and equal ends are treated like one: 2..2 becomes
    // 2.1..1.9, with min above max.
    for (const Case& c : std::vector<Case>{{0, 100, 0, 100},
                                           {1, 1.05f, 0.9f, 1.15f},
                                           {2, 2, 2.1f, 1.9f},
                                           {1.05f, 1, 1.15f, 0.9f},
                                           {0, 0.1f, 0, 0.1f}})
    {
        ChannelRange r;
        r.min = c.min;
        r.max = c.max;
        WidenNarrowRange(r);
        EXPECT_NEAR(r.min, c.wantMin, 1e-6f);
        EXPECT_NEAR(r.max, c.wantMax, 1e-6f);
    }
}

TEST(ChannelCache, AutoSpanReconvertsWhenTheSpanGrows)
{
    CDisplaySampleTable t;
    auto d = Detail({.flags = 1, .rangeMin = 0, .rangeMax = 100});
    FeedRows(t, {40, 50, 60}, 100);
    int owner = 0;
    const int cache = t.SubscribeChannel(kId, d.get(), &owner);
    ExpectNear(Values(t, cache), {100.0f * 5 / 30, 50, 100.0f * 25 / 30});
    // Once 80 arrives, hi is 80 and every row is converted again over 35..80.
    const std::vector<SingleValueRecord> more = {{12, 200, kId, 80}, {12, 201, kId, 50}};
    // The 80 closes the open row that holds 60, and the 50 closes the row of 80. That makes five
    // rows, 40, 50, 60, 60 and 80, and the final 50 is still waiting.
    t.FeedSamples(2, more.data());
    // Range 0..100 divided by the new span of 45. The first row, 40, drops from about 16.7 to 11.1
    // although its raw value has not changed, so converting just the new rows would leave old ones
    // on the wrong scale.
    const float k = 100.0f / 45.0f;
    ExpectNear(Values(t, cache), {5 * k, 15 * k, 25 * k, 25 * k, 45 * k});
    // The lower end keeps its first margin of 5, while the upper end moves to the new maximum
    // without another margin.
    EXPECT_EQ(t.GetChannelCache(cache)->m_currentRange.min, 35.0f);
    EXPECT_EQ(t.GetChannelCache(cache)->m_currentRange.max, 80.0f);
}

TEST(ChannelCache, SharingBySettings)
{
    struct Case
    {
        const char* name;
        Settings a, b;
        bool shared;
    };
    // Uses ReMap mode. Scale, curve and the other fields that do not belong to that mode must
    // still prevent sharing when they differ.
    const Settings base{
        .flags = 2, .smoothing = 2, .inMin = 0, .outMin = 0, .inMax = 10, .outMax = 100};
    // Returns a copy of base with one change, so a failing case points at the single field that
    // was not compared.
    auto with = [&](auto change)
    {
        Settings s = base;
        change(s);
        return s;
    };
    const std::vector<Case> cases = {
        {"equal settings", base, base, true},
        {"smoothing differs", base, with([](Settings& s) { s.smoothing = 3; }), false},
        {"ReMap output minimum differs", base, with([](Settings& s) { s.outMin = 1; }), false},
        {"ReMap input maximum differs", base, with([](Settings& s) { s.inMax = 11; }), false},
        {"flags differ", base, with([](Settings& s) { s.flags = 2 | 0x8; }), false},
        {"scale differs", base, with([](Settings& s) { s.scale = 2; }), false},
        {"curve differs", base, with([](Settings& s) { s.curve = 5; }), false},
        {"range differs", base, with([](Settings& s) { s.rangeMax = 50; }), false},
        {"unit code differs", base, with([](Settings& s) { s.unitCode = 6; }), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDisplaySampleTable t;
        FeedRows(t, {1, 2, 3});
        // Two separate records even for equal settings, which shows that sharing goes by content
        // and not by the record's address.
        auto da = Detail(c.a);
        auto db = Detail(c.b);
        int first = 0, second = 0;
        const int ia = t.SubscribeChannel(kId, da.get(), &first);
        const int ib = t.SubscribeChannel(kId, db.get(), &second);
        ASSERT_GE(ia, 0);
        ASSERT_GE(ib, 0);
        EXPECT_EQ(ia == ib, c.shared);
        EXPECT_EQ(t.GetChannelCache(ia)->SubscriberCount(), c.shared ? 2u : 1u);
    }
}

TEST(ChannelCache, OtherParameterGetsItsOwnCache)
{
    CDisplaySampleTable t;
    // Each repeated sample of the first ID closes a row: (1, 5), then (2, 6). The last 3 stays in
    // the open row, so both channels have two values.
    const std::vector<SingleValueRecord> batch = {
        {12, 1, kId, 1}, {12, 2, 22, 5}, {12, 3, kId, 2}, {12, 4, 22, 6}, {12, 5, kId, 3}};
    t.FeedSamples(5, batch.data());
    auto d = Detail({});
    int owner = 0;
    const int a = t.SubscribeChannel(kId, d.get(), &owner);
    const int b = t.SubscribeChannel(22, d.get(), &owner);
    EXPECT_NE(a, b);
    EXPECT_EQ(Values(t, a), (std::vector<float>{1, 2}));
    EXPECT_EQ(Values(t, b), (std::vector<float>{5, 6}));
}

TEST(ChannelCache, SubscribeAndUnsubscribe)
{
    CDisplaySampleTable t;
    auto d = Detail({});
    auto d2 = Detail({.smoothing = 3});
    // Just the addresses matter: a subscriber is identified by its pointer, and the numbers stored
    // here are not used.
    int s1 = 0, s2 = 0, s3 = 0;
    EXPECT_EQ(t.SubscribeChannel(kId, d.get(), &s1), -1); // no column yet
    FeedRows(t, {1, 2});
    EXPECT_EQ(t.SubscribeChannel(kId, nullptr, &s1), -1);

    const int a = t.SubscribeChannel(kId, d.get(), &s1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(t.SubscribeChannel(kId, d.get(), &s1), a); // added once
    // A second subscriber with the same settings joins the existing cache, while repeating the
    // first one above did not raise the count.
    EXPECT_EQ(t.SubscribeChannel(kId, d.get(), &s2), a);
    EXPECT_EQ(t.GetChannelCache(a)->SubscriberCount(), 2u);
    const int b = t.SubscribeChannel(kId, d2.get(), &s3);
    EXPECT_EQ(b, 1);

    EXPECT_EQ(t.UnsubscribeChannel(&s3, a), -1); // not in that cache
    EXPECT_EQ(t.UnsubscribeChannel(&s1, 7), -1);
    EXPECT_EQ(t.UnsubscribeChannel(&s1, -1), -1);
    EXPECT_EQ(t.UnsubscribeChannel(&s1, a), 1);
    EXPECT_EQ(t.UnsubscribeChannel(&s1, a), -1);
    EXPECT_EQ(t.UnsubscribeChannel(&s2, a), 1); // last one: the slot is freed
    EXPECT_EQ(t.GetChannelCache(a), nullptr);
    EXPECT_EQ(t.GetChannelValues(a, nullptr), nullptr);
    // Slot 0 is empty but still counted, because the cache in slot 1 must keep the index its
    // subscriber holds.
    EXPECT_EQ(t.GetChannelCacheSlots(), 2);
    EXPECT_EQ(t.UnsubscribeChannel(&s2, a), -1); // empty slot

    // A freed slot is reused; the live cache keeps its index.
    EXPECT_EQ(t.SubscribeChannel(kId, d.get(), &s1), a);
    EXPECT_EQ(t.GetChannelCache(b)->SubscriberCount(), 1u);
    EXPECT_EQ(t.UnsubscribeChannel(&s1, a), 1);
    EXPECT_EQ(t.UnsubscribeChannel(&s3, b), 1);
    // Every slot empty: the array is emptied, the next cache gets index 0.
    EXPECT_EQ(t.GetChannelCacheSlots(), 0);
    EXPECT_EQ(t.SubscribeChannel(kId, d2.get(), &s2), 0);
}

TEST(ChannelCache, UnsubscribeAllLeavesEveryCacheAndSeries)
{
    CDisplaySampleTable t;
    FeedRows(t, {1, 2, 3});
    auto d = Detail({});
    auto d2 = Detail({.scale = 4});
    int control = 0, other = 0;
    const int a = t.SubscribeChannel(kId, d.get(), &control);
    const int b = t.SubscribeChannel(kId, d2.get(), &control);
    // This second subscriber keeps cache b alive when control leaves; cache a has no one else and
    // is freed.
    t.SubscribeChannel(kId, d2.get(), &other);
    t.SubscribePlotSeries(a, 0, 10, 100, &control);
    t.SubscribePlotSeries(b, 0, 10, 100, &control);
    // Four removals: two channel caches and two plot series.
    EXPECT_EQ(t.UnsubscribeAll(&control), 4);
    EXPECT_EQ(t.GetChannelCache(a), nullptr);
    ASSERT_NE(t.GetChannelCache(b), nullptr);
    EXPECT_FALSE(t.GetChannelCache(b)->HasSubscriber(&control));
    EXPECT_EQ(t.GetPlotSeriesSlots(), 0);
    // The remaining cache is still refreshed by feeding; the freed one is not.
    const std::vector<SingleValueRecord> more = {{12, 500, kId, 9}};
    t.FeedSamples(1, more.data());
    // The new sample closes the open row, which held 3, so the added value is 3 x 4 = 12. The 9
    // itself is in the open row and does not show yet.
    EXPECT_EQ(Values(t, b), (std::vector<float>{4, 8, 12, 12}));
    EXPECT_EQ(t.UnsubscribeAll(&control), 0);
}

TEST(ChannelCache, ValueAccessors)
{
    CDisplaySampleTable t;
    FeedRows(t, {3, 4});
    auto d = Detail({.scale = 10});
    int owner = 0;
    const int c = t.SubscribeChannel(kId, d.get(), &owner);
    float v = 0;
    // The row comes last here but second in GetRawValueAt. Both return 1 on success and 0 for a
    // bad cache, a bad row or a null target.
    EXPECT_EQ(t.GetChannelValueAt(c, &v, 1), 1);
    EXPECT_EQ(v, 40.0f);
    EXPECT_EQ(t.GetChannelValueAt(c, &v, 2), 0);
    EXPECT_EQ(t.GetChannelValueAt(c, nullptr, 0), 0);
    EXPECT_EQ(t.GetChannelValueAt(c + 1, &v, 0), 0);
    EXPECT_EQ(t.GetRawValueAt(c, 1, &v), 1);
    EXPECT_EQ(v, 4.0f);
    EXPECT_EQ(t.GetRawValueAt(c, 2, &v), 0); // the open row is not a row yet
    EXPECT_EQ(t.GetRawValueAt(c, 0, nullptr), 0);
    EXPECT_EQ(t.GetRawValueAt(-1, 0, &v), 0);
    // Starts at 99 so that the check shows the count being set to 0 on failure, not merely left
    // alone.
    std::uint32_t n = 99;
    EXPECT_EQ(t.GetChannelValues(5, &n), nullptr);
    EXPECT_EQ(n, 0u);
}

TEST(ChannelCache, SubscribedBeforeAnyRowHoldsOneZero)
{
    CDisplaySampleTable t;
    // One sample is enough to create the column, so subscribing works, but no row is closed yet.
    const std::vector<SingleValueRecord> first = {{12, 1, kId, 7}};
    t.FeedSamples(1, first.data());
    ASSERT_EQ(t.GetRowCount(), 0u);
    auto d = Detail({.scale = 2});
    int owner = 0;
    const int c = t.SubscribeChannel(kId, d.get(), &owner);
    ASSERT_GE(c, 0);
    EXPECT_EQ(Values(t, c), (std::vector<float>{0}));
    const std::vector<SingleValueRecord> next = {{12, 2, kId, 8}, {12, 3, kId, 9}};
    // The 8 closes the row with 7 and the 9 closes the row with 8. The placeholder zero must be
    // replaced by the first real value: two values are expected, not three.
    t.FeedSamples(2, next.data());
    EXPECT_EQ(Values(t, c), (std::vector<float>{14, 16}));
}

// Feeds the same samples into one table tick by tick with the caches subscribed from the start
// and into another at once with the caches made afterwards; the converted values must agree.
TEST(ChannelCache, IncrementalRefreshEqualsFullRefresh)
{
    // A fixed seed makes the run repeatable, so a failing sample sequence comes up again with the
    // same library.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> value(-20.0f, 120.0f);
    std::vector<SingleValueRecord> samples;
    std::uint32_t time = 1;
    const std::uint16_t ids[3] = {kId, 22, 23};
    for (int i = 0; i < 3000; ++i)
    {
        // The first three samples cover each ID once. The live table subscribes after ten samples,
        // and without a column for an ID that subscription would return -1.
        const std::uint16_t id = i < 3 ? ids[i] : ids[rng() % 3];
        // Gives about -0.83 to 5, so the voltage below the curve's range is exercised too.
        const float v = id == 23 ? value(rng) / 24.0f : value(rng); // id 23 carries volts
        samples.push_back({12, time, id, v});
        time += 1 + rng() % 5;
    }
    // Combines modes, smoothing lengths and unit options. The auto span entries are the demanding
    // ones: rows converted early must be redone when the span grows, or the live values would stay
    // on an older scale.
    const std::vector<std::pair<std::uint16_t, Settings>> settings = {
        {kId, {.flags = 4, .scale = 1.5f}},
        {kId, {.flags = 4 | 0x40, .smoothing = 5}},
        {22,
         {.flags = 2 | 0x800, .smoothing = 11, .inMin = 0, .outMin = 3, .inMax = 5, .outMax = 9}},
        {22, {.flags = 1, .smoothing = 3, .rangeMin = -5, .rangeMax = 5}},
        {kId, {.flags = 1, .rangeMin = 0, .rangeMax = 100}},
        {23, {.flags = 0x800000, .smoothing = 2, .curve = 7}},
        {23, {.flags = 0x800000 | 0x10, .curve = 12}},
    };
    std::vector<std::unique_ptr<CFileStruct_RenderDetailRecord>> details;
    for (const auto& s : settings)
        details.push_back(Detail(s.second));

    CDisplaySampleTable live;
    live.FeedSamples(10, samples.data());
    std::vector<int> liveCaches;
    int owner = 0;
    for (std::size_t i = 0; i < settings.size(); ++i)
        liveCaches.push_back(live.SubscribeChannel(settings[i].first, details[i].get(), &owner));
    std::size_t at = 10;
    while (at < samples.size())
    {
        // Blocks of 1 to 17 samples, cut to what is left, so one feed may close no row, one row or
        // several.
        const std::size_t n = std::min<std::size_t>(1 + rng() % 17, samples.size() - at);
        live.FeedSamples(static_cast<std::uint32_t>(n), samples.data() + at);
        at += n;
    }

    CDisplaySampleTable whole;
    whole.FeedSamples(static_cast<std::uint32_t>(samples.size()), samples.data());
    // Both tables must have cut the samples into the same rows, or comparing values would say
    // nothing about conversion.
    ASSERT_EQ(live.GetRowCount(), whole.GetRowCount());
    ASSERT_GT(whole.GetRowCount(), 1000u);
    for (std::size_t i = 0; i < settings.size(); ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_GE(liveCaches[i], 0);
        const int full = whole.SubscribeChannel(settings[i].first, details[i].get(), &owner);
        // Compared exactly, not with ExpectNear. Refreshing step by step must give the same floats
        // as one pass, so summing in a different order in one of the two paths could already fail
        // here.
        EXPECT_EQ(Values(live, liveCaches[i]), Values(whole, full));
        EXPECT_EQ(Values(whole, full).size(), whole.GetRowCount());
    }
}

} // namespace
