#pragma once
// Window placement helpers.
#include <QRect>

class CToolbarFullColor;

// Moves rect (keeping its size) to the centre of the primary screen; 1.
int CenterRectOnScreen(QRect& rect);
// The centre of the toolbar button at index (separators counted) in screen coordinates; 0
// without toolbar or when the button has no place.
int GetToolbarButtonCenter(int index, const CToolbarFullColor* toolbar, int& x, int& y);
