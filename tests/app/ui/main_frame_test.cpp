// The main frame: title, toolbar with its picture strips, status bar panes, window placement,
// closing, and the one-shot start-up notice; and a picture of the whole frame for a person.
#include "MainFrameFixtures.h"
#include "app/ui/MainFrame.h"
#include "common/ui/CToolbarFullColor.h"
#include "res/bitmaps/ToolbarButtons.h"
#include "res/bitmaps/ui/Bitmaps.h"
#include "ui/Dialog.h"
#include "ui/Menus.h"
#include "ui/TimerIds.h"
#include "ui/TimerSet.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <gtest/gtest.h>

using namespace frame_test;

namespace
{

// The frame lives on the heap because WA_DeleteOnClose makes Qt delete it; a frame on the stack
// would be destroyed twice.
TEST(MainFrame, OpensWithTitleAndClosesCleanly)
{
    auto* frame = new CMainFrame;
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->show();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("VELMARIST Data Logger v3"));
    bool destroyed = false;
    QObject::connect(frame, &QObject::destroyed, [&] { destroyed = true; });
    EXPECT_TRUE(frame->close());
    // With WA_DeleteOnClose, close() only posts a DeferredDelete event. No event loop runs here to
    // deliver it, so the test sends events of that kind itself before it looks at the flag.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(destroyed);
}

// Positions count separators as well as buttons: a 0 in the table must be a separator at the same
// index, and another value must be the command id of the button there.
TEST(MainFrame, ToolbarButtonsInOrder)
{
    CVMRAppCore core;
    CMainFrame frame(nullptr, &core);
    CToolbarFullColor* tb = frame.ToolBar();
    ASSERT_NE(tb, nullptr);
    for (std::size_t i = 0; i < res::kToolbarMainButtons.size(); ++i)
    {
        QAction* a = tb->ItemAction(static_cast<int>(i));
        ASSERT_NE(a, nullptr) << i;
        EXPECT_EQ(a->isSeparator(), res::kToolbarMainButtons[i] == 0) << i;
        if (res::kToolbarMainButtons[i] != 0)
        {
            EXPECT_EQ(tb->CommandIdAt(static_cast<int>(i)), res::kToolbarMainButtons[i]) << i;
        }
    }
    // One position past the table must give null, which proves that the toolbar holds no extra
    // items at its end.
    EXPECT_EQ(tb->ItemAction(static_cast<int>(res::kToolbarMainButtons.size())), nullptr);
}

// Strips of a recognisable colour per bitmap id, in place of the program's own.
class StripScope
{
public:
    // Each strip starts in the mask colour and gets one square per button, inset by 2 pixels. With
    // 32-pixel buttons, button 1 covers x from 34 to 61, so the middle of a button's cell has the
    // id's colour and its rim the mask colour.
    StripScope()
    {
        for (const res::ToolbarStrips& s : res::kToolbarStrips)
            for (int id : {s.normal, s.hot, s.disabled})
            {
                QImage img(s.width, s.pixels, QImage::Format_RGB32);
                img.fill(res::kToolbarMaskColour);
                QPainter p(&img);
                for (int b = 0; b < res::kToolbarButtonCount; ++b)
                    p.fillRect(b * s.pixels + 2, 2, s.pixels - 4, s.pixels - 4, Colour(id));
                p.end();
                res::RegisterBitmap(id, img);
            }
    }
    // Goes through the same ids as the constructor, so that the coloured strips do not stay
    // registered for the tests that follow.
    ~StripScope()
    {
        for (const res::ToolbarStrips& s : res::kToolbarStrips)
            for (int id : {s.normal, s.hot, s.disabled})
                res::UnregisterBitmap(id);
    }
    // For example, id 365 gives red 109 (365 - 256), green 251 (2555 - 9 * 256) and blue 40. Two
    // ids share a colour only if they differ by a multiple of 256.
    static QRgb Colour(int id) { return qRgb(id % 256, (id * 7) % 256, 40); }
};

