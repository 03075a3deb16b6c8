#pragma once
// Checks of what a saved picture shows: ink (pixels that differ from the area's own background)
// in the place of a control, and the same place in two pictures.
#include <QHash>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace picture_checks
{

// Pixels of the area that differ from its most frequent colour (its background).
inline int InkPixels(const QImage& image, const QRect& area)
{
    const QRect r = area.intersected(image.rect());
    QHash<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y)];
    int background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        background = std::max(background, it.value());
    return static_cast<int>(r.width()) * static_cast<int>(r.height()) - background;
}

// The mean difference of two pictures of one size per pixel and channel (0-255); 255 for
// pictures of different sizes.
inline double MeanDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 255.0;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
        {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

// The place of a child widget in a picture of its top-level window.
inline QRect PlaceIn(const QWidget* window, const QWidget* child)
{
    return QRect(child->mapTo(window, QPoint(0, 0)), child->size());
}

// Whether the picture of the window shows the child as the child draws itself.
inline bool ShowsWidget(const QImage& picture, const QWidget* window, QWidget* child)
{
    const QImage own = child->grab().toImage().convertToFormat(picture.format());
    return picture.copy(PlaceIn(window, child)) == own;
}

} // namespace picture_checks
