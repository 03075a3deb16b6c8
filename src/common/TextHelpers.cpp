/*
 * Centres UTF-8 text in a field measured in code points, using the decoder behind CodePointCount
 * and CodePointPrefix so that a cut never splits a character.
 */
#include "common/TextHelpers.h"

#include "common/Utf.h"

int CenterPadText(const std::string* text, std::string& out, int width)
{
    if (text == nullptr || width > 100)
        return 0;
    const auto length = static_cast<int>(CodePointCount(*text));
    const int d = width - length;
    if (d <= 0)
    {
        out.assign(width > 0 ? CodePointPrefix(*text, static_cast<std::size_t>(width)) : "");
        return 1;
    }
    // For "abc" in width 6, d is 3 and left is 1: one blank before, two after.
    const int left = d / 2;
    out.assign(static_cast<std::size_t>(left), ' ');
    out += *text;
    out.append(static_cast<std::size_t>(left), ' ');
    if (d - left > left)
        out.push_back(' ');
    return 1;
}