// The strips have to be registered before the frame is built, since the frame already sets its
// icon size from the preferences in its constructor. Being declared first, they also outlast the
// frame.
TEST(MainFrame, IconSizeLoadsItsStripsAndChecksItsMenuItem)
{
    StripScope strips;
    struct Case
    {
        int size;
        std::size_t strip;
        int checked;
    };
    // Sizes 1 to 3 pick the strip at index size - 1 and the menu item 1349 + size. Sizes outside
    // that range, here 0 and 7, fall back to the first strip and item 1350 and still count as
    // success.
    const Case cases[] = {{1, 0, 1350}, {2, 1, 1351}, {3, 2, 1352}, {0, 0, 1350}, {7, 0, 1350}};
    CVMRAppCore core;
    core.settings.prefs.ToolbarIconSize = 3;
    CMainFrame frame(nullptr, &core);
    EXPECT_EQ(frame.ToolbarIconPixels(), 32); // the preference at creation
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        // Hidden on purpose before each change, because the last check of the round expects
        // SetToolbarIconSize to show the toolbar again.
        frame.ToolBar()->hide();
        ASSERT_EQ(frame.SetToolbarIconSize(c.size), 1);
        const res::ToolbarStrips& s = res::kToolbarStrips[c.strip];
        EXPECT_EQ(frame.ToolbarIconPixels(), s.pixels);
        EXPECT_EQ(frame.ToolBar()->iconSize(), QSize(s.pixels, s.pixels));
        // Each of the three image lists must come from its own strip. As the strips differ in
        // colour, a swapped normal, hot or disabled picture shows up in the pixel check below.
        const std::pair<unsigned, int> lists[] = {
            {CToolbarFullColor::TB_SETIMAGELIST, s.normal},
            {CToolbarFullColor::TB_SETHOTIMAGELIST, s.hot},
            {CToolbarFullColor::TB_SETDISABLEDIMAGELIST, s.disabled}};
        for (const auto& [message, id] : lists)
        {
            const CToolbarFullColor::ImageList& list = frame.ToolBar()->Images(message);
            ASSERT_EQ(list.images.size(), static_cast<std::size_t>(res::kToolbarButtonCount));
            EXPECT_EQ(list.imageWidth, s.pixels);
            const QImage first = list.images[0].toImage();
            // The middle of the first picture lies inside the coloured square for each strip size.
            // The mask 0xFFFFFF drops the alpha byte, which may differ after the way through a
            // pixmap.
            EXPECT_EQ(first.pixel(s.pixels / 2, s.pixels / 2) & 0xFFFFFF,
                      StripScope::Colour(id) & 0xFFFFFF)
                << id;
        }
        // The three items act as a group: the chosen one is checked, and the two others must have
        // lost their check mark from the round before.
        for (int id : {1350, 1351, 1352})
            EXPECT_EQ(ui::IsMenuItemChecked(frame.menuBar(), id), id == c.checked) << id;
        EXPECT_FALSE(frame.ToolBar()->isHidden()); // shown again
    }
}

// One unusable strip out of three is enough to make the whole change fail with 0. Once the
// override is gone the same call succeeds, so a failed attempt must not leave the frame unable to
// change its size later.
TEST(MainFrame, MissingStripFailsTheIconSize)
{
    CVMRAppCore core;
    CMainFrame frame(nullptr, &core);
    res::RegisterBitmap(365, QImage()); // an empty picture in place of the hot strip
    EXPECT_EQ(frame.SetToolbarIconSize(2), 0);
    res::UnregisterBitmap(365);
    EXPECT_EQ(frame.SetToolbarIconSize(2), 1);
}

