// Writes pictures of a sample dialog, the lamps and the toolbar strips into ui_snapshots/ of
// the folder the test runs in (the build folder), for a person to look at.
#include "SampleTemplates.h"
#include "common/ui/CDynamicLED.h"
#include "common/ui/CFEdit.h"
#include "common/ui/CFSpin.h"
#include "res/bitmaps/ToolbarButtons.h"
#include "res/bitmaps/ui/Bitmaps.h"
#include "support_gui/PictureChecks.h"
#include "ui/Dialog.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <gtest/gtest.h>

namespace
{

// mkpath also succeeds when the folder is already there, so each caller may ask for a path without
// creating the folder first.
QString SnapshotPath(const QString& name)
{
    QDir().mkpath(QStringLiteral("ui_snapshots"));
    return QDir(QStringLiteral("ui_snapshots")).absoluteFilePath(name);
}

// Whether an image has more than a few colours (something was drawn).
bool HasContent(const QImage& img)
{
    // Looks at every third pixel in both directions, which is enough to tell a drawn picture from
    // a blank one at a ninth of the work. At least five different colours must turn up.
    QSet<QRgb> colours;
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            colours.insert(img.pixel(x, y));
    return colours.size() > 4;
}

TEST(Snapshots, SampleDialogLampsAndToolbarStrips)
{
    ui::Dialog dlg(testing_ui::AlarmsTemplate());
    // Both are bound before Build and dereferenced only after it has succeeded, which is why Build
    // is an ASSERT.
    CFEdit* edit = nullptr;
    CFSpin* spin = nullptr;
    dlg.BindControl(1930, edit);
    dlg.BindControl(1931, spin);
    ASSERT_TRUE(dlg.Build());
    for (int id : {2005, 2006, 2007})
    {
        auto* lv = dlg.Item<ui::ListView>(id);
        lv->InsertColumn(0, QStringLiteral("Parameter"), 94);
        lv->InsertColumn(1, QStringLiteral("Alarmzustand"), id == 2005 ? 70 : 40);
        lv->InsertColumn(2, QStringLiteral("Wert"), 80);
    }
    auto* suppressed = dlg.Item<ui::ListView>(2005);
    suppressed->InsertItem(0, QStringLiteral("EGT"));
    suppressed->SetItemText(0, 1, QStringLiteral("     >="));
    suppressed->SetItemText(0, 2, QStringLiteral("850 C"));
    dlg.SetDlgItemText(2008, QStringLiteral("AFR zu mager"));
    dlg.SetDlgItemText(2016, QString::fromUtf8(">=   (größer als oder gleich)"));
    edit->m_Decimals = 1;
    edit->setText(QStringLiteral("15.5"));
    dlg.Item<QComboBox>(1941)->addItems({QStringLiteral("AFR"), QStringLiteral("Lambda")});
    dlg.SetDlgItemText(2012, QStringLiteral("0"));
    dlg.show();
    const QImage dialogImage = dlg.grab().toImage();
    EXPECT_TRUE(HasContent(dialogImage));
    // The filled list, the edit with its value and the texts show in their places.
    for (const int id : {2005, 2008, 2016, 1930})
    {
        SCOPED_TRACE(id);
        // Counts within each control's own area, because the check of the whole image would pass
        // even if one of these controls stayed empty.
        EXPECT_GT(picture_checks::InkPixels(dialogImage,
                                            picture_checks::PlaceIn(&dlg, dlg.GetDlgItem(id))),
                  20);
    }
    EXPECT_EQ(edit->text(), QStringLiteral("15.5"));
    EXPECT_TRUE(dialogImage.save(SnapshotPath(QStringLiteral("alarms_dialog.png"))));

    // Lamps: four colours, bright and dim, round and square.
    QWidget board;
    // Four columns of 40 and four rows of 30 pixels plus a margin of 10 make 170 by 130.
    board.resize(4 * 40 + 10, 4 * 30 + 10);
    std::vector<std::unique_ptr<CDynamicLED>> lamps;
    const int colours[] = {CDynamicLED::ID_LED_RED, CDynamicLED::ID_LED_GREEN,
                           CDynamicLED::ID_LED_BLUE, CDynamicLED::ID_LED_YELLOW};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
        {
            auto* place = new QLabel(&board);
            place->setGeometry(10 + c * 40, 10 + row * 30, 20, 20);
            auto led = std::make_unique<CDynamicLED>();
            led->AttachToWindow(place, 100, colours[c]);
            // Rows 0 and 1 are round, 2 and 3 square; even rows are bright and odd ones dim. Each
            // bright lamp thus has its dim twin directly below it.
            led->m_ShapeId = row < 2 ? CDynamicLED::ID_SHAPE_ROUND : CDynamicLED::ID_SHAPE_SQUARE;
            if (row % 2 == 0)
                led->ShowBright();
            else
                led->ShowDim();
            lamps.push_back(std::move(led));
        }
    board.show();
    const QImage lampImage = board.grab().toImage();
    EXPECT_TRUE(HasContent(lampImage));
    // Each lamp in its colour, the bright ones brighter than the dim ones below them.
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; row += 2)
        {
            SCOPED_TRACE(c * 10 + row);
            // The centre of a label: it starts at 10 + c * 40 and is 20 wide, so its middle is at
            // 20 + c * 40. For c = 2 and row = 2 this is the point (100, 80), and the dim twin is
            // 30 pixels lower.
            const QColor bright(lampImage.pixel(20 + c * 40, 20 + row * 30));
            const QColor dim(lampImage.pixel(20 + c * 40, 20 + (row + 1) * 30));
            EXPECT_GT(qGray(bright.rgb()), qGray(dim.rgb()));
            const int r = bright.red(), g = bright.green(), b = bright.blue();
            switch (c)
            {
            case 0:
                EXPECT_TRUE(r > g && r > b);
                break;
            case 1:
                EXPECT_TRUE(g > r && g > b);
                break;
            case 2:
                EXPECT_TRUE(b > r && b > g);
                break;
            // Yellow is a mix, so red and green must both exceed blue, with no rule between the
            // two.
            default:
                EXPECT_TRUE(r > b && g > b);
                break;
            }
        }
    EXPECT_TRUE(lampImage.save(SnapshotPath(QStringLiteral("lamps.png"))));
    // Releases the lamps while the labels they are attached to, which the board owns, still exist.
    lamps.clear();

