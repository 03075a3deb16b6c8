/*
 * Classifies points by their distance from a rectangle's edges, sizes the readout panel, and
 * recognises button pad codes, all without stored state.
 */
#include "display/VisualGeometry.h"

#include <algorithm>

bool IsInReadoutBand(const VisRect& r, std::int32_t x, std::int32_t border, std::int32_t panelWidth)
{
    return r.right - panelWidth < x && x <= r.right - border;
}

bool IsNearSideEdge(const VisRect& r, std::int32_t x, std::int32_t border)
{
    return (r.left <= x && x < r.left + border) || (r.right - border < x && x <= r.right);
}

bool IsNearTopBottomEdge(const VisRect& r, std::int32_t y, std::int32_t border)
{
    return (r.top <= y && y < r.top + border) || (r.bottom - border < y && y <= r.bottom);
}

int CalcReadoutLayout(std::int32_t width, std::int32_t height, std::int32_t* panelWidth)
{
    int font = static_cast<int>(static_cast<double>(height) / 3.2);
    font = std::clamp(font, 6, 30);
    int panel = std::max(5 * font, 76);
    // A panel wider than a seventh of the visual shrinks, and the font follows. Width 700 and
    // height 100 start with font 30 and panel 150, and end with panel 100, font 19 and panelWidth
    // 111.
    if (panel > width / 7)
        panel = std::max(width / 7, 76);
    if (panel < 5 * font)
        font = std::max(panel / 5 - 1, 6);
    if (panelWidth)
        *panelWidth = panel + 11;
    return font;
}

int IsButtonPadCode(int code, int* flag)
{
    if (flag)
        *flag = (code >= kHitPadAdd && code <= kHitPadOverlayOff) ? 1 : 0;
    return 1;
}
