/*
 * Picks the dialog font, measures it and converts dialog units to pixels with the measured base
 * sizes.
 */
#include "ui/DialogUnits.h"

#include <QFontMetrics>
#include <cstdint>

namespace ui
{

QFont DialogFont(const char* /*name*/, int points)
{
    QFont font;
    font.setStyleHint(QFont::SansSerif);
    font.setFamily(QStringLiteral("Sans Serif"));
    // A size of zero or less falls back to 8 points.
    font.setPointSize(points > 0 ? points : 8);
    return font;
}

DialogUnitMetrics DialogUnitMetrics::FromFont(const QFont& font)
{
    const QFontMetrics fm(font);
    // The average width of the 52 Latin letters, rounded.
    const int letters = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    DialogUnitMetrics m;
    // Halves are rounded up: a total width of 390 gives 15, then 16 / 2 = 8 for an average of 7.5.
    m.baseX = (letters / 26 + 1) / 2;
    m.baseY = fm.height();
    if (m.baseX < 1)
        m.baseX = 1;
    if (m.baseY < 1)
        m.baseY = 1;
    return m;
}

namespace
{
// units * base / divisor, rounded half away from zero.
int Scale(int units, int base, int divisor)
{
    // The 64-bit product cannot overflow. With base 7 and divisor 4, 5 units give (35 + 2) / 4 =
    // 9, and -5 give -9.
    const std::int64_t p = static_cast<std::int64_t>(units) * base;
    const std::int64_t half = divisor / 2;
    return static_cast<int>(p >= 0 ? (p + half) / divisor : -((-p + half) / divisor));
}
} // namespace

int DialogUnitMetrics::ToPixelsX(int units) const
{
    return Scale(units, baseX, 4);
}

int DialogUnitMetrics::ToPixelsY(int units) const
{
    return Scale(units, baseY, 8);
}

QRect DialogUnitMetrics::MapRect(int x, int y, int cx, int cy) const
{
    // Corners are mapped, so that adjoining controls stay adjoining.
    const int left = ToPixelsX(x);
    const int top = ToPixelsY(y);
    // With baseX 7, x 2 and cx 1 span pixels 4 to 5; a width mapped alone would be 2.
    const int right = ToPixelsX(x + cx);
    const int bottom = ToPixelsY(y + cy);
    return QRect(left, top, right - left, bottom - top);
}

} // namespace ui
