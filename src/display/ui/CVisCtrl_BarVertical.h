#pragma once
// The vertical bar: a placeholder that draws a crossed rectangle with its name. No screen
// layout places one by itself; it exists so that a stored control of its type shows something.
#include "display/ui/CVisualsBase.h"

class CVisCtrl_BarVertical : public CVisualsBase
{
public:
    CVisCtrl_BarVertical() = default;
    ~CVisCtrl_BarVertical() override = default;

    int Paint(QPainter* dc) override;
    int DrawStatic(QPainter* dc) override;
    int DrawDynamic(QPainter* dc) override;
    int TrackCursor(int keyFlags, int x, int y) override;
};
