// The alarms dialog on a caller's table: lists, capabilities, moving and removing alarms, the
// threshold edit in the unit chosen, the duration, and the rules at OK.
#include "device/AlarmTable.h"
#include "device/ui/CDialog_Alarms.h"
#include "platform/SettingsStoreMemory.h"
#include "ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <functional>
#include <gtest/gtest.h>

namespace
{

// Owns the data the dialog edits. The dialog gets pointers into it, so a test can change the table
// while the dialog is open and still look at the results after it has closed.
struct Fixture
{
    AlarmTable table{};
    AlarmSettings settings;
    platform::MemorySettingsStore store;
    int model = 0;
    int version = 14;
    int descending = 0;

    explicit Fixture(int firmware = 14) : version(firmware)
    {
        // The defaults depend on the firmware version, which the initialiser list has already set
        // by the time the body runs.
        SetDefaultAlarmTable(table, version);
    }

    // Opens a new dialog on the fixture's data, lets drive act as the user while it is modal, and
    // returns the dialog's result. The members are filled before DoModal because the lists and the
    // enabled state are built from them at opening. The drive function has to close the dialog,
    // with EndDialog or with an OK that is accepted.
    int Run(const std::function<void(CDialog_Alarms&)>& drive, bool withSettings = true)
    {
        CDialog_Alarms dlg;
        dlg.m_modelCode = model;
        dlg.m_firmwareVersion = version;
        dlg.m_input2UnitLabel = QString::fromUtf8("Verschiedene Typen");
        dlg.m_descending = descending;
        dlg.m_table = table.data();
        dlg.m_settings = withSettings ? &settings : nullptr;
        dlg.m_store = &store;
        // The cast holds as long as the alarms dialog is the one handed to the driver. The lambda
        // refers to drive, which belongs to this call, so the driver is taken out again as soon as
        // DoModal returns.
        ui::SetModalDriver([&](ui::Dialog& d) { drive(static_cast<CDialog_Alarms&>(d)); });
        const int result = dlg.DoModal();
        ui::SetModalDriver({});
        return result;
    }
};

// The three list controls have consecutive ids in the order suppressed, single, multiple: 2005,
// 2006 and 2007.
ui::ListView* List(CDialog_Alarms& d, int list)
{
    return d.Item<ui::ListView>(2005 + list);
}

TEST(AlarmsDialog, ListsAndCapabilities)
{
    Fixture f(14);
    // EGT and TPS suppressed, lean and rich in the multiple alarm.
    for (int i : {kAlarmEgt, kAlarmTps})
        f.table[i].Single = 0;
    for (int i : {kAlarmAfrLean, kAlarmAfrRich})
    {
        f.table[i].Single = 0;
        f.table[i].Multiple = 1;
    }
    f.settings.Duration = 300;
    f.settings.DoNotApplyToPlots = 1;
    f.Run(
        [&](CDialog_Alarms& d)
        {
            // The lists hold table indexes, not row numbers. An entry with neither flag set is
            // suppressed; here the three lists share out the ten entries as 2 + 6 + 2.
            EXPECT_EQ(d.IndexList(CDialog_Alarms::kSuppressed), (std::vector<int>{0, 2}));
            EXPECT_EQ(d.IndexList(CDialog_Alarms::kSingle), (std::vector<int>{1, 3, 6, 7, 8, 9}));
            EXPECT_EQ(d.IndexList(CDialog_Alarms::kMultiple), (std::vector<int>{4, 5}));
            ui::ListView* sup = List(d, 0);
            EXPECT_EQ(sup->GetItemText(0, 0), QStringLiteral("EGT"));
            EXPECT_EQ(sup->GetItemText(0, 1), QStringLiteral("     >="));
            EXPECT_EQ(sup->GetItemText(0, 2), QStringLiteral("800 C"));
            ui::ListView* mul = List(d, 2);
            // The fourth column joins a row to the one below it, so the last row of the multiple
            // list has none. The other lists have no such column.
            EXPECT_EQ(mul->GetItemText(0, 3), QStringLiteral("UND"));
            EXPECT_EQ(mul->GetItemText(1, 3), QString());
            EXPECT_EQ(mul->GetItemText(1, 1), QStringLiteral("     <"));
            EXPECT_EQ(mul->columnCount(), 4);
            EXPECT_EQ(sup->columnCount(), 3);
            // The first suppressed alarm is shown.
            EXPECT_EQ(d.CurrentEntry(), 0);
            EXPECT_EQ(d.GetDlgItemText(2008), QStringLiteral("EGT"));
            // The edit shows the bare number; the unit stands in the combo box beside it.
            EXPECT_EQ(d.GetDlgItemText(1930), QStringLiteral("800"));
            EXPECT_EQ(d.Item<QComboBox>(1941)->count(), 2);
            for (int id : {2001, 2002, 2003, 2004, 2006, 2007, 2012, 2013})
                EXPECT_TRUE(d.GetDlgItem(id)->isEnabled()) << id;
            // The duration is clamped at opening.
            EXPECT_EQ(d.GetDlgItemText(2012), QStringLiteral("240"));
            EXPECT_TRUE(d.IsDlgButtonChecked(2015));
            QDir().mkpath(QStringLiteral("ui_snapshots"));
            // The picture is for looking at; no check reads it.
            d.grab().save(QStringLiteral("ui_snapshots/alarms_dialog_filled.png"));
            d.EndDialog(ui::IDCANCEL);
        });
    // The clamp from 300 to 240 reaches the caller's settings at opening and stays there although
    // the dialog was cancelled.
    EXPECT_EQ(f.settings.Duration, 240);
}

TEST(AlarmsDialog, ControlsDisabledByModelAndVersion)
{
    struct Case
    {
        int model, version;
        bool single, multiple, duration;
    };
    // Model 1 has none of the capabilities even with version 14. For the other models shown,
    // version 11 brings the single and multiple alarms but not the duration, which is there with
    // version 12.
    const Case cases[] = {
        {1, 14, false, false, false},
        {0, 0, false, false, false},
        {0, 11, true, true, false},
        {3, 12, true, true, true},
    };
    for (const Case& c : cases)
    {
        Fixture f(c.version);
        f.model = c.model;
        f.Run(
            [&](CDialog_Alarms& d)
            {
                // The button that moves to the single alarm, the one that removes from it, and its
                // list are enabled together; the next loop checks the same three for the multiple
                // alarm.
                for (int id : {2001, 2003, 2006})
                    EXPECT_EQ(d.GetDlgItem(id)->isEnabled(), c.single) << id << " v" << c.version;
                for (int id : {2002, 2004, 2007})
                    EXPECT_EQ(d.GetDlgItem(id)->isEnabled(), c.multiple) << id;
                for (int id = 2010; id <= 2014; ++id)
                    EXPECT_EQ(d.GetDlgItem(id)->isEnabled(), c.duration) << id;
                d.EndDialog(ui::IDCANCEL);
            });
    }
}

TEST(AlarmsDialog, MovingAndRemovingAlarms)
{
    Fixture f(14);
    // With everything suppressed the rows of the first list match the table indexes, so selecting
    // rows 1 and 3 picks entries 1 and 3.
    for (AlarmEntry& e : f.table)
        e.Single = 0;
    f.Run(
        [&](CDialog_Alarms& d)
        {
            ui::ListView* sup = List(d, 0);
            ASSERT_EQ(sup->GetItemCount(), 10);
            sup->SetItemSelected(1, true);
            sup->SetItemSelected(3, true);
            // One command moves the whole selection. Each moved entry becomes active and is marked
            // as changed, while entry 0, which stayed, must keep its mark at 0.
            d.SendCommand(2001);
            EXPECT_EQ(d.IndexList(CDialog_Alarms::kSingle), (std::vector<int>{1, 3}));
            for (int i : {1, 3})
            {
                EXPECT_EQ(f.table[i].Single, 1);
                EXPECT_EQ(f.table[i].Active, 1);
                EXPECT_EQ(f.table[i].Changed, 1);
            }
            EXPECT_EQ(f.table[0].Changed, 0);
            // Nothing selected: the remembered row (0) goes to the multiple alarm.
            d.SendCommand(2002);
            EXPECT_EQ(d.IndexList(CDialog_Alarms::kMultiple), (std::vector<int>{0}));
            EXPECT_EQ(f.table[0].Multiple, 1);

            ui::ListView* single = List(d, 1);
            // These are rows 0 and 1 of the single list, which now hold entries 1 and 3.
            single->SetItemSelected(0, true);
            single->SetItemSelected(1, true);
            d.SendCommand(2003);
            EXPECT_TRUE(d.IndexList(CDialog_Alarms::kSingle).empty());
            for (int i : {1, 3})
            {
                EXPECT_EQ(f.table[i].Single, 0);
                // Removal also clears Active, since the entry is in no alarm any more.
                EXPECT_EQ(f.table[i].Active, 0);
            }
            // Nothing selected in the multiple list: its first row is removed.
            d.SendCommand(2004);
            EXPECT_EQ(f.table[0].Multiple, 0);
            EXPECT_EQ(d.IndexList(CDialog_Alarms::kSuppressed).size(), 10u);
            d.EndDialog(ui::IDCANCEL);
        });
}

TEST(AlarmsDialog, ThresholdEditUnitsAndListClicks)
{
    Fixture f(14);
    // With EGT suppressed it is the first row of the first list, which is the alarm the dialog
    // shows at opening.
    f.table[kAlarmEgt].Single = 0;
    f.Run(
        [&](CDialog_Alarms& d)
        {
            ASSERT_EQ(d.CurrentEntry(), kAlarmEgt);
            // Showing an alarm changes nothing.
            EXPECT_EQ(f.table[kAlarmEgt].Changed, 0);
            // Degrees F: 1832 F is stored as 1000 C.
            d.Item<QComboBox>(1941)->setCurrentIndex(1);
            // The handler takes no argument, so the index has to be set in the combo box before it
            // is called.
            d.OnUnitChanged();
            EXPECT_EQ(f.table[kAlarmEgt].Unit, 1);
            // 800 C * 9 / 5 + 32 = 1472 F. Changing the unit converts the text and stores the
            // unit, but does not mark the alarm as changed.
            EXPECT_EQ(d.GetDlgItemText(1930), QStringLiteral("1472"));
            EXPECT_EQ(f.table[kAlarmEgt].Changed, 0);
            // Setting the text counts as typing, so the table is updated at once without leaving
            // the edit: (1832 - 32) * 5 / 9 = 1000.
            d.SetDlgItemText(1930, QStringLiteral("1832"));
            EXPECT_EQ(f.table[kAlarmEgt].IntThreshold, 1000);
            EXPECT_EQ(f.table[kAlarmEgt].Changed, 1);
            // The list follows the typing.
            EXPECT_EQ(List(d, 0)->GetItemText(0, 2), QStringLiteral("1832 F"));

            // A click on the single list's lean-mixture row shows it.
            ui::ListView* single = List(d, 1);
            const auto& idx = d.IndexList(CDialog_Alarms::kSingle);
            // Turns the table index back into a row. An entry that is not in the list would give a
            // row equal to the list's size, which the check below stops.
            const int row = static_cast<int>(
                std::find(idx.begin(), idx.end(), static_cast<int>(kAlarmAfrLean)) - idx.begin());
            ASSERT_LT(row, single->GetItemCount());
            d.OnListClick(CDialog_Alarms::kSingle, row);
            EXPECT_EQ(d.CurrentEntry(), kAlarmAfrLean);
            EXPECT_EQ(d.LastListClicked(), CDialog_Alarms::kSingle);
            EXPECT_EQ(d.GetDlgItemText(1930), QStringLiteral("16.5"));
            EXPECT_EQ(d.GetDlgItemText(2016), QString::fromUtf8(">=   (größer als oder gleich)"));
            EXPECT_EQ(d.Item<QComboBox>(1941)->itemText(1), QStringLiteral("Lambda"));
            // In lambda with two decimals; the untouched value keeps its exact threshold.
            d.Item<QComboBox>(1941)->setCurrentIndex(1);
            d.OnUnitChanged();
            EXPECT_EQ(d.GetDlgItemText(1930), QStringLiteral("1.12"));
            // The edit shows a rounded value. Were it written back on a change of unit, the
            // threshold would drift away from 16.5 each time the user switched.
            EXPECT_FLOAT_EQ(f.table[kAlarmAfrLean].FloatThreshold, 16.5f);
            EXPECT_EQ(f.table[kAlarmAfrLean].Changed, 0);
            // A row past the list's end is no row.
            d.OnListClick(CDialog_Alarms::kSingle, 40);
            EXPECT_EQ(d.CurrentEntry(), kAlarmAfrLean);
            d.EndDialog(ui::IDCANCEL);
        });
}

// When input 2 is descending, its two alarms trade places in the table before the lists are
// filled. They are the last two rows of the single list, and the low one then comes first.
TEST(AlarmsDialog, DescendingInput2SwapsBeforeShowing)
{
    Fixture f(14);
    f.descending = 1;
    f.Run(
        [&](CDialog_Alarms& d)
        {
            ui::ListView* single = List(d, 1);
            const int n = single->GetItemCount();
            ASSERT_GE(n, 2);
            EXPECT_EQ(single->GetItemText(n - 2, 0), QStringLiteral("Benutzer2 niedrig"));
            EXPECT_EQ(single->GetItemText(n - 1, 0), QStringLiteral("Benutzer2 hoch"));
            d.EndDialog(ui::IDCANCEL);
        });
    // The swap is made in the caller's table, so it is still there after the dialog was cancelled.
    EXPECT_EQ(f.table[kAlarmUser2High].NameId, 2525);
}

TEST(AlarmsDialog, RulesAndDurationAtOk)
{
    Fixture f(14);
    // Lean triggers at or above its threshold and rich below its own, so with 14.0 and 15.0 a
    // value of 14.5 would set off both. As single alarms this pair is refused.
    f.table[kAlarmAfrLean].FloatThreshold = 14.0f;
    f.table[kAlarmAfrRich].FloatThreshold = 15.0f;
    // Stands outside the drive function because the boxes are checked again after the dialog has
    // closed.
    ui::MessageBoxRecorder boxes;
    const int result = f.Run(
        [&](CDialog_Alarms& d)
        {
            d.SendCommand(ui::IDOK);
            ASSERT_EQ(boxes.Shown().size(), 1u);
            EXPECT_EQ(boxes.Shown()[0].stringId, 2532u);
            EXPECT_EQ(boxes.Shown()[0].icon, ui::MsgIcon::Information);
            // A refused OK leaves the dialog open, which lets the same run go on to the next rule.
            EXPECT_TRUE(d.isVisible());
            // Both in the multiple alarm: accepted; user input 1 high below low is not.
            for (int i : {kAlarmAfrLean, kAlarmAfrRich})
            {
                // The table is changed behind the open dialog; OK checks the table as it is at
                // that moment.
                f.table[i].Single = 0;
                f.table[i].Multiple = 1;
            }
            f.table[kAlarmUser1High].FloatThreshold = 1.0f;
            // The recorder keeps adding boxes, so it is emptied before each OK to make the count
            // belong to that attempt.
            boxes.Clear();
            d.SendCommand(ui::IDOK);
            ASSERT_EQ(boxes.Shown().size(), 1u);
            // Reaching this message also shows that the lean and rich pair passed, now that both
            // are in the multiple alarm.
            EXPECT_EQ(boxes.Shown()[0].stringId, 2534u);
            EXPECT_TRUE(boxes.Shown()[0].text.startsWith(
                QString::fromUtf8("Die \"Benutzer1 Low\" und \"Benutzer1 High\"")));
            f.table[kAlarmUser1High].FloatThreshold = 3.5f;
            boxes.Clear();
            // 300 s typed and confirmed: taken as 240; the check box goes to the settings.
            d.SetDlgItemText(2012, QStringLiteral("300"));
            d.CheckDlgButton(2015, true);
            // This OK is accepted and closes the dialog itself, so no EndDialog follows.
            d.SendCommand(ui::IDOK);
        });
    EXPECT_EQ(result, ui::IDOK);
    // Too long a duration is cut to 240 without a message, unlike text that is no number.
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(f.settings.Duration, 240);
    EXPECT_EQ(f.settings.DoNotApplyToPlots, 1);
    EXPECT_EQ(f.settings.Changed, 1);
    // The fallback of -1 tells a missing entry from a stored 0.
    EXPECT_EQ(f.store.GetInt("Preferences", "DoNotApplyWarningsToPlots", -1), 1);
}

TEST(AlarmsDialog, DurationFocusLossClampsAndOlderDevicesKeepTheirSettings)
{
    // Version 11 has the alarms but not the duration, so its controls are disabled; the test sets
    // them from code all the same.
    Fixture f(11);
    f.settings.Duration = 5;
    const int result = f.Run(
        [&](CDialog_Alarms& d)
        {
            d.SetDlgItemText(2012, QStringLiteral("999"));
            d.OnDurationKillFocus();
            EXPECT_EQ(d.GetDlgItemText(2012), QStringLiteral("240"));
            // The spin button must follow the clamped edit, or its next step would start from
            // another value.
            EXPECT_EQ(d.Item<ui::SpinButton>(2013)->GetPos(), 240);
            d.CheckDlgButton(2015, true);
            d.SendCommand(ui::IDOK);
        });
    EXPECT_EQ(result, ui::IDOK);
    // Without the duration capability neither the duration nor the check box is taken over.
    EXPECT_EQ(f.settings.Duration, 5);
    EXPECT_EQ(f.settings.DoNotApplyToPlots, 0);
    // No entry may be written at all, not even a 0.
    EXPECT_FALSE(f.store.ReadInt("Preferences", "DoNotApplyWarningsToPlots"));
}

} // namespace

