#pragma once
// Places the labels of plot markers so that they do not cover one another: a wanted corner that
// overlaps a label already drawn in this pass is moved below, above, left or right of it.
#include <cstdint>
#include <vector>

class CLabelPlacer
{
public:
    // Counts the calls of FindFreePosition since the owner last set it to -1; a placement may
    // move its label only during its first six calls.
    std::int32_t callCounter = 0;
    // The size of every label of one drawing pass, in pixels.
    std::int32_t labelWidth = 10;
    std::int32_t labelHeight = 10;
    // The range within which a moved label's top-left corner must stay.
    std::int32_t xMin = 100;
    std::int32_t xMax = 100;
    std::int32_t yMin = 100;
    std::int32_t yMax = 100;
    // One per label drawn in this pass: x in the low 16 bits, y in the high 16 bits.
    std::vector<std::uint32_t> placedPoints;

    // x, y: the wanted top-left corner in, the corner to draw at out. 0 when the corner was
    // free, 1 when it was moved, -1 when the call budget ran out at an overlap. The caller sets
    // callCounter to -1 first and appends the result afterwards (Place does both).
    int FindFreePosition(std::int32_t& x, std::int32_t& y);

    // One label placement as the plot makes it; returns what FindFreePosition returned.
    int Place(std::int32_t& x, std::int32_t& y);
    void AddPlacedPoint(std::int32_t x, std::int32_t y);
    void ClearPlacedPoints() { placedPoints.clear(); }
};
