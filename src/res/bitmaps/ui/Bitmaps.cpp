/*
 * Hands out the program's bitmaps by id from a cache that one mutex guards. The first request for
 * an id draws it, as a toolbar strip if the id belongs to one and else as an application picture,
 * and later requests share the stored image. A registered image takes the cache entry and also
 * marks the id as replaced, which makes the scaled drawing step aside so that BitmapPixmap falls
 * back to the stored image. Unregistering drops both, and the next request draws afresh.
 */
#include "res/bitmaps/ui/Bitmaps.h"

#include "res/bitmaps/ToolbarButtons.h"

#include <QWidget>
#include <cmath>
#include <map>
#include <mutex>
#include <set>

namespace res
{

namespace
{
// Built on first use; callers must hold Lock() while they use the map, as with the set below.
std::map<int, QImage>& Registered()
{
    static std::map<int, QImage> images;
    return images;
}

// The ids whose bitmap a tool or test put in place of the program's own drawing.
std::set<int>& Replaced()
{
    static std::set<int> ids;
    return ids;
}

std::mutex& Lock()
{
    static std::mutex m;
    return m;
}

// The toolbar strip of an id drawn with scale pixels per pixel; null for another id.
QImage DrawStrip(int id, int scale)
{
    for (const ToolbarStrips& s : kToolbarStrips)
    {
        const int variant = id == s.normal ? 0 : id == s.hot ? 1 : id == s.disabled ? 2 : -1;
        if (variant >= 0)
            return DrawToolbarStrip(s.pixels * scale, s.width * scale, variant);
    }
    return QImage();
}

QImage Draw(int id)
{
    QImage strip = DrawStrip(id, 1);
    return strip.isNull() ? DrawAppPicture(id) : strip;
}
} // namespace

Dib ImageToDib(const QImage& image)
{
    Dib dib;
    if (image.isNull())
        return dib;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    dib.width = rgb.width();
    dib.height = rgb.height();
    // Rounds the row up to a multiple of four bytes: a width of 5 needs 15 bytes and gets 16.
    dib.stride = (dib.width * 3 + 3) & ~3;
    dib.bottomUp = true;
    dib.bits.assign(static_cast<std::size_t>(dib.stride) * dib.height, 0);
    for (int y = 0; y < dib.height; ++y)
    {
        const uchar* src = rgb.constScanLine(dib.height - 1 - y);
        std::uint8_t* dst = dib.bits.data() + static_cast<std::size_t>(y) * dib.stride;
        for (int x = 0; x < dib.width; ++x)
        {
            dst[x * 3 + 0] = src[x * 3 + 2];
            dst[x * 3 + 1] = src[x * 3 + 1];
            dst[x * 3 + 2] = src[x * 3 + 0];
        }
    }
    return dib;
}

QImage DibToImage(const Dib& dib)
{
    // Rejects sizes that would make the loop read past the end of bits.
    if (dib.width <= 0 || dib.height <= 0 || dib.stride < dib.width * 3 ||
        dib.bits.size() < static_cast<std::size_t>(dib.stride) * dib.height)
        return QImage();
    QImage image(dib.width, dib.height, QImage::Format_RGB888);
    for (int y = 0; y < dib.height; ++y)
    {
        const int row = dib.bottomUp ? dib.height - 1 - y : y;
        const std::uint8_t* src = dib.bits.data() + static_cast<std::size_t>(row) * dib.stride;
        uchar* dst = image.scanLine(y);
        for (int x = 0; x < dib.width; ++x)
        {
            dst[x * 3 + 0] = src[x * 3 + 2];
            dst[x * 3 + 1] = src[x * 3 + 1];
            dst[x * 3 + 2] = src[x * 3 + 0];
        }
    }
    return image;
}

QImage LoadBitmapImage(int id)
{
    // Held during the drawing too, so an id is drawn once even if two threads ask together. The
    // mutex is not recursive: nothing under Draw may call back into a function that locks it.
    std::lock_guard<std::mutex> guard(Lock());
    auto& images = Registered();
    auto it = images.find(id);
    if (it != images.end())
        return it->second;
    QImage drawn = Draw(id);
    if (!drawn.isNull())
        images.emplace(id, drawn);
    return drawn;
}

bool LoadBitmapDib(int id, Dib& out)
{
    out = ImageToDib(LoadBitmapImage(id));
    return out.width > 0;
}

void RegisterBitmap(int id, const QImage& image)
{
    std::lock_guard<std::mutex> guard(Lock());
    Registered()[id] = image;
    Replaced().insert(id);
}

QImage DrawBitmapAtScale(int id, int scale)
{
    {
        std::lock_guard<std::mutex> guard(Lock());
        if (scale <= 1 || Replaced().count(id) != 0)
            return QImage();
    }
    QImage strip = DrawStrip(id, scale);
    return strip.isNull() ? DrawAppPicture(id, scale) : strip;
}

QPixmap BitmapPixmap(int id, const QWidget* widget)
{
    // Rounds up, so a ratio of 1.25 draws at scale 2. A ratio of 1 gives a null drawing and the
    // cached bitmap is used.
    const int scale = widget ? static_cast<int>(std::ceil(widget->devicePixelRatioF())) : 1;
    const QImage sharp = DrawBitmapAtScale(id, scale);
    return QPixmap::fromImage(sharp.isNull() ? LoadBitmapImage(id) : sharp);
}

void UnregisterBitmap(int id)
{
    std::lock_guard<std::mutex> guard(Lock());
    Registered().erase(id);
    Replaced().erase(id);
}

} // namespace res
