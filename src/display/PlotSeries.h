#pragma once
// A channel cache's values scaled to pixel heights for one vertical range and plot height.
// Plots with the same cache, range and height share one series; the display sample table owns
// the series and plots keep their index in the table's series array.
#include <cstdint>
#include <vector>

class CDisplaySampleTable;

class CPlotSeries
{
public:
    // Recomputes the points of count rows from firstRow; 1 with the number of points in
    // outCount, 0 when the cache has no values beyond firstRow.
    static int ComputePoints(const CDisplaySampleTable& table, CPlotSeries& series,
                             std::int32_t firstRow, std::int32_t count, std::int32_t* outCount);

    // 1 when added (0 when already present) / removed (0 when absent).
    int AddSubscriber(const void* plot);
    int RemoveSubscriber(const void* plot);
    bool HasSubscriber(const void* plot) const;
    std::size_t SubscriberCount() const { return m_subscribers.size(); }
    bool Matches(std::int32_t cacheIndex, float minimum, float maximum, float height) const
    {
        return m_cacheIndex == cacheIndex && m_minimum == minimum && m_maximum == maximum &&
               m_height == height;
    }

    std::int32_t m_cacheIndex = -1;
    float m_minimum = 0.0f;
    float m_maximum = 0.0f;
    float m_height = 0.0f;
    std::vector<std::int32_t> m_points;
    std::int32_t m_firstRow = 0;
    std::int32_t m_count = 0;

private:
    std::vector<const void*> m_subscribers;
};

// Full vacuum in psi, the lowest base of a psi or inHg plot.
constexpr float kFullVacuumPsi = -14.695949f;