TEST(MainFrame, StatusBarHasFivePanesSetByIndex)
{
    CVMRAppCore core;
    CMainFrame frame(nullptr, &core);
    frame.resize(800, 400);
    frame.show();
    // Pane 0 takes the room the others leave, once the bar is laid out.
    EXPECT_TRUE(ui::PumpEventsUntil([&] { return frame.Pane(0)->width() > 300; }, 5000));
    // The entry for pane 0 is not used, because that pane stretches and is checked on its own.
    const int widths[] = {0, 86, 86, 86, 66};
    for (int i = 0; i < CMainFrame::kPaneCount; ++i)
    {
        QLabel* pane = frame.Pane(i);
        ASSERT_NE(pane, nullptr) << i;
        // Ids run on from 22100 with the pane index, so pane 3 is named "pane22103" and has the id
        // 22103.
        EXPECT_EQ(pane->objectName(), QStringLiteral("pane%1").arg(22100 + i));
        EXPECT_EQ(CMainFrame::PaneId(i), 22100 + i);
        EXPECT_EQ(pane->parentWidget(), frame.statusBar());
        if (i == 0)
        {
            EXPECT_GE(pane->width(), 20);
        }
        else
        {
            // The given width, or wider where the font needs it for the pane's longest text.
            EXPECT_GE(pane->width(), widths[i]) << i;
            // The 40 extra pixels leave room for differing fonts: pane 4 may be 66 to 106 pixels
            // wide, panes 1 to 3 from 86 to 126.
            EXPECT_LE(pane->width(), widths[i] + 40) << i;
            // Equal minimum and maximum mean a fixed width, so only pane 0 takes part when the
            // window is resized.
            EXPECT_EQ(pane->minimumWidth(), pane->maximumWidth()) << i;
        }
        EXPECT_TRUE(pane->text().isEmpty()) << i;
    }

    const QString texts[] = {QString::fromUtf8("Drücke ENTER"), QStringLiteral("00::00::01.50"),
                             QStringLiteral("Pos: 7"), QStringLiteral("Total: 99"),
                             QStringLiteral("Lesen: 3")};
    for (int i = 0; i < CMainFrame::kPaneCount; ++i)
        EXPECT_EQ(frame.SetPaneText(i, texts[i]), 1);
    // Read back in a second loop, after all the texts are set, so that a pane overwritten by a
    // later call would be noticed.
    for (int i = 0; i < CMainFrame::kPaneCount; ++i)
        EXPECT_EQ(frame.PaneText(i), texts[i]);
    // Valid indexes are 0 to 4. Outside them setting returns 0, the pane is null and its text is
    // empty, without a crash.
    EXPECT_EQ(frame.SetPaneText(5, QStringLiteral("x")), 0);
    EXPECT_EQ(frame.SetPaneText(-1, QStringLiteral("x")), 0);
    EXPECT_EQ(frame.Pane(5), nullptr);
    EXPECT_TRUE(frame.PaneText(5).isEmpty());
}

TEST(MainFrame, StoredPlacementIsBoundedByMinimumAndScreen)
{
    struct Case
    {
        int w, h;
        QSize screen;
        int wantW, wantH;
    };
    const Case cases[] = {
        {100, 50, QSize(1920, 1080), 300, 300},
        {2000, 1500, QSize(1024, 768), 1024, 768},
        {640, 480, QSize(1024, 768), 640, 480},
        {200, 200, QSize(250, 240), 250, 240}, // a screen below the minimum wins
    };
    for (const Case& c : cases)
    {
        CAppPreferences prefs;
        prefs.Win_X = 12;
        prefs.Win_Y = 34;
        prefs.Win_Width = c.w;
        prefs.Win_Height = c.h;
        // The order of the two bounds matters: the size is first raised to the minimum, then cut
        // to the screen. In the last case 200 x 200 becomes 300 x 300 and then 250 x 240. The
        // position passes through unchanged.
        const QRect r = CMainFrame::PlacementFromPreferences(prefs, c.screen);
        EXPECT_EQ(r, QRect(12, 34, c.wantW, c.wantH)) << c.w << "x" << c.h;
        // The bounded size is also written back into the preferences passed in, so they agree with
        // the returned rectangle.
        EXPECT_EQ(prefs.Win_Width, c.wantW);
        EXPECT_EQ(prefs.Win_Height, c.wantH);
    }
}

// The same preferences object serves both frames: what the first one stores on closing is the
// starting point of the second. Win_ShowAs is 0 for a normal window and 1 for a maximised one.
TEST(MainFrame, OpensAtTheStoredPlaceAndKeepsItOnClose)
{
    CVMRAppCore core;
    CAppPreferences& prefs = core.settings.prefs;
    prefs.Win_ShowAs = 0;
    prefs.Win_X = 40;
    prefs.Win_Y = 30;
    prefs.Win_Width = 640;
    prefs.Win_Height = 480;
    {
        CMainFrame frame(nullptr, &core);
        EXPECT_EQ(frame.size(), QSize(640, 480));
        EXPECT_EQ(frame.pos(), QPoint(40, 30));
        EXPECT_EQ(frame.minimumSize(), QSize(300, 300));
        frame.show();
        // Both size and position are changed after showing, so the values found after closing
        // cannot be the ones that were loaded.
        frame.resize(700, 500);
        frame.move(50, 60);
        EXPECT_TRUE(frame.close());
    }
    EXPECT_EQ(prefs.Win_ShowAs, 0);
    EXPECT_EQ(prefs.Win_Width, 700);
    EXPECT_EQ(prefs.Win_Height, 500);
    EXPECT_EQ(prefs.Win_X, 50);
    EXPECT_EQ(prefs.Win_Y, 60);

    // Closing a maximised window keeps the last normal placement.
    {
        // This frame starts from the stored 700 x 500 at (50, 60). If closing stored the maximised
        // geometry instead, these numbers would be lost and the next normal start would fill the
        // screen.
        CMainFrame frame(nullptr, &core);
        frame.showMaximized();
        ASSERT_TRUE(frame.isMaximized());
        EXPECT_TRUE(frame.close());
    }
    EXPECT_EQ(prefs.Win_ShowAs, 1);
    EXPECT_EQ(prefs.Win_Width, 700);
    EXPECT_EQ(prefs.Win_Height, 500);
    EXPECT_EQ(prefs.Win_X, 50);
    EXPECT_EQ(prefs.Win_Y, 60);
}

