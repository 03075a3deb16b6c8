// The toolbar pictures: simple drawings on a 32 x 32 grid, scaled to each icon size, one per
// button of the main toolbar in its order.
#include "res/bitmaps/ToolbarButtons.h"
#include "res/bitmaps/ui/Bitmaps.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <functional>

namespace res
{

namespace
{

const QColor kInk(40, 40, 48);
const QColor kPaper(252, 252, 248);

// The width is in units of the 32 grid: the default 1.6 becomes 0.8 pixels in a 16 pixel icon.
QPen Ink(double w = 1.6)
{
    return QPen(kInk, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The sheet comes first and the folded corner over it. With lines set, four text lines follow at y
// 13, 17, 21 and 25. Pen and brush stay changed, so a caller sets its own for what it adds.
void Page(QPainter& p, bool lines)
{
    QPolygonF page({{7, 3}, {20, 3}, {26, 9}, {26, 29}, {7, 29}});
    p.setPen(Ink());
    p.setBrush(kPaper);
    p.drawPolygon(page);
    p.setBrush(QColor(210, 210, 205));
    p.drawPolygon(QPolygonF({{20, 3}, {20, 9}, {26, 9}}));
    if (lines)
    {
        p.setPen(QPen(QColor(90, 110, 160), 1.6));
        for (int y = 13; y <= 25; y += 4)
            p.drawLine(QPointF(10, y), QPointF(23, y));
    }
}

void DrawNew(QPainter& p)
{
    Page(p, false);
    p.setPen(QPen(QColor(230, 170, 0), 2.2, Qt::SolidLine, Qt::RoundCap));
    const QPointF c(22, 22);
    for (int i = 0; i < 4; ++i)
    {
        p.drawLine(c + QPointF(-5, 0), c + QPointF(5, 0));
        p.drawLine(c + QPointF(0, -5), c + QPointF(0, 5));
        // The diagonal arms use 3.5 in each direction, a length of about 4.95, to match the
        // straight arms of 5.
        p.drawLine(c + QPointF(-3.5, -3.5), c + QPointF(3.5, 3.5));
        p.drawLine(c + QPointF(-3.5, 3.5), c + QPointF(3.5, -3.5));
    }
}

void DrawOpen(QPainter& p)
{
    p.setPen(Ink());
    p.setBrush(QColor(220, 170, 50));
    p.drawPolygon(QPolygonF({{3, 8}, {11, 8}, {14, 11}, {26, 11}, {26, 27}, {3, 27}}));
    p.setBrush(QColor(250, 210, 90));
    // The front flap is drawn after the back of the folder and hides its lower part.
    p.drawPolygon(QPolygonF({{3, 27}, {8, 15}, {30, 15}, {26, 27}}));
}

void DrawSave(QPainter& p)
{
    p.setPen(Ink());
    p.setBrush(QColor(50, 90, 170));
    p.drawPolygon(QPolygonF({{4, 4}, {25, 4}, {28, 7}, {28, 28}, {4, 28}}));
    p.setBrush(kPaper);
    p.drawRect(QRectF(8, 4, 15, 9));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(9, 18, 14, 10));
    p.setBrush(kInk);
    p.drawRect(QRectF(18, 5.5, 3, 6));
}

void DrawComment(QPainter& p)
{
    Page(p, true);
    p.save();
    // The pencil is described upright around its own origin and then turned. Its tip at (0, 9)
    // lands at about (15.6, 26.4) on the grid, pointing to the lower left onto the page.
    p.translate(22, 20);
    p.rotate(45);
    p.setPen(Ink(1.2));
    p.setBrush(QColor(240, 190, 40));
    p.drawRect(QRectF(-2.5, -11, 5, 15));
    p.setBrush(QColor(230, 200, 160));
    p.drawPolygon(QPolygonF({{-2.5, 4}, {2.5, 4}, {0, 9}}));
    p.restore();
}

void DrawPrint(QPainter& p)
{
    p.setPen(Ink());
    p.setBrush(kPaper);
    p.drawRect(QRectF(9, 3, 14, 10));
    // The order makes the paper path: the body covers the foot of the upper sheet, and the lower
    // sheet is then drawn over the body.
    p.setBrush(QColor(150, 150, 160));
    p.drawRoundedRect(QRectF(3, 12, 26, 11), 2, 2);
    p.setBrush(kPaper);
    p.drawRect(QRectF(9, 19, 14, 10));
    p.setBrush(QColor(60, 200, 60));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(25, 16), 1.6, 1.6);
}

void DrawConnect(QPainter& p)
{
    // A serial connector with its cable.
    p.setPen(Ink());
    p.setBrush(QColor(170, 175, 190));
    p.drawPolygon(QPolygonF({{3, 9}, {23, 9}, {20, 21}, {6, 21}}));
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QPointF(6.5 + i * 3.3, 13), 1.1, 1.1);
    // The second row starts about half a step of 3.3 further right than the first, so its four
    // pins sit between the five above.
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QPointF(8.2 + i * 3.3, 17.2), 1.1, 1.1);
    QPainterPath cable;
    cable.moveTo(13, 21);
    cable.cubicTo(13, 30, 28, 30, 28, 18);
    cable.lineTo(28, 6);
    p.setPen(QPen(QColor(40, 40, 40), 2.6, Qt::SolidLine, Qt::RoundCap));
    // The path is open, but a brush would still fill it, and the dark one from the pins is still
    // set.
    p.setBrush(Qt::NoBrush);
    p.drawPath(cable);
}

