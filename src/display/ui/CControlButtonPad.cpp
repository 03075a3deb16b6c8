/*
 * Positions, paints and hit-tests a pad with two columns of small line-drawn buttons. Place stores
 * the rectangle and the height budget, Draw turns the budget into a row count and keeps it in
 * rows, and HitTest answers for that kept count. After a changed budget, a Draw while visible must
 * therefore come before the next HitTest.
 */
#include "display/ui/CControlButtonPad.h"

#include <QPainter>
#include <QPen>

void CControlButtonPad::Place(int ownerRight, int ownerTop, int budget)
{
    rect = VisRect{ownerRight - 23, ownerTop + 1, ownerRight - 2, ownerTop + 32};
    heightBudget = budget;
}

int CControlButtonPad::RowsForBudget() const
{
    // Both limits are exclusive: a budget of 29 gives three rows, 28 gives two and 18 gives one.
    if (heightBudget > 28)
        return 3;
    if (heightBudget > 18)
        return 2;
    return 1;
}

int CControlButtonPad::Draw(const QColor* pen, QPainter* dc)
{
    if (!visible)
        return 1;
    if (!pen || !dc || rect.Width() == 0 || rect.Height() == 0)
        return 0;
    dc->save();
    dc->setRenderHint(QPainter::Antialiasing, false);
    dc->setPen(QPen(*pen, 1));
    dc->setBrush(Qt::NoBrush);
    rows = RowsForBudget();
    const int L = rect.left;
    const int T = rect.top;
    // Place makes the rectangle 31 high; two rows use the upper 21 of that and one row the upper
    // 10.
    const int bottom = rows == 3 ? rect.bottom : rows == 2 ? rect.bottom - 10 : rect.bottom - 21;
    // Outline and dividers; the outline covers left..right - 1 and top..bottom - 1.
    dc->drawRect(L, T, rect.right - L - 1, bottom - T - 1);
    dc->drawLine(L + 10, T, L + 10, bottom - 1);
    for (int k = 1; k < rows; ++k)
        dc->drawLine(L, T + 10 * k, rect.right - 1, T + 10 * k);
    // Segments end one pixel short of their end point.
    auto seg = [dc](int x1, int y1, int x2, int y2)
    {
        const int dx = x2 > x1 ? -1 : (x2 < x1 ? 1 : 0);
        const int dy = y2 > y1 ? -1 : (y2 < y1 ? 1 : 0);
        dc->drawLine(x1, y1, x2 + dx, y2 + dy);
    };
    seg(L + 2, T + 5, L + 9, T + 5);
    seg(L + 5, T + 2, L + 5, T + 9);
    seg(L + 12, T + 2, L + 19, T + 9);
    seg(L + 12, T + 8, L + 19, T + 1);
    if (rows >= 2)
    {
        seg(L + 2, T + 18, L + 5, T + 12);
        seg(L + 5, T + 12, L + 9, T + 19);
        seg(L + 12, T + 12, L + 15, T + 18);
        seg(L + 15, T + 18, L + 19, T + 11);
    }
    if (rows == 3)
    {
        dc->drawEllipse(L + 2, T + 22, 6, 6);
        dc->drawEllipse(L + 12, T + 22, 6, 6);
        seg(L + 12, T + 28, L + 19, T + 21);
    }
    dc->restore();
    return 1;
}

int CControlButtonPad::HitTest(int x, int y) const
{
    if (!visible || x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom)
        return 0;
    for (int i = 0; i < rows; ++i)
    {
        // Each row adds 2 to the code: a point 5 across and 12 down lies in row 1 and gives
        // kHitPadAdd + 2.
        const int top = rect.top + 11 * i;
        if (y < top || y >= top + 11)
            continue;
        if (x >= rect.left && x < rect.left + 11)
            return kHitPadAdd + 2 * i;
        if (x >= rect.left + 11 && x < rect.left + 22)
            return kHitPadDelete + 2 * i;
    }
    return 0;
}
