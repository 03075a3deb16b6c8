/*
 * Builds dialogs from template tables and checks their layout, event routing, modal runs and
 * timers by driving real Qt widgets with synthetic events. KindsDialog registers a handler for
 * each sort of notification in its constructor, and these handlers write "what:value" strings to a
 * Log that outlives the dialog. The tests then click, type or scroll and look for the matching
 * string. SendKey and Click deliver events directly, so the handlers have already run when the
 * next check reads the log. Handlers are registered before Build, Create or DoModal is called.
 */
#include "SampleTemplates.h"
#include "ui/Dialog.h"
#include "ui/TimerIds.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace ui;
using testing_ui::AlarmsTemplate;

namespace
{

// Dialog units worked out here from the font's own figures, apart from the layer's code.
struct ExpectedUnits
{
    // Kept as double so that the divisions in X and Y keep their fractions until the final
    // rounding.
    double x, y;
    explicit ExpectedUnits(const QFont& f)
    {
        QFontMetrics fm(f);
        // The string has 52 letters, so dividing by 26 gives twice the average width, and (n + 1)
        // / 2 halves that with rounding. An advance of 340 gives 340 / 26 = 13, then 14 / 2 = 7,
        // where the true average is about 6.5.
        const int letters = fm.horizontalAdvance(
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        x = ((letters / 26) + 1) / 2;
        y = fm.height();
    }
    // A horizontal unit is a quarter of the average letter width and a vertical one an eighth of
    // the font height. With x = 7, 51 units are 89.25 and become 89 pixels; halves round away from
    // zero.
    int X(int du) const { return static_cast<int>(std::lround(du * x / 4.0)); }
    int Y(int du) const { return static_cast<int>(std::lround(du * y / 8.0)); }
};

TEST(DialogBuilder, PlacesControlsWhereTheDialogUnitsSay)
{
    Dialog dlg(AlarmsTemplate());
    ASSERT_TRUE(dlg.Build());
    // The units come from the font the built dialog really uses, so the expected pixels follow
    // whichever font the platform supplies for the template's face name.
    const ExpectedUnits u(dlg.font());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Alarme"));
    EXPECT_EQ(dlg.width(), u.X(512));
    EXPECT_EQ(dlg.height(), u.Y(246));
    EXPECT_EQ(dlg.font().pointSize(), 8);

    // Controls whose size the layer leaves as the template says.
    for (int id : {2005, 2006, 2007, 2001, 2002, 2003, 2004, 2008, 2016, 2010, 2015, 1, 2})
    {
        SCOPED_TRACE(id);
        // begin and end come from separate calls, so this search relies on AlarmsTemplate() giving
        // a reference to one lasting object.
        const auto it =
            std::find_if(AlarmsTemplate().controls.begin(), AlarmsTemplate().controls.end(),
                         [id](const ControlTemplate& c) { return c.id == id; });
        // An ASSERT, because the iterator is dereferenced below and a missing id has to stop the
        // test here.
        ASSERT_NE(it, AlarmsTemplate().controls.end());
        QWidget* w = dlg.GetDlgItem(id);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->x(), u.X(it->x));
        EXPECT_EQ(w->y(), u.Y(it->y));
        // The right edge is converted as one sum, not as position plus converted width, since the
        // two can round differently. With x = 5, one unit is 1.25 and rounds to 1, so two separate
        // units give 2 pixels, but 1 + 1 units are 2.5 and round to 3.
        EXPECT_EQ(w->x() + w->width(), u.X(it->x + it->cx));
        EXPECT_EQ(w->y() + w->height(), u.Y(it->y + it->cy));
    }
    // The combo box's template height holds its dropped list; the field is much lower.
    QWidget* combo = dlg.GetDlgItem(1941);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->y(), u.Y(220));
    EXPECT_LT(combo->height(), u.Y(83));
    // An aligned spin sits inside the right end of its buddy, which gives up that width.
    QWidget* edit = dlg.GetDlgItem(1930);
    auto* spin = dlg.Item<SpinButton>(1931);
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->GetBuddy(), edit);
    EXPECT_EQ(edit->x(), u.X(72));
    EXPECT_EQ(spin->x(), edit->x() + edit->width());
    // 72 and 51 are the edit's template position and width: the spin ends where the edit alone
    // would have ended, so the pair together fills the edit's original space.
    EXPECT_EQ(spin->x() + spin->width(), u.X(72 + 51));
    EXPECT_EQ(spin->height(), edit->height());

    // Kinds, texts and styles.
    EXPECT_NE(dlg.Item<ListView>(2005), nullptr);
    EXPECT_EQ(dlg.GetDlgItemText(2001), QStringLiteral("Als Einfach-Alarm"));
    EXPECT_EQ(dlg.GetDlgItemText(2010), QStringLiteral("Alarmdauer:"));
    EXPECT_TRUE(dlg.Item<QPushButton>(1)->isDefault());
    EXPECT_FALSE(dlg.Item<QPushButton>(2)->isDefault());
    EXPECT_NE(dlg.Item<QCheckBox>(2015), nullptr);
    EXPECT_TRUE(dlg.Item<QLineEdit>(1930)->alignment() & Qt::AlignRight);
    // An id that is not in the template gives null, so callers can test for a control before using
    // it.
    EXPECT_EQ(dlg.GetDlgItem(4242), nullptr);
}