// The frame asks its target before it closes. A refusal makes close() return false and leaves the
// window visible, and a later attempt asks afresh.
TEST(MainFrame, TargetMayRefuseTheClose)
{
    CVMRAppCore core;
    RecordingTarget target;
    target.allowClose = false;
    // Declared after the core and the target, so the frame is destroyed first and its pointers to
    // them stay valid for its whole life.
    CMainFrame frame(nullptr, &core);
    frame.SetCommandTarget(&target);
    frame.show();
    EXPECT_FALSE(frame.close());
    EXPECT_TRUE(frame.isVisible());
    // Exactly one question for one attempt: a user who is asked about closing must not be asked
    // twice.
    EXPECT_EQ(target.closeQueries, 1);
    target.allowClose = true;
    EXPECT_TRUE(frame.close());
    EXPECT_FALSE(frame.isVisible());
}

TEST(MainFrame, OwnCommandsShowAndHideTheBarsAndExit)
{
    CVMRAppCore core;
    RecordingTarget target;
    CMainFrame frame(nullptr, &core);
    frame.SetCommandTarget(&target);
    frame.show();
    EXPECT_EQ(frame.QueryCommand(CMainFrame::kToolbarCommand).checked, 1);
    // The command toggles the bar, and the checked state that QueryCommand reports follows the
    // bar's visibility: 1 while it is shown, 0 once it is hidden.
    EXPECT_TRUE(frame.OnCommand(CMainFrame::kToolbarCommand));
    EXPECT_TRUE(frame.ToolBar()->isHidden());
    EXPECT_EQ(frame.QueryCommand(CMainFrame::kToolbarCommand).checked, 0);
    EXPECT_TRUE(frame.OnCommand(CMainFrame::kStatusBarCommand));
    EXPECT_TRUE(frame.statusBar()->isHidden());
    EXPECT_TRUE(frame.OnCommand(CMainFrame::kExitCommand));
    EXPECT_FALSE(frame.isVisible());
    // The three commands above are handled by the frame itself and must not be passed on to the
    // target as well.
    EXPECT_TRUE(target.commands.empty());
    // Anything else is the target's; without a target nobody handles it.
    EXPECT_TRUE(frame.OnCommand(2184));
    EXPECT_EQ(target.commands, std::vector<int>{2184});
    // Null detaches the target. OnCommand then returns false for ids that are not the frame's own,
    // which tells the caller that nothing was done.
    frame.SetCommandTarget(nullptr);
    EXPECT_FALSE(frame.OnCommand(2184));
}

