/*
 * Finds label corners by trial: a corner that overlaps a placed label is shifted by one label size
 * and tested again through recursion. The nested calls share x, y and callCounter, which bounds
 * the search.
 */
#include "common/LabelPlacer.h"

namespace
{
// Whether a corner lies in the closed rectangle of a placed label.
bool Inside(std::int64_t cx, std::int64_t cy, std::int64_t px, std::int64_t py, std::int64_t w,
            std::int64_t h)
{
    // The edges count as inside, hence the extra pixel in every move.
    return px <= cx && cx <= px + w && py <= cy && cy <= py + h;
}
} // namespace

int CLabelPlacer::FindFreePosition(std::int32_t& x, std::int32_t& y)
{
    if (callCounter < INT32_MAX)
        ++callCounter;
    // These keep this call's starting corner, since nested calls change x and y.
    const std::int64_t x0 = x;
    const std::int64_t y0 = y;
    const std::int64_t w = labelWidth;
    const std::int64_t h = labelHeight;
    int result = 0;
    for (std::size_t i = 0; i < placedPoints.size(); ++i)
    {
        const std::int64_t px = placedPoints[i] & 0xFFFFu;
        const std::int64_t py = placedPoints[i] >> 16;
        const std::int64_t cx = x;
        const std::int64_t cy = y;
        // Testing four corners suffices because all labels of a pass have the same size.
        const bool overlaps = Inside(cx, cy, px, py, w, h) || Inside(cx + w, cy, px, py, w, h) ||
                              Inside(cx, cy + h, px, py, w, h) ||
                              Inside(cx + w, cy + h, px, py, w, h);
        if (!overlaps)
            continue;
        // Starting from -1, the sixth call sees 5 and may still move; the seventh sees 6 and gives
        // up.
        if (callCounter > 5)
            return -1;
        // With y0 = 200 and height 10 the next try is 211, then 189 above.
        if (y0 + h + 1 <= yMax)
        {
            y = static_cast<std::int32_t>(y0 + h + 1);
            result = 1;
            if (FindFreePosition(x, y) == 0)
                return 1;
        }
        if (y0 - h - 1 >= yMin)
        {
            y = static_cast<std::int32_t>(y0 - h - 1);
            result = 1;
            if (FindFreePosition(x, y) == 0)
                return 1;
        }
        if (x0 - w - 1 >= xMin)
        {
            x = static_cast<std::int32_t>(x0 - w - 1);
            result = 1;
            if (FindFreePosition(x, y) == 0)
                return 1;
        }
        if (x0 + w + 1 <= xMax)
        {
            x = static_cast<std::int32_t>(x0 + w + 1);
            result = 1;
            if (FindFreePosition(x, y) == 0)
                return 1;
        }
    }
    return result;
}

int CLabelPlacer::Place(std::int32_t& x, std::int32_t& y)
{
    callCounter = -1;
    const int result = FindFreePosition(x, y);
    // Recorded whatever the result, so later labels also avoid this one.
    AddPlacedPoint(x, y);
    return result;
}

void CLabelPlacer::AddPlacedPoint(std::int32_t x, std::int32_t y)
{
    // Coordinates from 0 to 65535 survive the packing: x = 100, y = 50 becomes 3276900.
    placedPoints.push_back((static_cast<std::uint32_t>(x) & 0xFFFFu) |
                           ((static_cast<std::uint32_t>(y) & 0xFFFFu) << 16));
}