// One control of each kind for the routing tests. style::Group opens a radio group that runs until
// the next Group flag, so 102 and 103 form one group and 104 and 105 another. The list is taller
// than its three rows need, which leaves an empty area for the click that hits no row.
const DialogTemplate kKinds{
    900,
    "Kinds",
    "MS Sans Serif",
    8,
    300,
    200,
    {
        {100, ControlKind::PushButton, "&Push", style::TabStop, 4, 4, 50, 14},
        {101, ControlKind::CheckBox, "Check", style::TabStop, 4, 20, 60, 10},
        {102, ControlKind::RadioButton, "A", style::Group | style::TabStop, 4, 32, 40, 10},
        {103, ControlKind::RadioButton, "B", 0, 4, 44, 40, 10},
        {104, ControlKind::RadioButton, "C", style::Group, 4, 56, 40, 10},
        {105, ControlKind::RadioButton, "D", 0, 4, 68, 40, 10},
        {106, ControlKind::Edit, "", style::Border, 60, 4, 60, 12},
        {107, ControlKind::Edit, "", style::Border, 60, 20, 60, 12},
        {108, ControlKind::ComboBox, "", style::DropDownList, 60, 36, 60, 80},
        {109, ControlKind::ListView, "", style::Report, 130, 4, 160, 90},
        {110, ControlKind::Spin, "", 0, 60, 52, 11, 14},
        {111, ControlKind::Slider, "", style::NoTicks, 60, 70, 100, 14},
        {112, ControlKind::Label, "hidden", style::Hidden, 4, 90, 50, 8},
        {113, ControlKind::Label, "off", style::Disabled, 4, 100, 50, 8},
        {IDOK, ControlKind::PushButton, "OK", style::DefaultButton, 190, 180, 50, 14},
        {IDCANCEL, ControlKind::PushButton, "Abbrechen", 0, 245, 180, 50, 14},
    }};

// Records which handler ran with what.
struct Log
{
    // Kept in the order of arrival and never emptied by the dialog; a test that reuses one Log has
    // to clear it itself.
    std::vector<std::string> entries;
    // The value is joined as a decimal number, so a bool arrives as 0 or 1: a checked box 101 is
    // logged as "check101:1".
    void Add(const std::string& what, int value)
    {
        entries.push_back(what + ":" + std::to_string(value));
    }
    // Finds an exact match anywhere in the log, whatever its position or number of repeats. An
    // entry left by an earlier step therefore satisfies a later check too.
    bool Has(const std::string& e) const
    {
        return std::find(entries.begin(), entries.end(), e) != entries.end();
    }
};

