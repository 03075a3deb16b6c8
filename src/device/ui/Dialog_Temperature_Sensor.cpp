/*
 * Shows a picture of two sensors and reports which of two buttons was checked on OK. OnInitDialog
 * takes the picture from the program's bitmaps or, failing that, has DrawSensorPicture make it and
 * registers the result. The answer is in m_Silver and m_Gold: clicks update them, OnOK reads both
 * buttons again and OnCancel clears both.
 */
#include "device/ui/Dialog_Temperature_Sensor.h"

#include "res/bitmaps/ui/Bitmaps.h"
#include "res/dialogs/DeviceDialogTemplates.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace
{

// One sensor standing upright: connector on top, hexagon nut, threaded tip below.
void DrawSensor(QPainter& p, int centreX, const QColor& metal, const QString& caption)
{
    const QColor dark = metal.darker(170);
    const QColor light = metal.lighter(140);

    // Connector housing with its clip.
    p.setPen(QPen(QColor(30, 30, 30), 1.5));
    p.setBrush(QColor(45, 45, 50));
    p.drawRoundedRect(QRectF(centreX - 34, 28, 68, 58), 6, 6);
    p.setBrush(QColor(70, 70, 78));
    p.drawRect(QRectF(centreX - 12, 18, 24, 12));

    // Hexagon nut, shaded across its faces.
    QLinearGradient nut(centreX - 50, 0, centreX + 50, 0);
    nut.setColorAt(0.0, dark);
    nut.setColorAt(0.35, light);
    nut.setColorAt(0.65, metal);
    nut.setColorAt(1.0, dark);
    p.setPen(QPen(dark.darker(130), 1.5));
    p.setBrush(nut);
    p.drawRect(QRectF(centreX - 50, 86, 100, 46));
    p.setPen(QPen(dark, 1.0));
    p.drawLine(QPointF(centreX - 17, 86), QPointF(centreX - 17, 132));
    p.drawLine(QPointF(centreX + 17, 86), QPointF(centreX + 17, 132));

    // Threaded body narrowing to the tip.
    QLinearGradient body(centreX - 26, 0, centreX + 26, 0);
    body.setColorAt(0.0, dark);
    body.setColorAt(0.4, light);
    body.setColorAt(1.0, dark);
    p.setPen(QPen(dark.darker(130), 1.2));
    p.setBrush(body);
    QPainterPath thread;
    thread.moveTo(centreX - 26, 132);
    thread.lineTo(centreX + 26, 132);
    thread.lineTo(centreX + 22, 196);
    thread.lineTo(centreX - 22, 196);
    thread.closeSubpath();
    p.drawPath(thread);
    p.setPen(QPen(dark.darker(150), 1.0));
    for (int y = 138; y < 196; y += 6)
    {
        // The body narrows from a half width of 26 at y 132 to 22 at y 196, and each line takes
        // its half width from that slope: 25.625 at y 138. The right end lies 3 lower, half the
        // spacing, which gives the slant; the last line starts at y 192 and ends at 195, still
        // inside the body.
        const double half = 26.0 - (y - 132) * 4.0 / 64.0;
        p.drawLine(QPointF(centreX - half, y), QPointF(centreX + half, y + 3));
    }
    p.setBrush(body);
    p.drawRoundedRect(QRectF(centreX - 9, 196, 18, 22), 5, 5);

    p.setPen(QColor(20, 20, 20));
    QFont f = p.font();
    f.setPixelSize(15);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(centreX - 90, 226, 180, 24), Qt::AlignCenter, caption);
}

} // namespace

Dialog_Temperature_Sensor::Dialog_Temperature_Sensor(QWidget* parent)
    : ui::Dialog(res::dialogs::TemperatureSensorTemplate(), parent)
{
    Map().Command(1952, [this] { m_Silver = IsDlgButtonChecked(1952) ? 1 : 0; });
    Map().Command(1953, [this] { m_Gold = IsDlgButtonChecked(1953) ? 1 : 0; });
}

QImage Dialog_Temperature_Sensor::DrawSensorPicture(int scale)
{
    QImage image(QSize(400, 260) * scale, QImage::Format_RGB888);
    // The ratio is set before the painter starts, so the drawing below stays in 400 x 260 units at
    // any scale: with scale 2 the image has 800 x 520 pixels.
    image.setDevicePixelRatio(scale);
    image.fill(QColor(236, 236, 232));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(190, 190, 185), 1.0));
    p.drawLine(200, 12, 200, 248);
    DrawSensor(p, 100, QColor(192, 194, 200), QStringLiteral("Silber"));
    DrawSensor(p, 300, QColor(212, 175, 55), QStringLiteral("Gold"));
    // The painter has to let go of the image before it is handed out.
    p.end();
    return image;
}

bool Dialog_Temperature_Sensor::OnInitDialog()
{
    ui::Dialog::OnInitDialog();
    QImage picture = res::LoadBitmapImage(kPictureBitmap);
    if (picture.isNull())
    {
        // The program's bitmaps do not carry this one: it is drawn here once and kept.
        picture = DrawSensorPicture();
        res::RegisterBitmap(kPictureBitmap, picture);
    }
    if (auto* label = Item<QLabel>(3401))
    {
        // A bitmap static takes the size of its bitmap; on a screen with more pixels per
        // unit the drawing has them.
        const int scale = static_cast<int>(std::ceil(devicePixelRatioF()));
        // Only a picture of exactly 400 x 260 pixels gives way to a finer drawing; one of another
        // size is shown as it is. A ratio of 1.25 is rounded up to scale 2.
        label->setPixmap(QPixmap::fromImage(
            scale > 1 && picture.size() == QSize(400, 260) ? DrawSensorPicture(scale) : picture));
        // picture is still the one at scale 1, so its size is the label's size in units, not the
        // pixel count of the finer drawing.
        label->resize(picture.size());
    }
    return true;
}

void Dialog_Temperature_Sensor::OnOK()
{
    // A click handler sets only its own field, so both buttons are read here to make the two
    // fields agree with what is shown.
    m_Silver = IsDlgButtonChecked(1952) ? 1 : 0;
    m_Gold = IsDlgButtonChecked(1953) ? 1 : 0;
    EndDialog(ui::IDOK);
}

void Dialog_Temperature_Sensor::OnCancel()
{
    m_Silver = 0;
    m_Gold = 0;
    EndDialog(ui::IDCANCEL);
}
