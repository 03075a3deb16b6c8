#pragma once
// The fixed arrangements of the two screen types: the plot screen stacks its plots in equal
// bands with the overlaid plots sharing the top band; the dashboard places one gauge, or four
// corner gauges, a larger centre gauge and a bar. Also the global plot line width and the
// colour cycle that two view keys apply to every plot of a screen.
#include <cstdint>
#include <vector>

// Control type ids the layouts deal in.
constexpr int kControlTypeGauge = 6;
constexpr int kControlTypePlot = 11;
constexpr int kControlTypeOverlaidPlot = 12;
constexpr int kControlTypeBarHorizontal = 16;

// Pen width of every plot's curve, switched between 1 and 2 by the view; initially 2.
extern std::uint8_t g_PlotLineWidth;
// Six colours (0x00BBGGRR): green, blue, white, yellow, magenta, cyan.
extern const std::uint32_t kPlotColorSchemeColors[6];
extern const std::uint32_t* g_PlotColorScheme;

struct LayoutBounds
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const LayoutBounds&) const = default;
};

struct PlotBandSlot
{
    LayoutBounds bounds;
    int overlayIndex = 0; // the overlay counter when the slot was placed
    int overlayCount = 0; // number of overlaid plots of the screen
};

// One slot per control of the plot screen W x H, from the controls' types in order. 0 (no
// slots) when there are no controls or H is 0.
int LayoutPlotBands(int width, int height, const std::vector<int>& controlTypes,
                    std::vector<PlotBandSlot>* out);

struct DashboardSlot
{
    int controlType = 0;
    LayoutBounds bounds;
};

// The dashboard slots for 1 or 6 controls on W x H; 0 (no slots) for any other count or an
// empty screen.
int LayoutDashboardBounds(int width, int height, int count, std::vector<DashboardSlot>* out);

// The colour of the j-th existing holder in a cycle of six; 0 without colours.
std::uint32_t ColorSchemeColorFor(const std::uint32_t* colors, int j);
