/*
 * All of the drawing happens in DrawDynamic; Paint reaches it after DrawStatic, which leaves the
 * painter alone and reports success.
 */
#include "display/ui/CVisCtrl_BarVertical.h"

#include <QPainter>

int CVisCtrl_BarVertical::Paint(QPainter* dc)
{
    DrawStatic(dc);
    DrawDynamic(dc);
    return 1;
}

int CVisCtrl_BarVertical::DrawStatic(QPainter*)
{
    return 1;
}

int CVisCtrl_BarVertical::DrawDynamic(QPainter* dc)
{
    if (!dc || !m_rect.HasArea())
        return 0;
    const int L = m_rect.left;
    const int T = m_rect.top;
    const int R = m_rect.right;
    const int B = m_rect.bottom;
    dc->save();
    dc->setRenderHint(QPainter::Antialiasing, false);
    // The painter's own pen and brush; the outline covers left..right - 1, top..bottom - 1.
    dc->drawRect(L, T, R - L - 1, B - T - 1);
    // Both diagonals end on the outline's corner pixels: for left 0 and right 100 the last column
    // is 99.
    dc->drawLine(L, T, R - 1, B - 1);
    dc->drawLine(L, B - 1, R - 1, T);
    dc->drawText(QRect(L, T + 1, R - L, B - T - 1), Qt::AlignHCenter | Qt::AlignVCenter,
                 QStringLiteral("BarVeritcal"));
    dc->restore();
    return 1;
}

// Succeeds for every position, without calling the base class.
int CVisCtrl_BarVertical::TrackCursor(int, int, int)
{
    return 1;
}
