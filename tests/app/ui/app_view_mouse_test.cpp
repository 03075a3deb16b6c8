// The view of the running application under the mouse and the screen keys, recording from a
// simulated meter: the plot context menu by right click.
#include <QTest>
#include <functional>
#include <vector>

#include "AppShellFixture.h"
#include "app/ui/CDialog_SplashWnd.h"
#include "app/ui/MainFrame.h"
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

} // namespace
