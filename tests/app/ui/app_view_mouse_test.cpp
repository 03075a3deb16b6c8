// The view of the running application under the mouse and the screen keys, recording from a
// simulated meter: the plot context menu by right click, and the plots after the dashboard.
#include <QImage>
#include <QTest>
#include <functional>
#include <vector>

#include "AppShellFixture.h"
#include "app/ui/CDialog_SplashWnd.h"
#include "app/ui/MainFrame.h"
#include "common/ui/CScrollBarDword.h"
#include "display/ui/CScreenCtrl.h"
#include "display/ui/CScreenMgr.h"
#include "display/ui/CVisMgr.h"
#include "ui/Menus.h"

using namespace shell_test;

namespace
{

// A point of a control of the current screen whose hit code passes the test; (-1, -1) for none.
QPoint PointWithCode(CVMRView* view, int control, const std::function<bool(int)>& wanted)
{
    CScreenMgr* screen = view->VisMgr().CurrentScreen();
    CScreenCtrl* holder = screen ? screen->Holder(control) : nullptr;
    if (!holder)
        return {-1, -1};
    const VisRect r = holder->Rect();
    for (int y = r.top + 4; y < r.bottom - 4; y += 2)
        for (int x = r.left + 4; x < r.right - 4; x += 2)
        {
            int code = 0, index = -1, s = -1;
            view->VisMgr().HitTestControls(&code, &index, &s, x, y);
            if (index == control && wanted(code))
                return {x, y};
        }
    return {-1, -1};
}

// A popup menu as the view showed it: its command ids (0 for a separator) and the checked ones.
struct ShownPopup
{
    std::vector<int> ids;
    std::vector<int> checked;
};

class AppViewMouseTest : public AppShellTest
{
protected:
    void SetUp() override
    {
        AppShellTest::SetUp();
        m_oldPopup = ui::SetPopupMenuHandler(
            [this](QMenu& menu, const QPoint&)
            {
                ShownPopup shown;
                for (int i = 0; i < ui::GetMenuItemCount(&menu); ++i)
                {
                    const int id = ui::GetMenuItemID(&menu, i);
                    shown.ids.push_back(id);
                    if (id > 0 && ui::IsMenuItemChecked(&menu, id))
                        shown.checked.push_back(id);
                }
                m_popups.push_back(shown);
                return m_choice;
            });
    }
    void TearDown() override
    {
        ui::SetPopupMenuHandler(m_oldPopup);
        AppShellTest::TearDown();
    }

    void RightClick(CVMRView* view, const QPoint& p)
    {
        QTest::mousePress(view, Qt::RightButton, Qt::NoModifier, p);
        QTest::mouseRelease(view, Qt::RightButton, Qt::NoModifier, p);
    }

    std::vector<ShownPopup> m_popups;
    int m_choice = 0; // the command the popup answers with
    ui::PopupMenuHandler m_oldPopup;
};

TEST_F(AppViewMouseTest, RightClickOnAPlotOpensItsContextMenuRecordingOrStopped)
{
    sim::DeviceSimulator device(2);
    ASSERT_TRUE(device.Attach(81));
    WriteStartupConfig(2, 81);
    m_prefs["MarkerLines"] = "0";
    ASSERT_EQ(Start(), 1);
    CMainFrame* frame = m_app->GetMainWindow();
    CVMRView* view = View();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->VisMgr().CurrentScreenIndex(), 0);
    ASSERT_TRUE(frame->OnCommand(2344));
    ASSERT_TRUE(WaitFor([&] { return view->RowCount() > 20; }));
    // The splash window takes the first click of its time for itself.
    ASSERT_TRUE(WaitFor([] { return g_SplashWnd == nullptr; }));

