/*
 * Converts and smooths sample values, and keeps the settings by which one table column is
 * converted so that users with equal settings can share a cache. CreateOrFind fills a candidate
 * from a render detail, compares it with the caches in the table's slots and gives back either the
 * index of a match or the candidate, which the caller then owns. It neither puts the candidate
 * into the table nor subscribes anyone.
 */
#include "display/ChannelCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "display/DisplaySampleTable.h"
#include "logdata/FileStructBytes.h"
#include "logdata/FileStructRenderDetail.h"

// ---- value conversions ----

float ConvertUnitValue(float v, std::uint32_t option)
{
    // Zero counts as positive, so with the vacuum options it passes unchanged.
    // kUnitToMetricPressure turns 20 psi into 1.38 bar and -10 inHg into -254 mmHg.
    const bool negative = v < 0.0f;
    switch (option)
    {
    case kUnitCelsiusToFahrenheit:
        return v * 9.0f / 5.0f + 32.0f;
    case kUnitFahrenheitToCelsius:
        return (v - 32.0f) * 5.0f / 9.0f;
    case kUnitToMetricPressure:
        return negative ? v * 25.4f : v * 0.069f;
    case kUnitToImperialPressure:
        return negative ? v / 25.4f : v * 14.503774f;
    case kUnitVacuumInHgToPsi:
        return negative ? v * 0.49109778f : v;
    case kUnitVacuumMmHgToBar:
        return negative ? v / 750.0617f : v;
    case kUnitVacuumPsiToInHg:
        return negative ? v * 2.036254f : v;
    case kUnitVacuumBarToMmHg:
        return negative ? v * 750.0617f : v;
    case kUnitLambdaToAfr:
        return v * 14.7f;
    case kUnitAfrToLambda:
        return v / 14.7f;
    // option must be one single option: a word with further bits set, such as 0x28, matches no
    // case and leaves the value as it is.
    default:
        return v;
    }
}

void ConvertUnitValues(float* values, std::size_t count, std::uint32_t option)
{
    if (option == kUnitNone || !values)
        return;
    for (std::size_t i = 0; i < count; ++i)
        values[i] = ConvertUnitValue(values[i], option);
}

void WidenNarrowRange(ChannelRange& range)
{
    if (!(std::fabs(range.max - range.min) < 0.1f))
        return;
    // Each end moves by 0.1, so 5.0 to 5.05 becomes 4.9 to 5.15. A range whose minimum is above
    // its maximum is widened the other way round and keeps its direction.
    if (range.min < range.max)
    {
        range.max += 0.1f;
        range.min -= 0.1f;
    }
    else
    {
        range.max -= 0.1f;
        range.min += 0.1f;
    }
}

float ClampConvertedValue(float v)
{
    // This has to come before the clamp, which would let a NaN through and turn an infinity into a
    // bound instead of 0.
    if (!std::isfinite(v))
        return 0.0f;
    return std::clamp(v, kConvertedMinimum, kConvertedMaximum);
}

void SmoothMovingAverage(const float* raw, std::size_t first, std::size_t end, int window,
                         float* out)
{
    const std::size_t n = static_cast<std::size_t>(std::clamp(window, 1, kMaxSmoothingWindow));
    // raw is indexed from row 0 even when first is larger, because the window reaches back before
    // first. With a window of 3, row 5 averages rows 3 to 5, while row 1 has only rows 0 and 1 and
    // divides by 2.
    for (std::size_t i = first; i < end; ++i)
    {
        // The window is summed afresh for every row (at most 11 values), oldest first, so that a
        // value does not depend on the row from which a refresh started.
        const std::size_t from = i + 1 >= n ? i + 1 - n : 0;
        double sum = 0.0;
        for (std::size_t j = from; j <= i; ++j)
            sum += raw[j];
        out[i - first] = static_cast<float>(sum / static_cast<double>(i + 1 - from));
    }
}

// ---- the cache ----

void CChannelCache::Reset()
{
    m_subscribers.clear();
    m_parameterId = 0;
    m_column = -1;
    m_unitCode = 0;
    m_conversionFlags = 0;
    m_scaleFactor = 1.0f;
    m_smoothingCount = 0;
    m_reMap.fill(0);
    filestruct::StoreU32(m_reMap.data(), static_cast<std::uint32_t>(kReMapCopySize));
    m_range = ChannelRange{};
    m_currentRange = ChannelRange{};
    m_previousRange = ChannelRange{};
    m_curveNumber = 0;
    m_values.clear();
}

