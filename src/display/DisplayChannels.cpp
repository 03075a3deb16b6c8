// The display sample table's channel caches, plot series, conversion pipeline and curve tables.
#include <algorithm>
#include <cmath>

#include "display/DisplaySampleTable.h"
#include "logdata/Catalogue.h"
#include "logdata/FileStructRenderDetail.h"
#include "logdata/SensorCurve.h"

namespace
{

// Auto span never narrows the raw span below 35 to 65.
constexpr float kAutoSpanLow = 35.0f;
constexpr float kAutoSpanHigh = 65.0f;

// Slot positions are the indexes handed to subscribers, so a freed slot is filled again instead of
// being erased, which would shift the slots after it. A result of -1 tells the caller to append.
template <class Slots>
int FirstEmptySlot(const Slots& slots)
{
    for (std::size_t i = 0; i < slots.size(); ++i)
    {
        if (!slots[i])
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

// ---- channel caches ----

const CChannelCache* CDisplaySampleTable::GetChannelCache(int cacheIndex) const
{
    // An index out of range and a slot that has been emptied both give null, so callers need only
    // one test.
    return cacheIndex >= 0 && cacheIndex < GetChannelCacheSlots()
               ? m_caches[static_cast<std::size_t>(cacheIndex)].get()
               : nullptr;
}

CChannelCache* CDisplaySampleTable::GetChannelCache(int cacheIndex)
{
    return cacheIndex >= 0 && cacheIndex < GetChannelCacheSlots()
               ? m_caches[static_cast<std::size_t>(cacheIndex)].get()
               : nullptr;
}

int CDisplaySampleTable::SubscribeChannel(std::uint16_t parameterId,
                                          const CFileStruct_RenderDetailRecord* record,
                                          const void* subscriber)
{
    // The channel must already have a column. An id that has not been fed yet gets -1 and has to
    // be subscribed again after its first sample.
    if (!record || FindColumn(parameterId) < 0)
        return -1;
    CChannelCache* made = nullptr;
    // Gives either the slot of a cache that already fits, or a negative number with a new cache in
    // made, which this method then owns.
    const int found = CChannelCache::CreateOrFind(parameterId, *this, record, &made);
    if (found >= 0)
    {
        m_caches[static_cast<std::size_t>(found)]->AddSubscriber(subscriber);
        return found;
    }
    std::unique_ptr<CChannelCache> cache(made);
    if (!cache)
        return -1;
    cache->AddSubscriber(subscriber);
    // Kept because the move below empties the unique_ptr, while the cache object itself stays at
    // the same address.
    CChannelCache* raw = cache.get();
    int index = FirstEmptySlot(m_caches);
    if (index >= 0)
        m_caches[static_cast<std::size_t>(index)] = std::move(cache);
    else
    {
        index = GetChannelCacheSlots();
        m_caches.push_back(std::move(cache));
    }
    // Converts all closed rows from row 0 at once, so a new subscriber doesn't have to wait for
    // the next row to close.
    RefreshChannelCache(raw, 0);
    return index;
}

int CDisplaySampleTable::UnsubscribeChannel(const void* subscriber, int cacheIndex)
{
    CChannelCache* cache = GetChannelCache(cacheIndex);
    if (!cache || !cache->RemoveSubscriber(subscriber))
        return -1;
    if (cache->SubscriberCount() == 0)
    {
        // The slot stays behind as a hole, so the indexes held by subscribers of other caches
        // remain valid.
        m_caches[static_cast<std::size_t>(cacheIndex)].reset();
        CompactChannelCaches();
    }
    return 1;
}

void CDisplaySampleTable::CompactChannelCaches()
{
    // The list is cleared only when no cache is left at all. Trimming holes earlier would be
    // limited to the end of the list, since a used slot must keep its position.
    if (std::all_of(m_caches.begin(), m_caches.end(), [](const auto& c) { return !c; }))
        m_caches.clear();
}

int CDisplaySampleTable::RefreshChannelCaches(std::uint32_t firstRow)
{
    for (auto& cache : m_caches)
    {
        // Each cache gets the same first row; RefreshChannelCache moves it back for a cache that
        // holds fewer values. Emptied slots are skipped.
        if (cache)
            RefreshChannelCache(cache.get(), firstRow);
    }
    return 1;
}

// Builds a table on first use and keeps it, so the returned pointer stays good until RemoveAll
// drops the tables.
const float* CDisplaySampleTable::GetCurveTable(int curveNumber)
{
    if (curveNumber < kFirstTableCurve || curveNumber >= kCurveTableCount)
        return nullptr;
    std::unique_ptr<std::vector<float>>& slot =
        m_curveTables[static_cast<std::size_t>(curveNumber)];
    if (!slot)
    {
        std::vector<float> floats;
        CSensorCurve curve;
        curve.BuildTable(curveNumber, &floats);
        // ApplyLinearOrCurve indexes up to kCurveTableSize - 1 without a further check, so a table
        // of another size must not be stored. A failed build leaves the slot empty and the next
        // call tries again.
        if (floats.size() != static_cast<std::size_t>(kCurveTableSize))
            return nullptr;
        slot = std::make_unique<std::vector<float>>(std::move(floats));
    }
    return slot->data();
}

void CDisplaySampleTable::ApplyLinearOrCurve(float* values, std::size_t count, float outputOffset,
                                             float inputOffset, float scale,
                                             std::uint8_t curveNumber)
{
    if (curveNumber < kFirstTableCurve)
    {
        // These are the neutral constants, for which the formula below would give back the same
        // values.
        if (outputOffset == 0.0f && inputOffset == 0.0f && scale == 1.0f)
            return;
        for (std::size_t i = 0; i < count; ++i)
            values[i] = outputOffset + scale * (values[i] - inputOffset);
        return;
    }
    // Without a table the values are left as they came in.
    const float* table = GetCurveTable(curveNumber);
    if (!table)
        return;
    constexpr float last = static_cast<float>(kCurveTableSize - 1);
    for (std::size_t i = 0; i < count; ++i)
    {
        // Voltages outside 0 to 5 V take the first or last entry.
        const float x = values[i] * last / 5.0f;
        // Truncation takes the entry at or below the voltage, with no interpolation: 2.5 V lands
        // in the middle of the table. The finite test has to come before the cast to an index,
        // because converting NaN or infinity to an integer is undefined.
        const float at = std::isfinite(x) ? std::clamp(std::trunc(x), 0.0f, last) : 0.0f;
        values[i] = table[static_cast<std::size_t>(at)];
    }
}

// Brings one cache up to date in a fixed order: smooth or copy the raw values, map them linearly
// or through a curve, convert the unit, then clamp. Returns 0 when the channel has no column or no
// closed row, and 1 when the cache is up to date, including when there was nothing to add.
int CDisplaySampleTable::RefreshChannelCache(CChannelCache* cache, std::uint32_t firstRow)
{
    if (!cache)
        return 0;
    const int column = FindColumn(cache->m_parameterId);
    if (column < 0 || m_rowCount == 0)
        return 0;
    const std::vector<float>& raw = m_columns[static_cast<std::size_t>(column)];
    if (raw.empty())
        return 0;
    // A column can already hold the value of the row still open, one more than m_rowCount. Taking
    // the smaller number keeps that value out of the cache.
    const std::size_t rows = std::min<std::size_t>(m_rowCount, raw.size());
    // Never starts beyond the values already cached. With 100 cached values and a first row of 150
    // the work begins at 100, so no gap is left.
    std::size_t f = std::min<std::size_t>(firstRow, cache->m_values.size());
    if (f >= rows)
        return 1;

    std::uint32_t mode = 0;
    std::uint32_t option = 0;
    DecodeConversionFlags(static_cast<std::uint32_t>(cache->m_conversionFlags), mode, option);
    // Auto span is left out here because it works out its current range from the column further
    // down.
    if (mode != kConversionAutoSpan)
    {
        cache->m_currentRange = cache->m_range;
        WidenNarrowRange(cache->m_currentRange);
    }
    if (mode == 0)
        mode = kConversionScale;

    float outputOffset = 0.0f;
    float inputOffset = 0.0f;
    float scale = 1.0f;
    std::uint8_t curveNumber = 0;
    switch (mode)
    {
    case kConversionScale:
        // A factor of 0 counts as not set; used as it is, it would turn every value into 0.
        scale = cache->m_scaleFactor != 0.0f ? cache->m_scaleFactor : 1.0f;
        break;
    case kConversionAutoSpan:
    {
        // As lo is at most 35 and hi at least 65, hi - lo is at least 30 and can't be zero. For a
        // column from 40 to 90, lo is 35 and hi is 90; with a range of 0 to 110 the scale is 110 /
        // 55 = 2, so raw 90 becomes 2 * (90 - 35) = 110.
        const float lo = std::min(GetColumnMin(column), kAutoSpanLow);
        const float hi = std::max(GetColumnMax(column), kAutoSpanHigh);
        cache->m_currentRange.min = lo;
        cache->m_currentRange.max = hi;
        inputOffset = lo;
        scale = (cache->m_range.max - cache->m_range.min) / (hi - lo);
        break;
    }
    case kConversionReMap:
    {
        const float d = cache->ReMapInputMax() - cache->ReMapInputMin();
        // An input span of zero keeps the neutral constants, so the values pass unchanged. For
        // input 0 to 5 and output 10 to 20 the scale is 2 and the output offset 10, so 2.5 becomes
        // 10 + 2 * 2.5 = 15.
        if (d != 0.0f)
        {
            scale = (cache->ReMapOutputMax() - cache->ReMapOutputMin()) / d;
            outputOffset = cache->ReMapOutputMin();
            inputOffset = cache->ReMapInputMin();
        }
        break;
    }
    case kConversionSensorCurve:
        curveNumber = cache->m_curveNumber;
        break;
    default:
        break;
    }

    // A range that moved since the last refresh (auto span) changes every converted value.
    if (f != 0 && !(cache->m_currentRange == cache->m_previousRange))
        f = 0;

    std::vector<float>& out = cache->m_values;
    // Reserves with headroom before the resize, so that a cache growing by a few rows per refresh
    // isn't reallocated each time.
    MakeRoom(out, rows);
    out.resize(rows);
    float* dst = out.data() + f;
    const std::size_t count = rows - f;
    // Smoothing works on the raw values, before any mapping. It gets the column from its start
    // along with f, so the rows before f are within its reach.
    if (cache->m_smoothingCount > 0)
        SmoothMovingAverage(raw.data(), f, rows, cache->m_smoothingCount, dst);
    else
        std::copy(raw.begin() + static_cast<std::ptrdiff_t>(f),
                  raw.begin() + static_cast<std::ptrdiff_t>(rows), dst);
    // The mapping has to come before the unit conversion, which expects a value already turned
    // from raw into the parameter's own unit. Clamping is last, so it also covers what the
    // conversion produced.
    ApplyLinearOrCurve(dst, count, outputOffset, inputOffset, scale, curveNumber);
    ConvertUnitValues(dst, count, option);
    for (std::size_t i = 0; i < count; ++i)
        dst[i] = ClampConvertedValue(dst[i]);

    // Stored only once the values have been rewritten, so the comparison above sees which range
    // the cached values belong to.
    cache->m_previousRange = cache->m_currentRange;
    return 1;
}

const float* CDisplaySampleTable::GetChannelValues(int cacheIndex, std::uint32_t* count) const
{
    const CChannelCache* cache = GetChannelCache(cacheIndex);
    if (count)
        *count = cache ? static_cast<std::uint32_t>(cache->m_values.size()) : 0;
    // The pointer is good only until the next refresh or unsubscribe, since a refresh may
    // reallocate the values.
    return cache ? cache->m_values.data() : nullptr;
}

int CDisplaySampleTable::GetChannelValueAt(int cacheIndex, float* value, std::uint32_t row) const
{
    const CChannelCache* cache = GetChannelCache(cacheIndex);
    if (!cache || !value || row >= cache->m_values.size())
        return 0;
    *value = cache->m_values[row];
    return 1;
}

int CDisplaySampleTable::GetRawValueAt(int cacheIndex, std::uint32_t row, float* value) const
{
    const CChannelCache* cache = GetChannelCache(cacheIndex);
    // Reads the column directly, before smoothing and conversion. The test against m_rowCount
    // keeps out the value of a row that is still open, and on failure the output is not touched.
    if (!cache || !value || row >= m_rowCount || cache->m_column < 0 ||
        cache->m_column >= GetChannelCount())
        return 0;
    const std::vector<float>& c = m_columns[static_cast<std::size_t>(cache->m_column)];
    if (row >= c.size())
        return 0;
    *value = c[row];
    return 1;
}

// ---- plot series ----

const CPlotSeries* CDisplaySampleTable::GetPlotSeries(int seriesIndex) const
{
    return seriesIndex >= 0 && seriesIndex < GetPlotSeriesSlots()
               ? m_series[static_cast<std::size_t>(seriesIndex)].get()
               : nullptr;
}

int CDisplaySampleTable::SubscribePlotSeries(int cacheIndex, float minimum, float maximum,
                                             float height, const void* plot)
{
    if (cacheIndex < 0)
        return -1;
    for (std::size_t i = 0; i < m_series.size(); ++i)
    {
        // Plots that ask for the same cache, limits and height share one series and are only added
        // as subscribers.
        if (m_series[i] && m_series[i]->Matches(cacheIndex, minimum, maximum, height))
        {
            m_series[i]->AddSubscriber(plot);
            return static_cast<int>(i);
        }
    }
    auto series = std::make_unique<CPlotSeries>();
    series->m_cacheIndex = cacheIndex;
    series->m_minimum = minimum;
    series->m_maximum = maximum;
    series->m_height = height;
    // A single zero stands in until GetPlotSeriesPoints computes the real points.
    series->m_points.assign(1, 0);
    series->AddSubscriber(plot);
    int index = FirstEmptySlot(m_series);
    if (index >= 0)
        m_series[static_cast<std::size_t>(index)] = std::move(series);
    else
    {
        index = GetPlotSeriesSlots();
        m_series.push_back(std::move(series));
    }
    return index;
}

int CDisplaySampleTable::UnsubscribePlotSeries(int cacheIndex, float minimum, float maximum,
                                               float height, const void* plot, int heldSeriesIndex)
{
    // The held index serves only to tell that nothing is held. The series is found by its four
    // parameters, so these must be the same values as at subscription.
    if (cacheIndex < 0 || heldSeriesIndex == -1)
        return -1;
    for (std::size_t i = 0; i < m_series.size(); ++i)
    {
        CPlotSeries* s = m_series[i].get();
        if (!s || !s->Matches(cacheIndex, minimum, maximum, height))
            continue;
        // The search ends at the first match, because subscribing joins a matching series instead
        // of adding a second one.
        if (!s->RemoveSubscriber(plot))
            return -1;
        if (s->SubscriberCount() == 0)
        {
            m_series[i].reset();
            CompactPlotSeries();
        }
        return 1;
    }
    return -1;
}

void CDisplaySampleTable::CompactPlotSeries()
{
    if (std::all_of(m_series.begin(), m_series.end(), [](const auto& s) { return !s; }))
        m_series.clear();
}

const std::int32_t* CDisplaySampleTable::GetPlotSeriesPoints(int seriesIndex, std::int32_t* count,
                                                             std::int32_t firstRow,
                                                             std::int32_t rows)
{
    // Set first, so that every failure exit below reports 0 points along with null.
    if (count)
        *count = 0;
    if (seriesIndex < 0 || seriesIndex >= GetPlotSeriesSlots())
        return nullptr;
    CPlotSeries* series = m_series[static_cast<std::size_t>(seriesIndex)].get();
    if (!series)
        return nullptr;
    std::int32_t n = 0;
    // The points are computed again on each call into the series' own buffer, so a pointer from an
    // earlier call for the same series must not be kept.
    if (!CPlotSeries::ComputePoints(*this, *series, firstRow, rows, &n) || n <= 0)
        return nullptr;
    if (count)
        *count = n;
    return series->m_points.data();
}

// Removes a subscriber from all series and caches and returns the number of slots it was removed
// from: one series and two caches give 3.
int CDisplaySampleTable::UnsubscribeAll(const void* subscriber)
{
    int removed = 0;
    for (auto& s : m_series)
    {
        if (s && s->RemoveSubscriber(subscriber))
        {
            ++removed;
            if (s->SubscriberCount() == 0)
                s.reset();
        }
    }
    // Compacting waits until the loop is over, because clearing the list inside it would
    // invalidate the iteration.
    CompactPlotSeries();
    for (auto& c : m_caches)
    {
        if (c && c->RemoveSubscriber(subscriber))
        {
            ++removed;
            if (c->SubscriberCount() == 0)
                c.reset();
        }
    }
    CompactChannelCaches();
    return removed;
}
