#pragma once
// Rectangle arithmetic shared by every visual: the hit codes, the edge and readout-band tests,
// and the size of the value readout panel at a visual's right edge.
#include <cstdint>

// What a point over a visual hits (the view acts on the code).
enum VisualHitCode : int
{
    kHitNothing = 0,
    kHitEdge = 1,          // within the border width of an edge
    kHitPlotRow = 2,       // plot area over a sample row
    kHitPlotBeyond = 3,    // plot area beyond the last sample row
    kHitTextBody = 4,      // body of a text control
    kHitReadout = 5,       // the value readout panel at the right edge
    kHitGaugeDial = 6,     // inside a gauge's dial, or inside a horizontal bar
    kHitGaugeOutside = 7,  // gauge area outside the dial and the readout
    kHitPadAdd = 8,        // button pad: add a signal after this one
    kHitPadDelete = 9,     // button pad: delete this signal
    kHitPadMoveUp = 10,    // button pad: move up
    kHitPadMoveDown = 11,  // button pad: move down
    kHitPadOverlayOn = 12, // button pad: overlay on
    kHitPadOverlayOff = 13 // button pad: overlay off
};

struct VisRect
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    std::int32_t Width() const { return right - left; }
    std::int32_t Height() const { return bottom - top; }
    // Whether the rectangle has width and height.
    bool HasArea() const { return right > left && bottom > top; }
    bool operator==(const VisRect&) const = default;
};

// right - panelWidth < x <= right - border
bool IsInReadoutBand(const VisRect& r, std::int32_t x, std::int32_t border,
                     std::int32_t panelWidth);
// left <= x < left + border, or right - border < x <= right
bool IsNearSideEdge(const VisRect& r, std::int32_t x, std::int32_t border);
// top <= y < top + border, or bottom - border < y <= bottom
bool IsNearTopBottomEdge(const VisRect& r, std::int32_t y, std::int32_t border);

// Font size of the readout panel for the available width and height; the panel's width (the
// panel plus its 11-pixel margin) goes to panelWidth (when given).
int CalcReadoutLayout(std::int32_t width, std::int32_t height, std::int32_t* panelWidth);

// 1; flag = 1 for the button pad codes 8 to 13, else 0.
int IsButtonPadCode(int code, int* flag);
