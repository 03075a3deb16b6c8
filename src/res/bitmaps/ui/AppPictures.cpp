// The pictures of the application's own windows: the splash window, the banner of the about box
// and the page of the quick help. Plain drawings with the program's name.
#include "res/bitmaps/ui/Bitmaps.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace res
{

namespace
{

// The backgrounds run from kNight to kDeep, while DrawAppIcon runs the same pair the other way, so
// a change to either colour shows in both.
const QColor kNight(14, 32, 64);
const QColor kDeep(30, 70, 130);
const QColor kGlow(250, 180, 30);
const QColor kTrace(90, 230, 120);
const QColor kWhite(245, 247, 250);

// The size counts in the painter's units, so on a canvas of scale 2 a size of 44 covers 88 device
// pixels. The style hint steers Qt's font matching to a sans-serif face where no family has the
// given name.
QFont SansFont(int pixelSize, bool bold)
{
    QFont f(QStringLiteral("Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// Covers r completely with opaque colour, so it has to come before anything else drawn there.
void Background(QPainter& p, const QRect& r)
{
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0.0, kNight);
    g.setColorAt(1.0, kDeep);
    p.fillRect(r, g);
}

// A trace like a mixture reading swinging around its target, across the band of the picture.
void Trace(QPainter& p, const QRectF& band)
{
    // White with an alpha of 40 out of 255 keeps the three grid lines faint behind the curve.
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    for (int i = 1; i < 4; ++i)
    {
        const double y = band.top() + band.height() * i / 4.0;
        p.drawLine(QPointF(band.left(), y), QPointF(band.right(), y));
    }
    QPainterPath path;
    const int steps = 120;
    // Counting up to and including steps gives 121 points, the last at t = 1, so the curve reaches
    // the right edge.
    for (int i = 0; i <= steps; ++i)
    {
        const double t = static_cast<double>(i) / steps;
        // Height in the band as a fraction from its top. The two swings add up to at most 0.28 +
        // 0.08 = 0.36 around 0.5, so v stays between 0.14 and 0.86 and the curve inside the band.
        // At t = 0 both sines are zero and it starts halfway up.
        const double v =
            0.5 + 0.28 * std::sin(t * 13.0) * std::exp(-1.6 * t) + 0.08 * std::sin(t * 41.0);
        const QPointF pt(band.left() + t * band.width(), band.top() + v * band.height());
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    p.setPen(QPen(kTrace, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// A small dial with its needle, centre c and radius r.
void Dial(QPainter& p, const QPointF& c, double r, double needleDeg)
{
    p.setPen(QPen(kWhite, 2));
    p.setBrush(QColor(255, 255, 255, 25));
    p.drawEllipse(c, r, r);
    p.setPen(QPen(QColor(220, 50, 40), 4, Qt::SolidLine, Qt::FlatCap));
    // Qt takes arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The red
    // runs from -30 to 30 degrees, the last quarter of the 240 degree scale.
    p.drawArc(QRectF(c.x() - r * 0.8, c.y() - r * 0.8, r * 1.6, r * 1.6), -30 * 16, 60 * 16);
    p.setPen(QPen(kWhite, 1.5));
    // Nine ticks from 210 down to -30 degrees. Each helper line starts out horizontal with the
    // wanted length and setAngle turns it about c, so the two p2 points are the ends of the tick.
    for (int a = 210; a >= -30; a -= 30)
    {
        QLineF outer(c, c + QPointF(r * 0.95, 0));
        outer.setAngle(a);
        QLineF inner(c, c + QPointF(r * 0.78, 0));
        inner.setAngle(a);
        p.drawLine(inner.p2(), outer.p2());
    }
    QLineF needle(c, c + QPointF(r * 0.75, 0));
    needle.setAngle(needleDeg);
    p.setPen(QPen(kGlow, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(needle);
    // The hub comes last so that it covers the root of the needle.
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawEllipse(c, r * 0.08, r * 0.08);
}

// A picture of size units with scale pixels per unit, drawn on in units.
QImage Canvas(const QSize& size, int scale)
{
    // With a size of 480 x 300 and scale 2 the image has 960 x 600 pixels, and the device pixel
    // ratio lets the painter keep working in 480 x 300. The new image is uninitialised, so the
    // caller must cover all of it before it is shown.
    QImage img(size * scale, QImage::Format_RGB32);
    img.setDevicePixelRatio(scale);
    return img;
}

// Leaves its pen and bold font set in the painter; callers choose their own before the next text.
void Name(QPainter& p, const QRect& r, int pixels, Qt::Alignment align)
{
    p.setPen(kWhite);
    p.setFont(SansFont(pixels, true));
    p.drawText(r, align, QStringLiteral("VELMARIST"));
}

QImage DrawSplash(int scale)
{
    const QRect all(0, 0, 480, 300);
    QImage img = Canvas(all.size(), scale);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    Background(p, all);
    Trace(p, QRectF(24, 170, 432, 90));
    Dial(p, QPointF(392, 92), 58, 70);
    Name(p, QRect(28, 40, 320, 56), 44, Qt::AlignLeft | Qt::AlignVCenter);
    p.setPen(kGlow);
    p.setFont(SansFont(26, false));
    p.drawText(QRect(30, 96, 320, 34), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Data Logger"));
    p.setPen(QColor(200, 210, 225));
    p.setFont(SansFont(14, false));
    p.drawText(QRect(30, 132, 320, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Version 3.4.0"));
    p.setPen(QPen(kGlow, 3));
    p.drawLine(QPointF(0, all.height() - 6), QPointF(all.width(), all.height() - 6));
    return img;
}

QImage DrawAboutBanner(int scale)
{
    const QRect all(0, 0, 536, 96);
    QImage img = Canvas(all.size(), scale);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    Background(p, all);
    // The curve ends at x = 450 and the dial, 32 around 494, starts at 462, so the two do not
    // touch.
    Trace(p, QRectF(280, 14, 170, 68));
    Dial(p, QPointF(494, 48), 32, 60);
    Name(p, QRect(18, 12, 240, 40), 30, Qt::AlignLeft | Qt::AlignVCenter);
    p.setPen(kGlow);
    p.setFont(SansFont(18, false));
    p.drawText(QRect(20, 52, 240, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Data Logger V3.4.0"));
    return img;
}

// A sketch of the main window with the keys that work in it.
QImage DrawQuickHelp(int scale)
{
    const QSize size(800, 676);
    QImage img = Canvas(size, scale);
    // Background covers just the banner here, so the rest of the canvas needs this fill.
    img.fill(QColor(248, 248, 244));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect banner(0, 0, size.width(), 64);
    Background(p, banner);
    Name(p, QRect(24, 8, 300, 48), 32, Qt::AlignLeft | Qt::AlignVCenter);
    // Measured with the same font that Name uses, because the width depends on the face found on
    // the system. The subtitle then starts 16 units after the name; size and text must stay equal
    // in both places.
    const int nameWidth =
        QFontMetrics(SansFont(32, true)).horizontalAdvance(QStringLiteral("VELMARIST"));
    p.setPen(kGlow);
    p.setFont(SansFont(22, false));
    p.drawText(QRect(24 + nameWidth + 16, 8, 540, 48), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Data Logger - Schnell-Hilfe"));

    // The window: toolbar, plots and status bar.
    const QRectF win(24, 84, 360, 250);
    p.setPen(QPen(QColor(60, 60, 70), 1.5));
    p.setBrush(QColor(230, 232, 236));
    p.drawRoundedRect(win, 4, 4);
    p.setBrush(QColor(210, 214, 222));
    p.drawRect(QRectF(win.left(), win.top(), win.width(), 26));
    for (int i = 0; i < 9; ++i)
    {
        p.setBrush(i == 5 ? QColor(215, 40, 40) : QColor(120, 130, 150));
        p.drawRoundedRect(QRectF(win.left() + 8 + i * 24, win.top() + 5, 17, 17), 3, 3);
    }
    // The plot area is y 116 to 304, between the toolbar that ends at 110 and the status bar that
    // starts at 312.
    const QRectF plots(win.left() + 6, win.top() + 32, win.width() - 12, win.height() - 62);
    p.fillRect(plots, QColor(16, 24, 34));
    Trace(p, plots.adjusted(4, 6, -4, -6));
    p.setPen(QPen(QColor(60, 60, 70), 1));
    p.setBrush(QColor(210, 214, 222));
    p.drawRect(QRectF(win.left(), win.bottom() - 22, win.width(), 22));
    // Beside it the dashboard with one instrument.
    const QRect dash(410, 84, 366, 250);
    // Without the restore the clip would stay on and hide the key list below.
    p.save();
    p.setClipRect(dash);
    Background(p, dash);
    p.restore();
    Dial(p, QPointF(dash.center()), 100, 80);

    struct Line
    {
        const char* key;
        const char* what;
    };
    static const Line kLines[] = {
        {"Enter", "Datenaufzeichnung starten / stoppen"},
        {"Leertaste", "Anzeige anhalten / weiterlaufen lassen"},
        {"1", "Diagramme"},
        {"2, D", "Armaturenbrett"},
        {"O, P, T", "überlagerte Diagramme, Diagramme, Textanzeigen"},
        {"U", "AFR / Lambda umschalten"},
        {"M", "Markierung setzen"},
        {"Rücktaste", "letzte Markierung löschen"},
        {"Pfeile, Bild, Pos1, Ende", "in der Aufzeichnung blättern"},
        {"C", "Bildschirmfoto in die Zwischenablage"},
        {"S", "Verbindungseinstellungen"},
        {"F1", "diese Hilfe"},
    };
    // Twelve rows of 22 units from 350 end at 612, which fits the height of 676; a longer list
    // needs a taller size.
    int y = 350;
    for (const Line& l : kLines)
    {
        p.setPen(QPen(QColor(60, 60, 70), 1));
        p.setBrush(QColor(236, 238, 242));
        p.drawRoundedRect(QRectF(28, y, 190, 20), 4, 4);
        p.setPen(QColor(20, 30, 60));
        p.setFont(SansFont(13, true));
        p.drawText(QRectF(28, y, 190, 20), Qt::AlignCenter, QString::fromUtf8(l.key));
        p.setFont(SansFont(14, false));
        p.drawText(QRectF(234, y, 540, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromUtf8(l.what));
        y += 22;
    }
    return img;
}

} // namespace

// The corners outside the rounded square stay transparent, hence the format with alpha. At 32
// pixels the scale is 0.5, so the dial's pen of width 2 comes out one pixel wide.
QImage DrawAppIcon(int pixels)
{
    QImage img(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a grid of 64 x 64 and scaled, pens included.
    p.scale(pixels / 64.0, pixels / 64.0);
    QLinearGradient g(QPointF(0, 0), QPointF(64, 64));
    g.setColorAt(0.0, kDeep);
    g.setColorAt(1.0, kNight);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    Dial(p, QPointF(32, 34), 24, 60);
    return img;
}

QImage DrawAppPicture(int id, int scale)
{
    // A null image is the answer both for a scale below 1 and for an unknown id; callers test for
    // it with isNull.
    if (scale < 1)
        return QImage();
    switch (id)
    {
    case kBitmapSplash:
        return DrawSplash(scale);
    case kBitmapAbout:
        return DrawAboutBanner(scale);
    case kBitmapQuickHelp:
        return DrawQuickHelp(scale);
    default:
        return QImage();
    }
}

} // namespace res
