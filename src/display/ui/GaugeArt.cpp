#include "display/ui/GaugeArt.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

QImage DrawGaugeFaceImage(int size)
{
    if (size <= 0)
        return QImage();
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0, 0, 0));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(size / 2.0, size / 2.0);
    const double r = size / 2.0;

    // Chrome bezel: a conical sweep of light and dark greys.
    QConicalGradient chrome(c, 45.0);
    chrome.setColorAt(0.00, QColor(235, 235, 240));
    chrome.setColorAt(0.20, QColor(90, 92, 98));
    chrome.setColorAt(0.45, QColor(220, 222, 228));
    chrome.setColorAt(0.70, QColor(70, 72, 78));
    chrome.setColorAt(1.00, QColor(235, 235, 240));
    p.setPen(Qt::NoPen);
    p.setBrush(chrome);
    p.drawEllipse(c, r * 0.99, r * 0.99);

    // A dark groove between bezel and dial.
    p.setBrush(QColor(20, 20, 24));
    p.drawEllipse(c, r * 0.88, r * 0.88);
    QConicalGradient inner(c, 225.0);
    inner.setColorAt(0.0, QColor(200, 200, 205));
    inner.setColorAt(0.5, QColor(60, 60, 66));
    inner.setColorAt(1.0, QColor(200, 200, 205));
    p.setBrush(inner);
    p.drawEllipse(c, r * 0.855, r * 0.855);

    // The dial: deep grey to black with a soft highlight above the centre.
    QRadialGradient dial(c - QPointF(0, r * 0.25), r * 0.95);
    dial.setColorAt(0.0, QColor(48, 50, 56));
    dial.setColorAt(0.6, QColor(22, 23, 27));
    dial.setColorAt(1.0, QColor(6, 6, 8));
    p.setBrush(dial);
    p.drawEllipse(c, r * 0.83, r * 0.83);

    // Glass reflection across the upper part.
    QLinearGradient glass(QPointF(0, c.y() - r * 0.8), QPointF(0, c.y()));
    glass.setColorAt(0.0, QColor(255, 255, 255, 38));
    glass.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setBrush(glass);
    p.drawEllipse(QRectF(c.x() - r * 0.6, c.y() - r * 0.78, r * 1.2, r * 0.7));
    return image;
}

QImage DrawDashboardImage(int size)
{
    if (size <= 0)
        return QImage();
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient back(QPointF(0, 0), QPointF(0, size));
    back.setColorAt(0.0, QColor(34, 36, 40));
    back.setColorAt(0.5, QColor(14, 15, 17));
    back.setColorAt(1.0, QColor(28, 29, 33));
    p.fillRect(image.rect(), back);

    // A fine carbon weave: small alternating squares.
    const int cell = std::max(2, size / 100);
    for (int y = 0; y < size; y += cell)
        for (int x = 0; x < size; x += cell)
            if (((x / cell) + (y / cell)) % 2 == 0)
                p.fillRect(x, y, cell, cell, QColor(255, 255, 255, 7));

    // A soft light in the middle where the centre gauge sits.
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient light(QPointF(size / 2.0, size / 2.0), size * 0.55);
    light.setColorAt(0.0, QColor(80, 90, 110, 60));
    light.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.fillRect(image.rect(), light);
    return image;
}
