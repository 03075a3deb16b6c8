#pragma once
// The buttons of the main toolbar (resource 300) in order, 0 for a separator, and the image
// strips of the three icon sizes. The strips hold one picture per button, separators skipped.
#include <array>

namespace res
{

inline constexpr int kToolbarMain = 300;

inline constexpr std::array<int, 28> kToolbarMainButtons = {
    57600, 2180, 57603, 2202, 0, 57607, 0, 2184,  0,     2346, 2347,  2345, 0,     2371,
    2372,  0,    6401,  6201, 0, 2361,  0, 22905, 22903, 0,    22907, 0,    57664, 2362};

inline constexpr int kToolbarButtonCount = 19; // pictures per strip

// Where a button's tool tip comes from when the button's own command has no menu item: the menu
// item of the command it stands for (the open dialog, the first device's dialog of a toolbar
// chooser), or, with no such item, a text of its own.
struct ToolbarTipSource
{
    int button;
    int menuCommand; // 0: use text
    const char* text;
};

inline constexpr std::array<ToolbarTipSource, 8> kToolbarTipSources = {{
    {2180, 57601, nullptr},
    {2346, 0, "Aufzeichnung starten"},
    {2347, 0, "Aufzeichnung stoppen"},
    {6401, 0, "Markierung setzen"},
    {2361, 4801, nullptr},
    {22905, 6501, nullptr},
    {22903, 5201, nullptr},
    {22907, 14101, nullptr},
}};

struct ToolbarStrips
{
    int pixels;
    int width; // of the strip in pixels
    int normal, hot, disabled;
};

inline constexpr std::array<ToolbarStrips, 3> kToolbarStrips = {{
    {16, 306, 361, 362, 363},
    {24, 460, 364, 365, 366},
    {32, 613, 367, 368, 369},
}};

} // namespace res
