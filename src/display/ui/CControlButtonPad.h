#pragma once
// The small pad of up to three rows of two buttons in the top right corner of a visual:
// add / delete, move up / move down, overlay on / overlay off.
#include <QColor>

#include "display/VisualGeometry.h"

class QPainter;

class CControlButtonPad
{
public:
    int visible = 1;
    // The owner's height less 3: decides the row count.
    int heightBudget = 0;
    VisRect rect;
    int rows = 1;

    // Places the pad: right - 23 .. right - 2 and top + 1 .. top + 32 of the owner's band, with
    // the height it may fill.
    void Place(int ownerRight, int ownerTop, int budget);
    // 1 when drawn or invisible; 0 without a pen colour or with an empty rectangle.
    int Draw(const QColor* pen, QPainter* dc);
    // 8..13 for a hit on a cell, else 0.
    int HitTest(int x, int y) const;
    // Rows as the height budget gives them (1 to 3).
    int RowsForBudget() const;
};
