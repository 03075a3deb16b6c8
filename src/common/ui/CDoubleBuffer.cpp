/*
 * Holds an off-screen image, either its own or laid over another image's pixels, and draws it to a
 * painter on request. Create settles size, format and pixel ratio, then calls RecreateBitmap,
 * which allocates from those fields and can be called again after the owner changes m_Rect.
 * UsePixelsOf takes format, ratio and size from the target instead. m_Rect counts
 * device-independent units, the image real pixels, and m_Ratio converts between them.
 */
#include "common/ui/CDoubleBuffer.h"

#include <QPainter>
#include <QWidget>

CDoubleBuffer::~CDoubleBuffer()
{
    Release();
}

int CDoubleBuffer::Create(const QPaintDevice* dc, QWidget* window, int width, int height)
{
    // Releasing first means that a Create that fails leaves no image behind, not the previous one.
    Release();
    m_Window = window;
    if (!dc && !window)
        return 0;
    if (!window && (width <= 0 || height <= 0))
        return 0;
    m_Rect = Rect{};
    if (window)
    {
        m_Rect.right = window->width();
        m_Rect.bottom = window->height();
    }
    if (width >= 0)
        m_Rect.right = m_Rect.left + width;
    if (height >= 0)
        m_Rect.bottom = m_Rect.top + height;
    m_Format = QImage::Format_RGB32;
    if (dc && dc->devType() == QInternal::Image)
    {
        const QImage::Format f = static_cast<const QImage*>(dc)->format();
        if (f != QImage::Format_Invalid)
            m_Format = f;
    }
    // As many pixels per unit as the device it stands in for, so that it copies back sharp.
    m_Ratio = dc ? dc->devicePixelRatioF() : 1.0;
    return RecreateBitmap();
}

int CDoubleBuffer::Release()
{
    m_Bitmap = QImage();
    m_Borrowed = false;
    m_Window = nullptr;
    m_Rect = Rect{};
    return 1;
}

int CDoubleBuffer::RecreateBitmap()
{
    if (m_Rect.right <= 0 || m_Rect.bottom <= 0)
        return 0;
    // 200 x 100 units at ratio 1.5 make an image of 300 x 150 pixels.
    QImage fresh(QSize(m_Rect.right, m_Rect.bottom) * m_Ratio, m_Format);
    if (fresh.isNull())
        return 0;
    fresh.setDevicePixelRatio(m_Ratio);
    fresh.fill(Qt::white);
    m_Bitmap = std::move(fresh);
    m_Borrowed = false;
    return 1;
}

void CDoubleBuffer::CopyTo(QPainter& painter, int x, int y) const
{
    if (!m_Bitmap.isNull())
        painter.drawImage(x, y, m_Bitmap);
}

int CDoubleBuffer::UsePixelsOf(QImage& target, const QRect& pixels)
{
    if (target.isNull() || pixels.isEmpty() || !target.rect().contains(pixels))
        return 0;
    const qsizetype line = target.bytesPerLine();
    // bits() first detaches target from any copies sharing its data, so drawing reaches target
    // alone. In a 32-bit image, left = 10 skips 40 bytes of the row.
    uchar* first = target.bits() + pixels.top() * line +
                   static_cast<qsizetype>(pixels.left()) * (target.depth() / 8);
    m_Bitmap = QImage(first, pixels.width(), pixels.height(), line, target.format());
    m_Bitmap.setDevicePixelRatio(target.devicePixelRatio());
    m_Format = target.format();
    m_Ratio = target.devicePixelRatio();
    m_Rect = Rect{0, 0, static_cast<int>(pixels.width() / m_Ratio),
                  static_cast<int>(pixels.height() / m_Ratio)};
    m_Borrowed = true;
    return 1;
}