// The dialog under test for routing and modal runs. It keeps only a reference to the Log, so the
// Log must be declared before the dialog and live longer.
class KindsDialog : public Dialog
{
public:
    explicit KindsDialog(Log& log) : Dialog(kKinds), log_(log)
    {
        Map().Command(100, [this] { log_.Add("click", 100); });
        // The range takes in both ends and overlaps the CheckChange entry for 101. One click on
        // that box runs both handlers, and the routing test expects both entries.
        Map().CommandRange(101, 105, [this](int id) { log_.Add("command", id); });
        Map().CheckChange(101, [this](bool on) { log_.Add("check101", on); });
        Map().EditChange(106, [this] { log_.Add("change", 106); });
        Map().KillFocus(106, [this] { log_.Add("killfocus", 106); });
        // Reads the index from the combo box when the handler runs, so the entry shows the
        // selection after the change.
        Map().SelChange(108, [this] { log_.Add("sel", Item<QComboBox>(108)->currentIndex()); });
        Map().ListClick(109, [this](int row) { log_.Add("listclick", row); });
        // The handler can veto a step through the reference: a delta of -1 sets reject to true and
        // the position stays, while +1 leaves it false and the step goes through.
        Map().SpinDelta(110,
                        [this](int delta, bool& reject)
                        {
                            log_.Add("spin", delta);
                            reject = delta < 0;
                        });
        // The control id and the scroll code go into the name and the position into the value. A
        // page step of slider 111 to 10 reads "hscroll111/", the code's number, then ":10".
        Map().HScroll(
            [this](ScrollCode code, int pos, int id)
            { log_.Add("hscroll" + std::to_string(id) + "/" + std::to_string(int(code)), pos); });
    }
    // Runs once the controls exist, since the items are dereferenced without a null check. Its log
    // entry lets the tests tell that initialisation took place before a driver or a check looks at
    // the dialog.
    bool OnInitDialog() override
    {
        log_.Add("init", 0);
        auto* lv = Item<ListView>(109);
        lv->InsertColumn(0, QStringLiteral("Parameter"), 80);
        lv->InsertColumn(1, QStringLiteral("Wert"), 60);
        for (int r = 0; r < 3; ++r)
        {
            lv->InsertItem(r, QStringLiteral("row %1").arg(r));
            lv->SetItemText(r, 1, QString::number(r * 10));
        }
        auto* cb = Item<QComboBox>(108);
        // Qt selects the first entry when an empty combo box is filled, so one press of the Down
        // key later moves the index from 0 to 1.
        cb->addItems({QStringLiteral("psi"), QStringLiteral("bar"), QStringLiteral("kPa")});
        // The slider starts at 0, and with Qt's default page step of 10 one page forward gives the
        // position 10 that the test expects.
        Item<QSlider>(111)->setRange(0, 100);
        return true;
    }
    // Logs first and then ends the dialog itself with the result code; without the EndDialog call
    // a modal run would not finish through this button.
    void OnOK() override
    {
        log_.Add("ok", 0);
        EndDialog(IDOK);
    }
    void OnCancel() override
    {
        log_.Add("cancel", 0);
        EndDialog(IDCANCEL);
    }
    void OnTimer(int id) override { log_.Add("timer", id); }

private:
    Log& log_;
};

