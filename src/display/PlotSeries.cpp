/*
 * Scales a window of a channel cache's converted values to whole pixel heights. The values come
 * from the sample table; the points and their window stay in the series, which plots share through
 * a list of subscriber addresses. Each successful computation overwrites the window before it, so
 * a series holds one window at a time.
 */
#include "display/PlotSeries.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "display/DisplaySampleTable.h"

namespace
{

// Truncation towards zero that saturates at the ends of the 32-bit range (non-finite gives 0).
std::int32_t TruncateSaturated(double v)
{
    // Casting a NaN or an out-of-range double to an integer is undefined, so both are dealt with
    // before the cast.
    if (!std::isfinite(v))
        return 0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::trunc(std::clamp(v, lo, hi)));
}

} // namespace

int CPlotSeries::ComputePoints(const CDisplaySampleTable& table, CPlotSeries& series,
                               std::int32_t firstRow, std::int32_t count, std::int32_t* outCount)
{
    std::uint32_t n = 0;
    const float* values = table.GetChannelValues(series.m_cacheIndex, &n);
    if (!values || firstRow < 0 || n <= static_cast<std::uint32_t>(firstRow))
        return 0;
    const auto f = static_cast<std::uint32_t>(firstRow);
    const std::uint32_t available = n - f;
    std::int32_t c = std::max(count, 0);
    if (available < static_cast<std::uint32_t>(c))
        c = static_cast<std::int32_t>(available) - 1;
    if (outCount)
        *outCount = c;
    // The array only grows, so m_count and not its size tells how many points are current.
    if (series.m_points.size() < static_cast<std::size_t>(c))
        series.m_points.resize(static_cast<std::size_t>(c));

    const CChannelCache* cache = table.GetChannelCache(series.m_cacheIndex);
    // Works on a copy: m_minimum must stay as subscribed, because Matches compares it.
    float base = series.m_minimum;
    std::uint32_t vacuum = kUnitNone;
    switch (cache ? cache->m_unitCode : 0)
    {
    case 6: // psi
    case 8: // inHg
        vacuum = kUnitVacuumInHgToPsi;
        // A psi plot from -30 to 36 thus gets the base -14.696 and a span of 50.696.
        if (base < -14.7f)
            base = kFullVacuumPsi;
        break;
    case 7: // bar
    case 9: // mmHg
        vacuum = kUnitVacuumMmHgToBar;
        if (base < -1.0f)
            base = -1.0f;
        break;
    default:
        break;
    }
    // An empty span gives the factor 0 instead of a division by zero.
    const float span = series.m_maximum - base;
    const float k = span != 0.0f ? series.m_height / span : 0.0f;
    for (std::int32_t i = 0; i < c; ++i)
    {
        float v = values[f + static_cast<std::uint32_t>(i)];
        if (vacuum != kUnitNone)
            v = ConvertUnitValue(v, vacuum);
        // Values below the base give negative heights; nothing is cut to the plot here.
        series.m_points[static_cast<std::size_t>(i)] =
            TruncateSaturated(static_cast<double>((v - base) * k));
    }
    series.m_firstRow = firstRow;
    series.m_count = c;
    return 1;
}

int CPlotSeries::AddSubscriber(const void* plot)
{
    if (HasSubscriber(plot))
        return 0;
    m_subscribers.push_back(plot);
    return 1;
}

int CPlotSeries::RemoveSubscriber(const void* plot)
{
    const auto it = std::find(m_subscribers.begin(), m_subscribers.end(), plot);
    if (it == m_subscribers.end())
        return 0;
    m_subscribers.erase(it);
    return 1;
}

bool CPlotSeries::HasSubscriber(const void* plot) const
{
    return std::find(m_subscribers.begin(), m_subscribers.end(), plot) != m_subscribers.end();
}
