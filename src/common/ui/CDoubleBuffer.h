#pragma once
// An off-screen image for flicker-free painting: the owner paints into Image() and copies it to
// the screen itself (CopyTo inside its paint event).
#include <QImage>
#include <QPointer>
#include <QRect>

class QPaintDevice;
class QPainter;
class QWidget;

class CDoubleBuffer
{
public:
    struct Rect
    {
        int left = 0, top = 0, right = 0, bottom = 0; // right and bottom: the image's size
    };

    CDoubleBuffer() = default;
    virtual ~CDoubleBuffer();
    CDoubleBuffer(const CDoubleBuffer&) = delete;
    CDoubleBuffer& operator=(const CDoubleBuffer&) = delete;

    // dc gives the pixel format (an image's own, else 32-bit RGB); window gives the size where
    // width or height is -1. Either may be absent, not both; without a window width and height
    // must be above 0. 1 when the image was made.
    int Create(const QPaintDevice* dc, QWidget* window, int width, int height);
    // Frees the image and clears every field; 1.
    int Release();
    // A new image of right x bottom (the owner sets them first); on failure the old one stays.
    int RecreateBitmap();

    Rect m_Rect;
    QWidget* Window() const { return m_Window; }
    bool HasBitmap() const { return !m_Bitmap.isNull(); }
    QImage& Image() { return m_Bitmap; }
    const QImage& Image() const { return m_Bitmap; }
    // Copies the image to a painter at (x, y).
    void CopyTo(QPainter& painter, int x = 0, int y = 0) const;
    // From now on until Create or Release, Image() is a part of another image's own pixels (in
    // its pixels; it must lie inside): what is drawn into it is there already, without a copy.
    // The other image must outlive that use. 1 when the part lies inside it.
    int UsePixelsOf(QImage& target, const QRect& pixels);
    bool UsesOtherPixels() const { return m_Borrowed; }

private:
    QPointer<QWidget> m_Window;
    QImage::Format m_Format = QImage::Format_RGB32;
    qreal m_Ratio = 1.0; // pixels per unit of the device the buffer stands in for
    QImage m_Bitmap;
    bool m_Borrowed = false; // m_Bitmap stands on another image's pixels
};
