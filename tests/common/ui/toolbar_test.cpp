/*
 * Checks the toolbar bitmaps and the toolbar that shows them, from raw bitmap bytes to clicked
 * buttons. A strip holds equally wide pictures side by side, and the first pixel in its bits, at
 * the lower left, supplies the colour that becomes transparent. The toolbar first gets its command
 * ids and then an image list for the normal, hot and disabled look, each cut from one strip. The
 * last test puts the bar into a shown window, because button positions on screen exist only after
 * layout.
 */
#include "common/ui/CToolbarFullColor.h"
#include "common/ui/WindowHelpers.h"
#include "res/bitmaps/ToolbarButtons.h"
#include "res/bitmaps/ui/Bitmaps.h"

#include <QMainWindow>
#include <QPainter>
#include <gtest/gtest.h>

namespace
{

using T = CToolbarFullColor;

std::vector<int> MainButtons()
{
    return std::vector<int>(res::kToolbarMainButtons.begin(), res::kToolbarMainButtons.end());
}

// Walks the three strips of each size and checks the stored bytes first, then the decoded image,
// so a fault in the data can be told from one in the conversion.
TEST(ToolbarStrips, HaveTheSizesAndAMaskInTheirFirstPixel)
{
    for (const res::ToolbarStrips& s : res::kToolbarStrips)
        for (int id : {s.normal, s.hot, s.disabled})
        {
            SCOPED_TRACE(id);
            res::Dib dib;
            ASSERT_TRUE(res::LoadBitmapDib(id, dib));
            EXPECT_EQ(dib.width, s.width);
            EXPECT_EQ(dib.height, s.pixels);
            // Rows of a device-independent bitmap are padded to a multiple of four bytes, so the
            // stride can exceed three times the width.
            EXPECT_EQ(dib.stride % 4, 0);
            EXPECT_TRUE(dib.bottomUp);
            // Bytes 0, 1, 2 of the bits: blue, green, red of the lower left pixel.
            EXPECT_EQ(qRgb(dib.bits[2], dib.bits[1], dib.bits[0]), res::kToolbarMaskColour);
            const QImage img = res::DibToImage(dib);
            // In a bottom-up bitmap the first stored row is the lowest one, so the first pixel
            // appears at y = height - 1 in the image.
            EXPECT_EQ(img.pixel(0, img.height() - 1), res::kToolbarMaskColour);
            // Every picture is drawn (not all mask) and differs from the one before it.
            QImage previous;
            for (int i = 0; i < res::kToolbarButtonCount; ++i)
            {
                // Picture i starts at i times the picture width, so in a 16 pixel strip picture 3
                // covers x from 48 to 63.
                const QImage cell = img.copy(i * s.pixels, 0, s.pixels, s.pixels);
                int drawn = 0;
                for (int y = 0; y < s.pixels; ++y)
                    for (int x = 0; x < s.pixels; ++x)
                    {
                        const QRgb p = cell.pixel(x, y);
                        if (p == res::kToolbarMaskColour)
                            continue;
                        ++drawn;
                        // Pictures for the disabled state must be pure grey, meaning red, green
                        // and blue are equal in every drawn pixel.
                        if (id == s.disabled)
                        {
                            EXPECT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p));
                        }
                    }
                // More than an eighth of the cell must be drawn: over 32 of 256 pixels at size 16.
                EXPECT_GT(drawn, s.pixels * s.pixels / 8) << i;
                EXPECT_NE(cell, previous) << i;
                previous = cell;
            }
        }
    EXPECT_TRUE(res::LoadBitmapImage(4711).isNull());
}

TEST(CToolbarFullColor, LoadsStripsAsNormalHotAndDisabledImageLists)
{
    T bar;
    EXPECT_EQ(bar.LoadToolBar(MainButtons()), res::kToolbarButtonCount);
    EXPECT_EQ(bar.CommandIdAt(0), 57600);
    // Positions include entries without a command, which answer 0, so a position is not an index
    // into the pictures.
    EXPECT_EQ(bar.CommandIdAt(4), 0);
    EXPECT_EQ(bar.CommandIdAt(27), 2362);
    // The same bar takes every size in turn. Each load has to replace the list before it,
    // otherwise the image count below would grow with the second size.
    for (const res::ToolbarStrips& s : res::kToolbarStrips)
    {
        SCOPED_TRACE(s.pixels);
        EXPECT_EQ(T::SetFullColorImageList(&bar, T::TB_SETIMAGELIST, s.normal, s.pixels), 1);
        EXPECT_EQ(T::SetFullColorImageList(&bar, T::TB_SETHOTIMAGELIST, s.hot, s.pixels), 1);
        EXPECT_EQ(T::SetFullColorImageList(&bar, T::TB_SETDISABLEDIMAGELIST, s.disabled, s.pixels),
                  1);
        for (unsigned message :
             {T::TB_SETIMAGELIST, T::TB_SETHOTIMAGELIST, T::TB_SETDISABLEDIMAGELIST})
        {
            const T::ImageList& list = bar.Images(message);
            EXPECT_EQ(list.images.size(), static_cast<std::size_t>(res::kToolbarButtonCount));
            EXPECT_EQ(list.imageWidth, s.pixels);
            EXPECT_EQ(list.mask, res::kToolbarMaskColour);
            // Mask-coloured pixels are transparent.
            const QImage first = list.images[0].toImage().convertToFormat(QImage::Format_ARGB32);
            // This is the lower left pixel of the first picture, the very one the mask colour was
            // read from.
            EXPECT_EQ(qAlpha(first.pixel(0, s.pixels - 1)), 0);
        }
        EXPECT_EQ(bar.iconSize(), QSize(s.pixels, s.pixels));
        EXPECT_FALSE(bar.CommandAction(2346)->icon().isNull());
    }
    // One bad argument per call: no bar, an unknown bitmap, an unknown message, a picture width of
    // zero. Each gives 0.
    EXPECT_EQ(T::SetFullColorImageList(nullptr, T::TB_SETIMAGELIST, 361, 16), 0);
    EXPECT_EQ(T::SetFullColorImageList(&bar, T::TB_SETIMAGELIST, 4711, 16), 0);
    EXPECT_EQ(T::SetFullColorImageList(&bar, 1000, 361, 16), 0);
    EXPECT_EQ(T::SetFullColorImageList(&bar, T::TB_SETIMAGELIST, 361, 0), 0);
}