    // Toolbar strips, each variant of each size, on a neutral background, doubled in size.
    QImage sheet(2 * 613 + 20, 2 * (3 * (16 + 24 + 32) + 9 * 6) + 20, QImage::Format_RGB32);
    sheet.fill(QColor(236, 236, 236));
    std::vector<QRect> stripPlaces;
    {
        // The inner block ends the painter before the sheet is read and saved below.
        QPainter p(&sheet);
        int y = 10;
        for (const res::ToolbarStrips& s : res::kToolbarStrips)
            for (int id : {s.normal, s.hot, s.disabled})
            {
                // The format needs an alpha channel, since the mask colour is replaced by fully
                // transparent pixels and the background must show through there.
                QImage strip = res::LoadBitmapImage(id).convertToFormat(QImage::Format_ARGB32);
                for (int py = 0; py < strip.height(); ++py)
                    for (int px = 0; px < strip.width(); ++px)
                        if (strip.pixel(px, py) == res::kToolbarMaskColour)
                            strip.setPixel(px, py, qRgba(0, 0, 0, 0));
                // The target rectangle is twice the strip's size, so drawImage does the scaling;
                // the same rectangle is kept for the ink check.
                p.drawImage(QRect(10, y, strip.width() * 2, strip.height() * 2), strip);
                stripPlaces.push_back(QRect(10, y, strip.width() * 2, strip.height() * 2));
                y += strip.height() * 2 + 12;
            }
    }
    EXPECT_TRUE(HasContent(sheet));
    // Every strip shows its buttons.
    for (const QRect& place : stripPlaces)
        EXPECT_GT(picture_checks::InkPixels(sheet, place), place.width() * place.height() / 20);
    EXPECT_TRUE(sheet.save(SnapshotPath(QStringLiteral("toolbar_strips.png"))));
}

} // namespace