// Sends the press and release straight to the widget, so no keyboard focus or active window is
// needed. sendEvent returns after the event is handled and does not take ownership, which is why
// both events can live on the stack.
void SendKey(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// The point is in the widget's own coordinates; the global position is derived from it so that
// both describe the same spot.
void Click(QWidget* w, QPoint at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    // Qt's buttons argument is the state after the event, so the release names the left button as
    // its cause but no button as still held.
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

TEST(DialogRouting, EachEventReachesItsHandler)
{
    Log log;
    KindsDialog dlg(log);
    ASSERT_TRUE(dlg.Create());
    EXPECT_TRUE(log.Has("init:0"));

    dlg.Item<QPushButton>(100)->click();
    EXPECT_TRUE(log.Has("click:100"));

    dlg.Item<QCheckBox>(101)->click();
    EXPECT_TRUE(log.Has("command:101"));
    EXPECT_TRUE(log.Has("check101:1"));
    EXPECT_TRUE(dlg.IsDlgButtonChecked(101));

    // Radio groups: A/B and C/D are separate groups.
    dlg.Item<QRadioButton>(102)->click();
    dlg.Item<QRadioButton>(104)->click();
    EXPECT_TRUE(dlg.IsDlgButtonChecked(102));
    EXPECT_TRUE(dlg.IsDlgButtonChecked(104));
    // Choosing B must clear A, its neighbour in the group, and leave C in the other group checked.
    dlg.Item<QRadioButton>(103)->click();
    EXPECT_FALSE(dlg.IsDlgButtonChecked(102));
    EXPECT_TRUE(dlg.IsDlgButtonChecked(103));
    EXPECT_TRUE(dlg.IsDlgButtonChecked(104));
    EXPECT_TRUE(log.Has("command:103"));
    dlg.CheckDlgButton(103, false); // a dialog may clear a group
    EXPECT_FALSE(dlg.IsDlgButtonChecked(103));

    dlg.SetDlgItemText(106, QStringLiteral("12"));
    EXPECT_TRUE(log.Has("change:106"));
    EXPECT_EQ(dlg.GetDlgItemInt(106), 12);
    // A made-up focus event stands in for tabbing away, so the result does not depend on the
    // window system granting focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(dlg.GetDlgItem(106), &out);
    EXPECT_TRUE(log.Has("killfocus:106"));

    SendKey(dlg.GetDlgItem(108), Qt::Key_Down);
    EXPECT_TRUE(log.Has("sel:1"));

    auto* lv = dlg.Item<ListView>(109);
    // visualItemRect answers in viewport coordinates, so the click has to go to the viewport and
    // not to the list itself.
    const QRect row1 = lv->visualItemRect(lv->topLevelItem(1));
    Click(lv->viewport(), row1.center());
    EXPECT_TRUE(log.Has("listclick:1"));
    // Two pixels above the lower edge lies below the last of the three rows; a click on no row is
    // reported as -1.
    Click(lv->viewport(), QPoint(5, lv->viewport()->height() - 2));
    EXPECT_TRUE(log.Has("listclick:-1"));

    auto* spin = dlg.Item<SpinButton>(110);
    spin->SetRange(0, 10);
    spin->SetPos(5);
    // A click at the top edge steps up, from 5 to 6, and one at the bottom edge steps down.
    Click(spin, QPoint(spin->width() / 2, 1));
    EXPECT_TRUE(log.Has("spin:1"));
    EXPECT_EQ(spin->GetPos(), 6);
    Click(spin, QPoint(spin->width() / 2, spin->height() - 1));
    EXPECT_TRUE(log.Has("spin:-1"));
    EXPECT_EQ(spin->GetPos(), 6); // the handler refused the move down

    auto* slider = dlg.Item<QSlider>(111);
    slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_TRUE(log.Has("hscroll111/" + std::to_string(int(ScrollCode::PageDown)) + ":10"));

    EXPECT_FALSE(dlg.GetDlgItem(112)->isVisible());
    EXPECT_FALSE(dlg.GetDlgItem(113)->isEnabled());
    // A widget counts as visible only when its parents are shown too. This check proves that
    // Create showed the dialog, so 112 above is hidden by its own style.
    EXPECT_TRUE(dlg.GetDlgItem(100)->isVisible());

    dlg.Item<QPushButton>(IDOK)->click();
    EXPECT_TRUE(log.Has("ok:0"));
    EXPECT_EQ(dlg.result(), IDOK);
}

TEST(DialogRouting, CommandRangeGivesTheIndexOfEachDevice)
{
    // Thirteen per-device buttons on one handler: base + index.
    DialogTemplate t{901, "Range", "MS Sans Serif", 8, 200, 200, {}};
    for (int i = 0; i < 13; ++i)
        t.controls.push_back({4801 + i, ControlKind::PushButton, "x", 0, 2, 2 + i * 14, 30, 12});
    Dialog dlg(t);
    std::vector<int> seen;
    // The lambda turns the id back into an index, so button 4806 gives 5. Index 12 is id 4813, the
    // last of the range, and shows that the upper bound is included.
    dlg.Map().CommandRange(4801, 4813, [&](int id) { seen.push_back(id - 4801); });
    ASSERT_TRUE(dlg.Build());
    for (int i : {0, 5, 12})
        dlg.Item<QPushButton>(4801 + i)->click();
    EXPECT_EQ(seen, (std::vector<int>{0, 5, 12}));
    // Sends a command with no button behind it; the id is one past the range, so the count has to
    // stay at three.
    dlg.SendCommand(4814); // outside the range: nobody
    EXPECT_EQ(seen.size(), 3u);
}

TEST(DialogModal, ADriverPressesButtonsAndEndsTheDialog)
{
    Log log;
    struct Case
    {
        const char* name;
        std::function<void(Dialog&)> driver;
        int result;
        const char* handler;
    };
    // A driver that does nothing still gets IDCANCEL back from DoModal. Ending with 7 passes the
    // code through unchanged and calls neither OnOK nor OnCancel, so these two cases can only look
    // for the init entry.
    const std::vector<Case> cases = {
        {"ok", [](Dialog& d) { d.Item<QPushButton>(IDOK)->click(); }, IDOK, "ok:0"},
        {"cancel", [](Dialog& d) { d.Item<QPushButton>(IDCANCEL)->click(); }, IDCANCEL, "cancel:0"},
        {"escape", [](Dialog& d) { SendKey(&d, Qt::Key_Escape); }, IDCANCEL, "cancel:0"},
        {"left open", [](Dialog&) {}, IDCANCEL, "init:0"},
        {"end 7", [](Dialog& d) { d.EndDialog(7); }, 7, "init:0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cleared for each case, or an "ok:0" or "cancel:0" from an earlier run could satisfy a
        // later one.
        log.entries.clear();
        KindsDialog dlg(log);
        bool sawInit = false;
        // The driver captures locals of this loop pass by reference, so the earlier driver must be
        // put back before they go out of scope.
        ModalDriver previous = SetModalDriver(
            [&](Dialog& d)
            {
                // Taken before the case's driver runs, as that driver may end the dialog and
                // change the modal and visible states.
                sawInit = log.Has("init:0") && d.IsRunningModal() && d.isVisible();
                c.driver(d);
            });
        const int result = dlg.DoModal();
        SetModalDriver(previous);
        EXPECT_TRUE(sawInit);
        EXPECT_EQ(result, c.result);
        EXPECT_TRUE(log.Has(c.handler));
        EXPECT_FALSE(dlg.isVisible());
    }
}

TEST(DialogTimers, FireByIdUntilKilled)
{
    Log log;
    KindsDialog dlg(log);
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.SetTimer(kTimerAboutReport, 5), kTimerAboutReport);
    EXPECT_EQ(dlg.SetTimer(kTimerConnectPoll, 7), kTimerConnectPoll);
    EXPECT_TRUE(dlg.Timers().IsRunning(kTimerAboutReport));
    EXPECT_EQ(dlg.Timers().Period(kTimerConnectPoll), 7);
    // Compares whole strings, so timer 1 would not be counted for "timer:12".
    auto count = [&](int id)
    { return std::count(log.entries.begin(), log.entries.end(), "timer:" + std::to_string(id)); };
    ASSERT_TRUE(PumpEventsUntil(
        [&] { return count(kTimerAboutReport) >= 2 && count(kTimerConnectPoll) >= 2; }, 10000));
    EXPECT_TRUE(dlg.KillTimer(kTimerAboutReport));
    EXPECT_FALSE(dlg.KillTimer(kTimerAboutReport));
    EXPECT_FALSE(dlg.Timers().IsRunning(kTimerAboutReport));
    // Both counts are taken after the kill. Waiting for three more ticks of the 7 ms timer gives
    // the killed 5 ms timer time to show itself if it were still running.
    const auto stopped = count(kTimerAboutReport);
    const auto poll = count(kTimerConnectPoll);
    ASSERT_TRUE(PumpEventsUntil([&] { return count(kTimerConnectPoll) >= poll + 3; }, 10000));
    EXPECT_EQ(count(kTimerAboutReport), stopped);
    // A faked tick reaches the same handler.
    dlg.Timers().Fire(kTimerViewRefresh);
    // This timer was never started, so the one entry can only come from Fire.
    EXPECT_EQ(count(kTimerViewRefresh), 1);
    // The poll timer is still running here; ending the dialog has to stop it without a KillTimer
    // call.
    dlg.EndDialog(IDCANCEL);
    EXPECT_FALSE(dlg.Timers().IsRunning(kTimerConnectPoll));
}

} // namespace
