/*
 * Turns a screen size and its controls into pixel rectangles for the plot and dashboard
 * arrangements. Both layout functions empty a given vector before they check the other inputs, so
 * a result of 0 leaves no slots from an earlier call. The colour lookup is independent of them and
 * wraps an index around a six-entry table.
 */
#include "display/ScreenLayout.h"

#include <algorithm>

std::uint8_t g_PlotLineWidth = 2;
const std::uint32_t kPlotColorSchemeColors[6] = {0x00FF00, 0xC08000, 0xFFFFFF,
                                                 0x00FFFF, 0xFF00FF, 0xFFFF00};
const std::uint32_t* g_PlotColorScheme = kPlotColorSchemeColors;

int LayoutPlotBands(int width, int height, const std::vector<int>& controlTypes,
                    std::vector<PlotBandSlot>* out)
{
    if (out)
        out->clear();
    const int n = static_cast<int>(controlTypes.size());
    if (n == 0 || height == 0 || !out)
        return 0;
    const int k = static_cast<int>(
        std::count(controlTypes.begin(), controlTypes.end(), kControlTypeOverlaidPlot));
    // One pixel per control is kept as a gap. Height 400 with 4 controls, 2 of them overlaid,
    // gives e = 99: the overlaid plots share an area 198 high, and the others start at 199 and
    // 299.
    const int e = height / n - 1;
    int overlay = 0;
    int nextTop = k > 0 ? k * e + 1 : 0;
    for (const int type : controlTypes)
    {
        PlotBandSlot slot;
        slot.overlayIndex = overlay;
        slot.overlayCount = k;
        if (type == kControlTypeOverlaidPlot)
        {
            slot.bounds = LayoutBounds{0, 0, width, k * e};
            ++overlay;
        }
        else
        {
            slot.bounds = LayoutBounds{0, nextTop, width, e};
            nextTop += e + 1;
        }
        out->push_back(slot);
    }
    return 1;
}

int LayoutDashboardBounds(int width, int height, int count, std::vector<DashboardSlot>* out)
{
    if (out)
        out->clear();
    if (!out || width <= 0 || height <= 0 || (count != 1 && count != 6))
        return 0;
    const int W = width;
    const int H = height;
    if (count == 1)
    {
        const int s = std::min(W, H);
        out->push_back({kControlTypeGauge, {(W - s) / 2, (H - s) / 2, s, s}});
        return 1;
    }
    const int t = std::min(W / 3, H / 2);
    const int m = (H - 2 * t) / 2;
    const int v = t / 2;
    // The factor is the single-precision 1.3, multiplied in double: t = 200 gives 259.
    const int I = static_cast<int>(static_cast<double>(t) * static_cast<double>(1.3f));
    out->push_back({kControlTypeGauge, {W / 2 - v - t, m, t, t}});
    out->push_back({kControlTypeGauge, {W / 2 + v, m, t, t}});
    out->push_back({kControlTypeGauge, {W / 2 + v, H - m - t, t, t}});
    out->push_back({kControlTypeGauge, {W / 2 - v - t, H - m - t, t, t}});
    // The bar fills the gap between the two lower corner gauges, from below the centre gauge down
    // to H / 2 + t.
    out->push_back({kControlTypeBarHorizontal, {W / 2 - v, H / 2 + I / 2, 2 * v, t - I / 2}});
    out->push_back({kControlTypeGauge, {W / 2 - I / 2, H / 2 - I / 2, I, I}});
    return 1;
}

std::uint32_t ColorSchemeColorFor(const std::uint32_t* colors, int j)
{
    if (!colors || j < 0)
        return 0;
    return colors[j % 6];
}