TEST(MainFrame, StartupNoticeShowsOnceAfterItsTimer)
{
    struct Case
    {
        int showWarning;
        int shown;
    };
    for (const Case c : {Case{1, 1}, Case{0, 0}})
    {
        SCOPED_TRACE(c.showWarning);
        CVMRAppCore core;
        core.settings.prefs.ShowWarmUpWarning = c.showWarning;
        int shown = 0;
        // The driver answers the modal dialog in place of a user. Without it the notice would wait
        // for input and the test would hang. It refers to the local counter, so it has to be
        // replaced before that counter goes out of scope.
        ui::ModalDriver previous = ui::SetModalDriver(
            [&](ui::Dialog& d)
            {
                ++shown;
                d.SendCommand(ui::IDOK);
            });
        {
            // The inner block destroys the frame, and its timers with it, while the driver is
            // still installed.
            CMainFrame frame(nullptr, &core);
            EXPECT_TRUE(frame.Timers().IsRunning(ui::kTimerStartupNotice));
            EXPECT_EQ(frame.Timers().Period(ui::kTimerStartupNotice), 3500);
            // The same timer, shortened, so that the test need not wait for it.
            frame.Timers().SetTimer(ui::kTimerStartupNotice, 5);
            if (c.shown)
            {
                EXPECT_TRUE(ui::PumpEventsUntil([&] { return shown == 1; }, 10000));
            }
            else
            {
                // Nothing is shown in this case, so the only sign that the timer has fired is that
                // it has stopped.
                ui::PumpEventsUntil(
                    [&] { return !frame.Timers().IsRunning(ui::kTimerStartupNotice); }, 10000);
            }
            EXPECT_FALSE(frame.Timers().IsRunning(ui::kTimerStartupNotice));
            // It does not come back.
            EXPECT_FALSE(ui::PumpEventsUntil([&] { return shown > c.shown; }, 200));
        }
        // Restored in each round, so that no later dialog calls a driver whose captured counter is
        // gone.
        ui::SetModalDriver(previous);
        EXPECT_EQ(shown, c.shown);
        // OK without the check box keeps the notice switched on.
        EXPECT_EQ(core.settings.prefs.ShowWarmUpWarning, c.showWarning);
    }
}

// Checks little by itself: the images it saves are meant to be looked at. Two devices are in the
// log before the frame is built, so that the device menu has something to list.
TEST(MainFrame, PictureOfTheFrame)
{
    CVMRAppCore core;
    core.settings.prefs.ToolbarIconSize = 2;
    CLogFileHolder& log = InstallLog(core);
    AddDevice(log, 2, 1, 3);
    AddDevice(log, 4, 1, 5);
    CMainFrame frame(nullptr, &core);
    auto* view = new QWidget;
    // A plain QWidget paints its palette's background only with this switched on; otherwise the
    // black would not appear.
    view->setAutoFillBackground(true);
    QPalette pal = view->palette();
    pal.setColor(QPalette::Window, Qt::black);
    view->setPalette(pal);
    // The frame takes ownership of the view, so it is not deleted here.
    frame.setCentralWidget(view);
    frame.resize(900, 360);
    frame.SetPaneText(0, QString::fromUtf8("Drücke ENTER um die Datenaufzeichnung zu starten"));
    frame.SetPaneText(1, QStringLiteral("00::01::02.50"));
    frame.SetPaneText(2, QStringLiteral("Pos: 1234"));
    frame.SetPaneText(3, QStringLiteral("Total: 5678"));
    frame.SetPaneText(4, QStringLiteral("Lesen: 12"));
    frame.show();
    // No user opens a menu here, so the step that updates the menus before they are shown is
    // called by hand.
    frame.OnInitMenu(frame.menuBar());
    QApplication::processEvents();
    const QImage img = frame.grab().toImage();
    ASSERT_FALSE(img.isNull());
    // The toolbar shows pictures: more than a few colours in its area.
    const QRect tbArea = frame.ToolBar()->geometry();
    QSet<QRgb> colours;
    // Each second pixel in both directions is enough to tell pictures from a plain bar, whose few
    // colours would stay at or below 8.
    for (int y = tbArea.top(); y < tbArea.bottom(); y += 2)
        for (int x = tbArea.left(); x < tbArea.right(); x += 2)
            colours.insert(img.pixel(x, y));
    EXPECT_GT(colours.size(), 8);
    QDir().mkpath(QStringLiteral("ui_snapshots"));
    const QDir dir(QStringLiteral("ui_snapshots"));
    EXPECT_TRUE(img.save(dir.absoluteFilePath("main_frame.png")));

    // The device menu with one popup per device, and the popup of the type-4 device.
    QMenu* devices = ui::GetSubMenu(frame.menuBar(), 1);
    ASSERT_NE(devices, nullptr);
    // popup() returns at once, unlike exec(), so both menus can be open together while they are
    // grabbed.
    devices->popup(QPoint(0, 0));
    QMenu* second = ui::GetSubMenu(devices, 3);
    ASSERT_NE(second, nullptr);
    second->popup(QPoint(devices->width(), 0));
    QApplication::processEvents();
    EXPECT_TRUE(devices->grab().toImage().save(dir.absoluteFilePath("main_frame_devices.png")));
    EXPECT_TRUE(second->grab().toImage().save(dir.absoluteFilePath("main_frame_device2.png")));
    second->hide();
    devices->hide();
}

} // namespace
