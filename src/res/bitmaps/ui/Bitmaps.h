#pragma once
// The program's bitmap resources by id. They are the project's own drawings, made by the code
// in ToolbarArt.cpp and AppPictures.cpp when first asked for, and kept as 24-bit device-independent
// bitmaps: rows bottom-up, each pixel blue, green, red, rows padded to four bytes.
#include <QImage>
#include <QPixmap>
#include <cstdint>
#include <vector>

class QWidget;

namespace res
{

struct Dib
{
    int width = 0;
    int height = 0;
    int stride = 0;       // bytes per row
    bool bottomUp = true; // the first row in bits is the bottom row of the picture
    std::vector<std::uint8_t> bits;
};

// A picture as a 24-bit bottom-up bitmap.
Dib ImageToDib(const QImage& image);
QImage DibToImage(const Dib& dib);

// The bitmap of a resource id; false (and out empty) for an unknown id.
bool LoadBitmapDib(int id, Dib& out);
// The same as an image; a null image for an unknown id.
QImage LoadBitmapImage(int id);
// Puts a bitmap in place of (or in addition to) the program's own, for tools and tests.
void RegisterBitmap(int id, const QImage& image);
void UnregisterBitmap(int id);

// The program's own drawing of a bitmap with scale pixels for each of its pixels, for screens
// with more pixels per unit; a null image for a scale of 1 or less, for an id that has no such
// drawing (the toolbar strips and the pictures below have) and for one a tool or test replaced.
QImage DrawBitmapAtScale(int id, int scale);
// The picture of a bitmap id for a widget: with the screen's pixels where the program draws it
// itself, else the bitmap as it is; a null pixmap for an unknown id.
QPixmap BitmapPixmap(int id, const QWidget* widget);

// The colour that the toolbar pictures use for their transparent background.
inline constexpr QRgb kToolbarMaskColour = 0xFFFF00FF;

// Draws a toolbar strip: one picture of pixels x pixels per toolbar button, background in the
// mask colour. variant 0 normal, 1 hot, 2 disabled.
QImage DrawToolbarStrip(int pixels, int width, int variant);

// The pictures of the splash window, the about box and the quick help (AppPictures.cpp).
inline constexpr int kBitmapSplash = 322;
inline constexpr int kBitmapAbout = 325;
inline constexpr int kBitmapQuickHelp = 326;
// One of the pictures above, with scale pixels per pixel; a null image for another id.
QImage DrawAppPicture(int id, int scale = 1);
// The program's icon, pixels x pixels with a transparent background.
QImage DrawAppIcon(int pixels);

} // namespace res
