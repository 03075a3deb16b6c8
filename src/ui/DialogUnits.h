#pragma once
// Dialog units: a horizontal unit is a quarter of the dialog font's average character width and a
// vertical unit an eighth of its character height, so that a layout keeps its proportions with
// whatever font the system has.
#include <QFont>
#include <QRect>

namespace ui
{

// The dialog font for a font name and point size of a template: the system's sans-serif font at
// that size (the original names stand for it).
QFont DialogFont(const char* name, int points);

struct DialogUnitMetrics
{
    int baseX = 8;  // average character width in pixels
    int baseY = 16; // character height in pixels

    static DialogUnitMetrics FromFont(const QFont& font);

    int ToPixelsX(int units) const;
    int ToPixelsY(int units) const;
    // A rectangle of x, y, width and height in dialog units, in pixels.
    QRect MapRect(int x, int y, int cx, int cy) const;
};

} // namespace ui