TEST(CToolbarFullColor, TheMaskIsWhateverTheFirstPixelHolds)
{
    // A strip of two 8-pixel pictures whose lower left pixel is green.
    QImage strip(16, 8, QImage::Format_RGB888);
    strip.fill(QColor(0, 255, 0));
    // Red here would become the mask if the code read the top row first, so this pixel tells the
    // two row orders apart.
    strip.setPixel(0, 0, qRgb(255, 0, 0)); // the upper left pixel is not the first in the bits
    {
        QPainter p(&strip);
        // Covers x 10 to 13, which is x 2 to 5 within the second picture, so the point (3, 3)
        // tested below lies inside it.
        p.fillRect(QRect(10, 2, 4, 4), QColor(10, 20, 30));
    }
    res::RegisterBitmap(9001, strip);
    T bar;
    bar.LoadToolBar({100, 0, 101});
    ASSERT_EQ(T::SetFullColorImageList(&bar, T::TB_SETIMAGELIST, 9001, 8), 1);
    // The images are read after the bitmap is gone, so the list must hold its own pixels.
    res::UnregisterBitmap(9001);
    const T::ImageList& list = bar.Images(T::TB_SETIMAGELIST);
    EXPECT_EQ(list.mask, qRgb(0, 255, 0));
    ASSERT_EQ(list.images.size(), 2u);
    const QImage second = list.images[1].toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(second.pixel(0, 0)), 0);
    EXPECT_EQ(second.pixel(3, 3), qRgb(10, 20, 30));
    const QImage first = list.images[0].toImage().convertToFormat(QImage::Format_ARGB32);
    // Equality with qRgb also demands full opacity: red differs from the mask and must stay
    // visible.
    EXPECT_EQ(first.pixel(0, 0), qRgb(255, 0, 0));
}

TEST(CToolbarFullColor, CommandsAndButtonCentres)
{
    QMainWindow frame;
    // The frame is the parent and deletes the bar, so there is no delete here.
    auto* bar = new T(&frame);
    frame.addToolBar(bar);
    bar->LoadToolBar(MainButtons());
    T::SetFullColorImageList(bar, T::TB_SETIMAGELIST, 361, 16);
    std::vector<int> seen;
    bar->ConnectCommands([&](int id) { seen.push_back(id); });
    bar->CommandAction(22905)->trigger();
    EXPECT_EQ(seen, (std::vector<int>{22905}));
    ui::MessageMap map;
    // Only 57607 has an update handler, and 57600 without one stays enabled.
    map.UpdateCommand(57607, [](ui::CommandUI& c) { c.Enable(false); });
    bar->UpdateCommandUI(map);
    EXPECT_FALSE(bar->CommandAction(57607)->isEnabled());
    EXPECT_TRUE(bar->CommandAction(57600)->isEnabled());

    // Size and show come before the position query, since the buttons get their geometry from the
    // layout of the shown window.
    frame.resize(900, 300);
    frame.show();
    int x = 0, y = 0;
    ASSERT_EQ(GetToolbarButtonCenter(19, bar, x, y), 1); // the alarm button
    QWidget* button = bar->widgetForAction(bar->ItemAction(19));
    EXPECT_EQ(QPoint(x, y), button->mapToGlobal(QPoint(button->width() / 2, button->height() / 2)));
    EXPECT_EQ(GetToolbarButtonCenter(0, nullptr, x, y), 0);
    // A position beyond the last entry fails like a missing bar does.
    EXPECT_EQ(GetToolbarButtonCenter(99, bar, x, y), 0);

    // The rectangle is changed in place. Only its size is checked, because the resulting position
    // depends on the screen the test runs on.
    QRect r(0, 0, 300, 200);
    EXPECT_EQ(CenterRectOnScreen(r), 1);
    EXPECT_EQ(r.size(), QSize(300, 200));
}

} // namespace