// Types a bad value, confirms it in one of two ways and expects the same outcome: one message, the
// dialog still open, the old text back in the edit, and table and settings as they were.
TEST(AlarmsDialog, TextThatIsNoNumberIsRefusedAndTheOldValueKept)
{
    struct Case
    {
        const char* name;
        int field; // 1930 threshold (EGT, an integer alarm) or 2012 duration
        const char* typed;
        bool viaOk; // confirmed with OK, else by leaving the edit
        unsigned message;
    };
    // "12.5" is a number but is refused because EGT keeps a whole threshold. "9x9z9" and "12s"
    // begin with digits, so a parser that stops at the first letter would wrongly accept them.
    const Case cases[] = {
        {"threshold with letters, left", 1930, "9x9z9", false, 23391},
        {"threshold with letters, OK", 1930, "9x9z9", true, 23391},
        {"threshold not whole for an integer alarm", 1930, "12.5", false, 23391},
        {"threshold emptied", 1930, "", true, 23391},
        {"duration with a unit, left", 2012, "12s", false, 23391},
        {"duration of letters, OK", 2012, "abc", true, 23391},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fixture f(14);
        f.table[kAlarmEgt].Single = 0;
        f.settings.Duration = 7;
        // A copy taken before the dialog opens, since the dialog writes to the table directly.
        const AlarmEntry before = f.table[kAlarmEgt];
        ui::MessageBoxRecorder boxes;
        // The dialog is gone once Run returns, so what it showed is carried out in these
        // variables.
        QString shownBefore, shownAfter;
        bool stayedOpen = false;
        const int result = f.Run(
            [&](CDialog_Alarms& d)
            {
                ASSERT_EQ(d.CurrentEntry(), kAlarmEgt);
                shownBefore = d.GetDlgItemText(c.field);
                // Typed key by key: the leading "9" is a number on its own for a moment.
                const QString typed = QString::fromUtf8(c.typed);
                d.SetDlgItemText(c.field, QString());
                // Types "9", "9x", "9x9" and so on, each step reaching the dialog as a change. For
                // the empty case the loop does not run and the edit stays cleared.
                for (qsizetype i = 1; i <= typed.size(); ++i)
                    d.SetDlgItemText(c.field, typed.left(i));
                if (c.viaOk)
                    d.SendCommand(ui::IDOK);
                else if (c.field == 1930)
                    d.OnThresholdKillFocus();
                else
                    d.OnDurationKillFocus();
                // Read before EndDialog, so that a false here means the confirmation itself closed
                // the dialog.
                stayedOpen = d.isVisible();
                shownAfter = d.GetDlgItemText(c.field);
                d.EndDialog(ui::IDCANCEL);
            });
        EXPECT_EQ(result, ui::IDCANCEL);
        // Exactly one box: the half-typed texts raise none, and the message waits for OK or for
        // leaving the edit.
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].stringId, c.message);
        EXPECT_TRUE(boxes.Shown()[0].text.contains(QString::fromUtf8(c.typed)));
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(shownAfter, shownBefore);
        // The first key "9" is a valid threshold for a moment. After the refusal neither that 9
        // nor the changed mark it may have caused can remain.
        EXPECT_EQ(f.table[kAlarmEgt].IntThreshold, before.IntThreshold);
        EXPECT_EQ(f.table[kAlarmEgt].Changed, 0);
        // The duration stays at 7, whether the bad text was in its own edit or in the threshold's.
        EXPECT_EQ(f.settings.Duration, 7);
        EXPECT_EQ(f.settings.Changed, 0);
    }
}