void DrawStart(QPainter& p)
{
    p.setPen(Ink(1.4));
    p.setBrush(QColor(215, 30, 30));
    p.drawEllipse(QPointF(16, 16), 11, 11);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 140, 140));
    // The highlight sits up and to the left of the centre.
    p.drawEllipse(QPointF(12.5, 12.5), 3, 3);
}

void DrawStop(QPainter& p)
{
    p.setPen(Ink(1.4));
    p.setBrush(QColor(60, 70, 90));
    p.drawRoundedRect(QRectF(6, 6, 20, 20), 2, 2);
}

void DrawPause(QPainter& p)
{
    p.setPen(Ink(1.4));
    p.setBrush(QColor(235, 140, 20));
    // The bars span 7 to 14 and 18 to 25, which puts the pair evenly around the middle at 16.
    p.drawRoundedRect(QRectF(7, 5, 7, 22), 1.5, 1.5);
    p.drawRoundedRect(QRectF(18, 5, 7, 22), 1.5, 1.5);
}

void DrawPlots(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 30, 40));
    p.drawRect(QRectF(3, 4, 26, 24));
    p.setPen(QPen(QColor(80, 90, 100), 1));
    for (int y = 10; y < 28; y += 6)
        p.drawLine(QPointF(3, y), QPointF(29, y));
    QPainterPath curve;
    curve.moveTo(4, 22);
    curve.cubicTo(10, 6, 14, 26, 20, 14);
    curve.cubicTo(23, 8, 26, 12, 28, 9);
    p.setPen(QPen(QColor(60, 230, 60), 2.2));
    // Without this the dark brush of the panel would fill the area under the curve.
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
}

// A gauge for several buttons; angles run counter-clockwise from three o'clock. The face of radius
// 13 around (16, 18) reaches down to y = 31, so there is hardly room for a larger one on the grid.
void Dial(QPainter& p, double angleDeg, bool redZone)
{
    const QPointF c(16, 18);
    p.setPen(Ink(1.4));
    p.setBrush(QColor(245, 245, 240));
    p.drawEllipse(c, 13, 13);
    if (redZone)
    {
        p.setPen(QPen(QColor(220, 30, 30), 3, Qt::SolidLine, Qt::FlatCap));
        // From -30 degrees over a span of 70, so the red ends at 40. The needle of DrawRpm at 20
        // degrees therefore points into it.
        p.drawArc(QRectF(c.x() - 10, c.y() - 10, 20, 20), -30 * 16, 70 * 16);
    }
    p.setPen(QPen(kInk, 1.2));
    // Seven ticks, 40 degrees apart, from 210 to -30.
    for (int a = 210; a >= -30; a -= 40)
    {
        QLineF tick(c, c + QPointF(12, 0));
        tick.setAngle(a);
        QLineF inner(c, c + QPointF(9, 0));
        inner.setAngle(a);
        p.drawLine(inner.p2(), tick.p2());
    }
    QLineF needle(c, c + QPointF(10, 0));
    needle.setAngle(angleDeg);
    p.setPen(QPen(QColor(210, 40, 20), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(needle);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawEllipse(c, 2, 2);
}

void DrawGauges(QPainter& p)
{
    Dial(p, 60, false);
}

// Pole and cloth keep to the upper left, which leaves the lower right free for the plus or the
// cross that the marker buttons add.
void Flag(QPainter& p, const QColor& cloth)
{
    p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7, 4), QPointF(7, 29));
    p.setPen(Ink(1.2));
    p.setBrush(cloth);
    p.drawPolygon(QPolygonF({{8, 5}, {22, 9}, {8, 15}}));
}

