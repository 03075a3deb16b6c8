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