namespace
{

ChannelRange RangeFromBytes(const std::uint8_t* p, std::size_t size)
{
    std::uint8_t b[ChannelRange::kSize] = {};
    // Bytes missing from a short record stay 0 and a longer one is cut. r.size is what the record
    // itself says, not the number of bytes copied.
    std::memcpy(b, p, std::min<std::size_t>(size, sizeof b));
    ChannelRange r;
    r.size = filestruct::LoadU32(b);
    r.min = filestruct::LoadF32(b + 4);
    r.max = filestruct::LoadF32(b + 8);
    r.extra1 = filestruct::LoadU32(b + 12);
    r.extra2 = filestruct::LoadU32(b + 16);
    return r;
}

} // namespace

// Without a record, or without its ReMap or Range part, the values already held stay, so a cache
// that is filled again needs Reset first.
int CChannelCache::InitFromRenderDetail(const CFileStruct_RenderDetailRecord* record)
{
    if (!record)
        return 0;
    m_unitCode = record->UnitCode();
    m_conversionFlags = record->ConversionFlags();
    m_scaleFactor = record->ScaleFactor();
    m_smoothingCount = record->SmoothingCount();
    m_curveNumber = static_cast<std::uint8_t>(record->CurveNumber());
    if (const CFileStruct_ReMapRecord* remap = record->ReMap(); remap && remap->FixedPart())
    {
        m_reMap.fill(0);
        std::memcpy(m_reMap.data(), remap->FixedPart(),
                    std::min<std::size_t>(remap->GetFixedSize(), kReMapCopySize));
    }
    if (const CFileStruct_RangeRecord* range = record->Range(); range && range->FixedPart())
        m_range = RangeFromBytes(range->FixedPart(), range->GetFixedSize());
    return 1;
}

// The two points follow the size field: input and output minimum at bytes 4 and 8, input and
// output maximum at 12 and 16.
float CChannelCache::ReMapInputMin() const
{
    return filestruct::LoadF32(m_reMap.data() + 4);
}
float CChannelCache::ReMapOutputMin() const
{
    return filestruct::LoadF32(m_reMap.data() + 8);
}
float CChannelCache::ReMapInputMax() const
{
    return filestruct::LoadF32(m_reMap.data() + 12);
}
float CChannelCache::ReMapOutputMax() const
{
    return filestruct::LoadF32(m_reMap.data() + 16);
}
std::uint32_t CChannelCache::ReMapSize() const
{
    return filestruct::LoadU32(m_reMap.data());
}

// Of the ReMap copy only the size and the two points, its first 20 bytes, are compared. The column
// stands for the parameter, whose id takes no part. A NaN among the compared floats makes two
// caches unequal, so they are not shared.
bool CChannelCache::HasEqualSettings(const CChannelCache& o) const
{
    // The unit code takes part: plot series of psi/inHg and bar/mmHg signals convert vacuum by
    // it, so caches of different units must not be shared.
    return m_conversionFlags == o.m_conversionFlags && m_column == o.m_column &&
           m_scaleFactor == o.m_scaleFactor && m_smoothingCount == o.m_smoothingCount &&
           m_curveNumber == o.m_curveNumber && m_unitCode == o.m_unitCode && m_range == o.m_range &&
           ReMapSize() == o.ReMapSize() && ReMapInputMin() == o.ReMapInputMin() &&
           ReMapOutputMin() == o.ReMapOutputMin() && ReMapInputMax() == o.ReMapInputMax() &&
           ReMapOutputMax() == o.ReMapOutputMax();
}

int CChannelCache::CreateOrFind(std::uint16_t parameterId, const CDisplaySampleTable& table,
                                const CFileStruct_RenderDetailRecord* record,
                                CChannelCache** newCache)
{
    if (newCache)
        *newCache = nullptr;
    auto* cache = new CChannelCache;
    cache->Reset();
    cache->InitFromRenderDetail(record);
    cache->m_parameterId = parameterId;
    cache->m_column = table.FindColumn(parameterId);
    cache->m_values.assign(1, 0.0f);
    for (int i = 0; i < table.GetChannelCacheSlots(); ++i)
    {
        const CChannelCache* other = table.GetChannelCache(i);
        if (other && other->HasEqualSettings(*cache))
        {
            delete cache;
            return i;
        }
    }
    if (newCache)
        *newCache = cache;
    else
        delete cache;
    return -1;
}

int CChannelCache::AddSubscriber(const void* subscriber)
{
    // A subscriber is listed at most once, so a single RemoveSubscriber ends its subscription
    // however often it was added. The pointers are only compared, never followed.
    if (HasSubscriber(subscriber))
        return 0;
    m_subscribers.push_back(subscriber);
    return 1;
}

int CChannelCache::RemoveSubscriber(const void* subscriber)
{
    const auto it = std::find(m_subscribers.begin(), m_subscribers.end(), subscriber);
    if (it == m_subscribers.end())
        return 0;
    m_subscribers.erase(it);
    return 1;
}

bool CChannelCache::HasSubscriber(const void* subscriber) const
{
    return std::find(m_subscribers.begin(), m_subscribers.end(), subscriber) != m_subscribers.end();
}