void DrawMarkerAdd(QPainter& p)
{
    Flag(p, QColor(40, 120, 230));
    p.setPen(QPen(QColor(20, 160, 40), 3.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(22, 17), QPointF(22, 29));
    p.drawLine(QPointF(16, 23), QPointF(28, 23));
}

void DrawMarkerDelete(QPainter& p)
{
    Flag(p, QColor(40, 120, 230));
    p.setPen(QPen(QColor(215, 30, 30), 3.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(17, 18), QPointF(27, 28));
    p.drawLine(QPointF(27, 18), QPointF(17, 28));
}

void DrawAlarm(QPainter& p)
{
    QPainterPath bell;
    bell.moveTo(6, 24);
    bell.cubicTo(9, 21, 8, 16, 9, 12);
    bell.cubicTo(10, 6, 22, 6, 23, 12);
    bell.cubicTo(24, 16, 23, 21, 26, 24);
    bell.closeSubpath();
    p.setPen(Ink(1.4));
    p.setBrush(QColor(250, 200, 40));
    p.drawPath(bell);
    p.drawEllipse(QPointF(16, 26), 3, 2.5);
    p.drawEllipse(QPointF(16, 5.5), 1.6, 1.6);
    p.setPen(QPen(QColor(215, 30, 30), 1.8, Qt::SolidLine, Qt::RoundCap));
    // The two arcs mirror each other about x = 16: 120 to 220 degrees on the left, -40 to 60 on
    // the right.
    p.drawArc(QRectF(1, 6, 8, 14), 120 * 16, 100 * 16);
    p.drawArc(QRectF(23, 6, 8, 14), -40 * 16, 100 * 16);
}

void DrawRpm(QPainter& p)
{
    Dial(p, 20, true);
}

void DrawSwitchPoint(QPainter& p)
{
    p.setPen(QPen(QColor(120, 120, 130), 1.4, Qt::DashLine));
    p.drawLine(QPointF(2, 16), QPointF(30, 16));
    QPainterPath wave;
    wave.moveTo(3, 25);
    wave.lineTo(9, 25);
    wave.lineTo(12, 7);
    wave.lineTo(19, 7);
    wave.lineTo(22, 25);
    wave.lineTo(29, 25);
    p.setPen(QPen(QColor(20, 120, 200), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(wave);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(215, 30, 30));
    // The dots mark where the slopes of the wave cross the dashed line at y = 16. The rising slope
    // from (9, 25) to (12, 7) passes it at x = 10.5 and the falling one at 20.5; move the dots
    // along if the wave changes.
    p.drawEllipse(QPointF(10.6, 16), 2.6, 2.6);
    p.drawEllipse(QPointF(20.4, 16), 2.6, 2.6);
}

void DrawCanBus(QPainter& p)
{
    p.setPen(QPen(QColor(230, 120, 20), 2.4));
    p.drawLine(QPointF(2, 22), QPointF(30, 22));
    p.setPen(QPen(QColor(20, 120, 200), 2.4));
    p.drawLine(QPointF(2, 26), QPointF(30, 26));
    p.setPen(Ink(1.2));
    p.setBrush(QColor(120, 190, 120));
    for (int i = 0; i < 3; ++i)
    {
        // The boxes start at x 4, 13.5 and 23 and are 7 wide, so the last ends at 30 together with
        // the bus lines. Each stub runs down to y = 26 and so touches both lines.
        const double x = 4 + i * 9.5;
        p.setPen(QPen(kInk, 1.4));
        p.drawLine(QPointF(x + 3.5, 14), QPointF(x + 3.5, 26));
        p.setPen(Ink(1.2));
        p.drawRect(QRectF(x, 5, 7, 9));
    }
}

// The glyph is centred in the square around the circle. Its pixel size of 20 is in grid units and
// shrinks with the icon like the rest.
void Badge(QPainter& p, const QColor& fill, const QString& glyph)
{
    p.setPen(Ink(1.4));
    p.setBrush(fill);
    p.drawEllipse(QPointF(16, 16), 13, 13);
    QFont f;
    f.setStyleHint(QFont::SansSerif);
    f.setBold(true);
    f.setPixelSize(20);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, glyph);
}

void DrawAbout(QPainter& p)
{
    Badge(p, QColor(40, 100, 200), QStringLiteral("i"));
}

void DrawQuickHelp(QPainter& p)
{
    Badge(p, QColor(20, 150, 110), QStringLiteral("?"));
}

using Art = void (*)(QPainter&);
// The index is the button's place in the strip, so the order must follow the toolbar's. If
// kToolbarButtonCount grows without a new entry here, the array still compiles with a null pointer
// at its end, and DrawToolbarStrip would call it.
constexpr Art kArt[kToolbarButtonCount] = {
    DrawNew,  DrawOpen,        DrawSave,   DrawComment, DrawPrint,     DrawConnect,      DrawStart,
    DrawStop, DrawPause,       DrawPlots,  DrawGauges,  DrawMarkerAdd, DrawMarkerDelete, DrawAlarm,
    DrawRpm,  DrawSwitchPoint, DrawCanBus, DrawAbout,   DrawQuickHelp};

// Turns one premultiplied pixel of a cell into the opaque colour for the strip, in the look of the
// variant.
QRgb Finish(QRgb argb, int variant)
{
    // Unpremultiplied colour of the drawing; edges are blended over a light grey so that no
    // half-transparent pixel remains.
    const int a = qAlpha(argb);
    int r = qRed(argb), g = qGreen(argb), b = qBlue(argb);
    if (a > 0 && a < 255)
    {
        // Undoes the premultiplication and then blends over grey 236. For an alpha of 128 and a
        // stored red of 64 this gives 127 and then (127 * 128 + 236 * 127) / 255 = 181.
        r = std::min(255, r * 255 / a);
        g = std::min(255, g * 255 / a);
        b = std::min(255, b * 255 / a);
        r = (r * a + 236 * (255 - a)) / 255;
        g = (g * a + 236 * (255 - a)) / 255;
        b = (b * a + 236 * (255 - a)) / 255;
    }
    if (variant == 1)
    {
        // Hot moves each channel a quarter of the way to white: 40 becomes 93.
        r = r + (255 - r) / 4;
        g = g + (255 - g) / 4;
        b = b + (255 - b) / 4;
    }
    else if (variant == 2)
    {
        // Disabled keeps just the brightness, squeezed into the greys from 120 for black to 220
        // for white.
        const int lum = (r * 30 + g * 59 + b * 11) / 100;
        r = g = b = 120 + lum * 100 / 255;
    }
    QRgb out = qRgb(r, g, b);
    if (out == (kToolbarMaskColour | 0xFF000000u))
        out = qRgb(254, 0, 254); // never the mask colour by chance
    return out;
}

} // namespace

// Draws each icon into a cell of its own and copies the covered pixels to its place in the strip;
// whatever is left over keeps the mask colour. The corner pixel that names the mask is set after
// the icons, so the first icon cannot overwrite it.
QImage DrawToolbarStrip(int pixels, int width, int variant)
{
    if (pixels <= 0 || width < pixels)
        return QImage();
    QImage strip(width, pixels, QImage::Format_RGB888);
    strip.fill(QColor::fromRgb(kToolbarMaskColour));
    // A strip 304 wide with 16 pixel icons holds 19. A narrower one drops the last buttons, and a
    // wider one leaves background at its right end.
    const int count = std::min(kToolbarButtonCount, width / pixels);
    for (int i = 0; i < count; ++i)
    {
        QImage cell(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        cell.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixels of the cell are read below.
            QPainter p(&cell);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setRenderHint(QPainter::TextAntialiasing, true);
            p.scale(pixels / 32.0, pixels / 32.0);
            kArt[i](p);
        }
        // The cut is at an alpha of 110 out of 255, about 43 percent coverage. It makes a hard
        // edge, since the strip has no alpha channel.
        for (int y = 0; y < pixels; ++y)
        {
            const QRgb* src = reinterpret_cast<const QRgb*>(cell.constScanLine(y));
            for (int x = 0; x < pixels; ++x)
            {
                // Pixels less than half covered stay background (the mask colour).
                if (qAlpha(src[x]) >= 110)
                    strip.setPixel(i * pixels + x, y, Finish(src[x], variant));
            }
        }
    }
    // The first pixel of the bitmap's rows (the lower left one) names the mask colour.
    strip.setPixel(0, pixels - 1, kToolbarMaskColour);
    return strip;
}

} // namespace res