    // Recording, marker lines off: the trace area of the second plot.
    const int control = 1;
    const QPoint trace = PointWithCode(view, control, [](int c) { return c == 2 || c == 3; });
    ASSERT_GE(trace.x(), 0);
    RightClick(view, trace);
    ASSERT_EQ(m_popups.size(), 1u);
    EXPECT_EQ(m_popups[0].ids, (std::vector<int>{6902, 7002, 7102, 0, 7302, 7402, 7502, 0, 7602,
                                                 7702, 0, 7802, 7902}));
    EXPECT_EQ(m_popups[0].checked, (std::vector<int>{6902}));

    // Stopped, marker lines on: the value readout opens it too, and its command is carried out.
    ASSERT_TRUE(frame->OnCommand(2344));
    ASSERT_FALSE(Recording());
    m_core.settings.prefs.MarkerLines = 1;
    const QPoint readout = PointWithCode(view, control, [](int c) { return c == 5; });
    ASSERT_GE(readout.x(), 0);
    m_choice = 7001 + control;
    RightClick(view, readout);
    ASSERT_EQ(m_popups.size(), 2u);
    int type = 0;
    EXPECT_TRUE(view->VisMgr().GetControlType(0, control, &type));
    EXPECT_EQ(type, 1);
    EXPECT_TRUE(m_core.settings.markerList.empty());
}

TEST_F(AppViewMouseTest, PlotsKeepTheirHistoryAfterTheDashboardWhileRecording)
{
    sim::DeviceSimulator device(2);
    ASSERT_TRUE(device.Attach(82));
    WriteStartupConfig(2, 82);
    ASSERT_EQ(Start(), 1);
    CMainFrame* frame = m_app->GetMainWindow();
    frame->resize(520, 420); // narrow plots fill quickly
    CVMRView* view = View();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitFor([&] { return view->width() < 600; }));
    ASSERT_GT(view->VisibleRows(), 10u);
    ASSERT_TRUE(frame->OnCommand(2344));
    ASSERT_TRUE(WaitFor([&] { return view->RowCount() > view->VisibleRows() + 40; }, 60000))
        << view->RowCount() << " rows, " << view->VisibleRows() << " visible";
    ASSERT_TRUE(WaitFor([] { return g_SplashWnd == nullptr; })); // it would take the keys

    QTest::keyClick(view, Qt::Key_2);
    ASSERT_EQ(view->VisMgr().CurrentScreenIndex(), 1);
    WaitFor([] { return false; }, 300); // the dashboard follows the newest rows
    QTest::keyClick(view, Qt::Key_1);
    ASSERT_EQ(view->VisMgr().CurrentScreenIndex(), 0);
    const std::uint32_t rows = view->RowCount();
    const std::uint32_t visible = view->VisibleRows();
    EXPECT_EQ(view->FirstRow(), rows - visible);
    EXPECT_EQ(view->ScrollBar()->GetPosition(), rows - visible);

    // The first plot's picture: its curve reaches the right end of the trace area.
    view->PaintSceneNow();
    const QImage& picture = view->SurfaceImage();
    picture.save(SnapshotPath(QStringLiteral("plots_after_dashboard.png")));
    const VisRect r = view->VisMgr().CurrentScreen()->Holder(0)->Rect();
    const QPoint inTrace = PointWithCode(view, 0, [](int c) { return c == 2 || c == 3; });
    ASSERT_GE(inTrace.x(), 0);
    int traceRight = inTrace.x();
    for (int x = inTrace.x(); x < r.right; ++x)
    {
        int code = 0, index = -1, s = -1;
        view->VisMgr().HitTestControls(&code, &index, &s, x, inTrace.y());
        if (code == 2 || code == 3)
            traceRight = x;
    }
    ASSERT_GT(traceRight, inTrace.x() + 100);
    const qreal ratio = picture.devicePixelRatio();
    int lit = 0;
    for (int y = r.top + 3; y < r.bottom - 3; ++y)
        lit += (picture.pixel(static_cast<int>((traceRight - 10) * ratio),
                              static_cast<int>(y * ratio)) &
                0xFFFFFFu) != 0;
    EXPECT_GT(lit, 0) << "no curve 10 pixels left of the readout";
}

} // namespace
