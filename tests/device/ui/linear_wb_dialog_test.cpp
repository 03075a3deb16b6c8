// The linear wideband output dialog against a simulated device on a pseudo-terminal: what it
// shows at opening, unit switching, the even spacing, the checks at OK with their messages, what
// goes into the device and the settings, and the graph that its timer redraws.
#include "app/AppPreferences.h"
#include "device/LinearWBTable.h"
#include "device/PortHolder.h"
#include "device/SerialPort_Velmarist.h"
#include "device/ui/CDialog_LinearWB.h"
#include "logdata/FileStructDevice.h"
#include "logdata/FileStructHeaders.h"
#include "platform/SettingsStoreMemory.h"
#include "sim/DeviceSimulator.h"
#include "ui/MessageBox.h"
#include "ui/TimerIds.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace
{

// Builds an absolute path below the current directory and creates the folder first, since saving
// an image fails without it.
QString SnapshotPath(const QString& name)
{
    QDir().mkpath(QStringLiteral("ui_snapshots"));
    return QDir(QStringLiteral("ui_snapshots")).absoluteFilePath(name);
}

// A simulated meter with the logger's device list holding one connected record for it.
struct Rig
{
    // The simulator is declared first and so destroyed last, after the list with the record and
    // its open port.
    sim::DeviceSimulator device{3};
    CFileStruct_DeviceTemplateHeader list;
    platform::MemorySettingsStore store;
    CAppPreferences prefs;
    int com;

    explicit Rig(int comNumber) : com(comNumber) {}
    // Run clears the driver itself; this covers an exception that leaves Run early, when the
    // callback would keep references to locals that are gone.
    ~Rig() { ui::SetModalDriver({}); }

    bool Start()
    {
        // The order matters: the simulator goes on the port, then the port is opened, and the
        // record joins the list last. A failed start thus leaves the list empty.
        if (!device.Attach(com))
            return false;
        auto* rec = new CFileStruct_DeviceRecord();
        rec->SetTypeCode(3);
        auto* holder = new PortHolder();
        holder->deviceType = 3;
        holder->port = new SerialPort_Velmarist("COM" + std::to_string(com));
        if (holder->port->Reopen() != 1)
        {
            // Nothing has been handed over at this point, so holder and record are deleted one by
            // one.
            DeletePortHolder(holder);
            delete rec;
            return false;
        }
        rec->SetPortHolder(holder);
        // From here on the list reaches the port through the record, and the test touches neither
        // directly.
        return list.AddDevice(rec) == 1;
    }
    void SetDevice(const LinearWBOutputTable& table, bool ownTable)
    {
        device.WithState(
            [&](sim::DeviceState& s)
            {
                // The table's size is used as a number of bytes; its elements are single bytes.
                std::memcpy(s.linearArea.data(), table.data(), table.size());
                // Bit 0 chooses between the table in the device and the built-in characteristic.
                // 0x80 is set in both cases, so a write that replaces the whole byte instead of
                // bit 0 would be noticed.
                s.config[kLinearWBConfigByte] = ownTable ? 0x81 : 0x80;
                // A marker elsewhere in the block, which has to survive a write.
                s.config[5] = 0x5A;
            });
    }
    // Runs the dialog with `drive` as its user; the dialog's result.
    int Run(const std::function<void(CDialog_LinearWB&)>& drive)
    {
        // A new dialog for each run, so what it shows comes from the device and the settings and
        // not from an earlier run.
        CDialog_LinearWB dlg;
        dlg.m_deviceIndex = 0;
        dlg.m_deviceList = &list;
        dlg.m_store = &store;
        dlg.m_prefs = &prefs;
        ui::SetModalDriver([&](ui::Dialog& d) { drive(static_cast<CDialog_LinearWB&>(d)); });
        const int result = dlg.DoModal();
        // The driver refers to the parameter drive, which ends with this call.
        ui::SetModalDriver({});
        return result;
    }
};

// Index 0 to 5 stands for the controls 3341 to 3346.
QString EditText(CDialog_LinearWB& d, int i)
{
    return d.GetDlgItemText(CDialog_LinearWB::kFirstEdit + i);
}

// Changes the texts alone. The dialog takes them over as points later, when its timer fires or a
// command needs them.
void SetEdits(CDialog_LinearWB& d, const std::vector<const char*>& texts)
{
    for (std::size_t i = 0; i < texts.size(); ++i)
        d.SetDlgItemText(CDialog_LinearWB::kFirstEdit + static_cast<int>(i),
                         QString::fromUtf8(texts[i]));
}

// Entry 0 is AFR and entry 1 Lambda. The handler is called directly after the selection, so the
// conversion is done when this returns.
void ChooseUnit(CDialog_LinearWB& d, int item)
{
    d.Item<QComboBox>(1941)->setCurrentIndex(item);
    d.OnUnitChange();
}

// AFR values 2.0 apart, the same as even spacing gives between 10 and 20.
const LinearWBPoints kOwnPoints{10.0f, 12.0f, 14.0f, 16.0f, 18.0f, 20.0f};

TEST(LinearWBDialog, OpensWithOwnTableAndShowsItsPoints)
{
    Rig rig(41);
    ASSERT_TRUE(rig.Start());
    rig.SetDevice(LinearWBTableOfPoints(kOwnPoints), true);
    // A saved 16.0 comes back where the device table gives a point within 0.3 of it.
    rig.store.WriteInt("Preferences", "LinearWBTable3", 161);
    // The settings hold tenths, so 161 is 16.1 and lies near the device's 16.0. A 0 is far from
    // each of the other points, for which the device's values must then be shown.
    for (int i : {0, 1, 2, 4, 5})
        rig.store.WriteInt("Preferences", "LinearWBTable" + std::to_string(i), 0);
    bool ran = false;
    const int result = rig.Run(
        [&](CDialog_LinearWB& d)
        {
            ran = true;
            EXPECT_EQ(d.Mode(), 1);
            EXPECT_TRUE(d.IsDlgButtonChecked(3512));
            EXPECT_FALSE(d.IsDlgButtonChecked(3511));
            EXPECT_EQ(d.Item<QComboBox>(1941)->count(), 2);
            EXPECT_EQ(d.Item<QComboBox>(1941)->currentText(), QStringLiteral("AFR"));
            EXPECT_EQ(EditText(d, 3), QStringLiteral("16.1"));
            // These points are worked back from the device's table and need not come out exactly,
            // hence the tolerance.
            for (int i : {0, 1, 2, 4, 5})
                EXPECT_NEAR(EditText(d, i).toDouble(), kOwnPoints[i], 0.35) << i;
            for (int i = 0; i < 6; ++i)
            {
                EXPECT_TRUE(d.GetDlgItem(3341 + i)->isEnabled());
                EXPECT_EQ(d.Item<QLineEdit>(3341 + i)->maxLength(), 4);
            }
            EXPECT_TRUE(d.GetDlgItem(1942)->isEnabled());
            EXPECT_TRUE(d.GetDlgItem(3401)->isHidden());
            // The second scale shows the unit that is not selected. With AFR in the edits it is
            // Lambda, 0.65 to 1.43; times 14.7 this is 9.6 to 21.0, the figures seen after the
            // switch in a later test.
            EXPECT_EQ(d.GetDlgItemText(1817), QStringLiteral("L\na\nm\nb\nd\na"));
            EXPECT_EQ(d.GetDlgItemText(2107), QStringLiteral("0.65"));
            EXPECT_EQ(d.GetDlgItemText(2108), QStringLiteral("1.43"));
            EXPECT_TRUE(d.Timers().IsRunning(ui::kTimerLinearWbGraph));
            EXPECT_EQ(d.Timers().Period(ui::kTimerLinearWbGraph), 500);
            d.grab().save(SnapshotPath(QStringLiteral("linear_wb_dialog.png")));
            d.EndDialog(ui::IDCANCEL);
        });
    EXPECT_TRUE(ran);
    EXPECT_EQ(result, ui::IDCANCEL);
    // Cancel writes nothing.
    EXPECT_EQ(rig.device.WithState([](sim::DeviceState& s) { return s.configWrites; }), 0);
    // The settings too are written on OK alone: 161 is still there.
    EXPECT_EQ(rig.store.GetInt("Preferences", "LinearWBTable3", -1), 161);
}

TEST(LinearWBDialog, BuiltInCharacteristicAndSwitchingBack)
{
    Rig rig(42);
    ASSERT_TRUE(rig.Start());
    // The device holds its own table but has it switched off, so the test can tell the built-in
    // points from those of the table.
    rig.SetDevice(LinearWBTableOfPoints(kOwnPoints), false);
    ui::MessageBoxRecorder boxes;
    const int result = rig.Run(
        [&](CDialog_LinearWB& d)
        {
            EXPECT_EQ(d.Mode(), 0);
            EXPECT_TRUE(d.IsDlgButtonChecked(3511));
            const char* defaults[] = {"9.6", "11.6", "13.6", "15.6", "17.6", "19.6"};
            for (int i = 0; i < 6; ++i)
            {
                EXPECT_EQ(EditText(d, i), QString::fromUtf8(defaults[i]));
                // The built-in points are for reading: edits and spacing button are locked until
                // the own settings are chosen.
                EXPECT_FALSE(d.GetDlgItem(3341 + i)->isEnabled());
            }
            EXPECT_FALSE(d.GetDlgItem(1942)->isEnabled());
            // The own choice brings back what the device table gave.
            d.CheckRadioButton(3511, 3512, 3512);
            // The table was read at opening although it was not in use, so the choice brings 14.0
            // for the third point and not the built-in 13.6.
            d.OnOwnSettings();
            EXPECT_EQ(d.Mode(), 1);
            EXPECT_NEAR(EditText(d, 2).toDouble(), 14.0, 0.35);
            EXPECT_TRUE(d.GetDlgItem(3341)->isEnabled());
            // And back to the built-in one, which is what OK then writes.
            d.CheckRadioButton(3511, 3512, 3511);
            d.OnDefaultSettings();
            EXPECT_EQ(EditText(d, 5), QStringLiteral("19.6"));
            // OK comes after going back, so the last choice decides what is written, not the
            // points shown in between.
            d.SendCommand(ui::IDOK);
        });
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_TRUE(boxes.Shown().empty());
    rig.device.WithState(
        [](sim::DeviceState& s)
        {
            // The one changed bit is sent as part of the whole block of 256 bytes.
            EXPECT_EQ(s.configWrites, 1);
            EXPECT_EQ(s.lastConfigWriteLength, 256);
            EXPECT_EQ(s.config[kLinearWBConfigByte], 0x80); // bit 0 cleared, the rest kept
            EXPECT_EQ(s.config[5], 0x5A);
            EXPECT_EQ(s.tableBlocksStored, 0); // the table is not sent
        });
    // The points in tenths: 9.6 is stored as 96. Store and preferences object must both receive
    // them, as the program reads the latter while it runs.
    const int saved[] = {96, 116, 136, 156, 176, 196};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(rig.store.GetInt("Preferences", "LinearWBTable" + std::to_string(i), -1),
                  saved[i]);
    EXPECT_EQ(rig.prefs.LinearWBTable, (WordArray{96, 116, 136, 156, 176, 196}));
}

TEST(LinearWBDialog, UnitSwitchSpacingChecksAndOwnTableWritten)
{
    Rig rig(43);
    ASSERT_TRUE(rig.Start());
    rig.SetDevice(LinearWBTableOfPoints(kOwnPoints), true);
    ui::MessageBoxRecorder boxes;
    const int result = rig.Run(
        [&](CDialog_LinearWB& d)
        {
            // 14.7 is the point to watch, since it is exactly 1.00 in Lambda.
            SetEdits(d, {"10.0", "11.0", "14.7", "15.0", "16.0", "20.0"});
            ChooseUnit(d, 1);
            EXPECT_EQ(EditText(d, 2), QStringLiteral("1.00"));
            EXPECT_EQ(d.GetDlgItemText(1817), QStringLiteral("A\nF\nR\n"));
            EXPECT_EQ(d.GetDlgItemText(2107), QStringLiteral("9.6"));
            EXPECT_EQ(d.GetDlgItemText(2108), QStringLiteral("21.0"));
            // The points stay in AFR while the edits show Lambda; the unit changes the texts and
            // not the stored values.
            EXPECT_NEAR(d.Points()[2], 14.7f, 1e-4);
            // Lambda 7 is above the limit 6.73.
            d.SetDlgItemText(3346, QStringLiteral("7"));
            // The limits are checked in the unit on show, and the message quotes the text as
            // typed.
            d.SendCommand(ui::IDOK);
            ASSERT_EQ(boxes.Shown().size(), 1u);
            EXPECT_EQ(boxes.Shown()[0].stringId, 3292u);
            EXPECT_EQ(boxes.Shown()[0].icon, ui::MsgIcon::Information);
            EXPECT_EQ(boxes.Shown()[0].text,
                      QString::fromUtf8("Dieser Wert '7' muss 6.73 oder kleiner sein."));
            EXPECT_TRUE(d.isVisible());
            // 1.36 times 14.7 is 19.992, which is shown as "20.0" once the unit is back on AFR.
            d.SetDlgItemText(3346, QStringLiteral("1.36"));
            ChooseUnit(d, 0);
            EXPECT_EQ(EditText(d, 2), QStringLiteral("14.7"));
            EXPECT_EQ(EditText(d, 5), QStringLiteral("20.0"));

            // AFR below 0.
            boxes.Clear();
            d.SetDlgItemText(3341, QStringLiteral("-1"));
            d.SendCommand(ui::IDOK);
            ASSERT_EQ(boxes.Shown().size(), 1u);
            EXPECT_EQ(boxes.Shown()[0].stringId, 3291u);
            EXPECT_EQ(boxes.Shown()[0].text,
                      QString::fromUtf8("Dieser Wert '-1' muss 0.00 oder größer sein."));

            // Even spacing of the middle points from the ends.
            SetEdits(d, {"10.0", "0", "0", "0", "0", "20.0"});
            // The step is (20.0 - 10.0) / 5 = 2.0. The four zeros are replaced, and the two ends
            // stay as typed.
            d.SendCommand(1942);
            const char* spaced[] = {"10.0", "12.0", "14.0", "16.0", "18.0", "20.0"};
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(EditText(d, i), QString::fromUtf8(spaced[i])) << i;

            // A falling point: message 3293, focus and selection on that edit.
            boxes.Clear();
            // 3344 is the fourth point. 13.0 is below the 14.0 before it, and the points may not
            // fall.
            d.SetDlgItemText(3344, QStringLiteral("13.0"));
            // Focus goes to a control of the active window, so the window is activated before the
            // message sends it there.
            d.activateWindow();
            d.SendCommand(ui::IDOK);
            ASSERT_EQ(boxes.Shown().size(), 1u);
            EXPECT_EQ(boxes.Shown()[0].stringId, 3293u);
            EXPECT_EQ(d.Item<QLineEdit>(3344)->selectedText(), QStringLiteral("13.0"));
            // Three refused OKs so far, and the device has not been written to once.
            EXPECT_EQ(rig.device.WithState([](sim::DeviceState& s) { return s.configWrites; }), 0);

            // Equal neighbours pass.
            boxes.Clear();
            // The rule is "not below the point before", so 14.0 twice is accepted.
            SetEdits(d, {"10.0", "12.0", "14.0", "14.0", "18.0", "20.0"});
            d.SendCommand(ui::IDOK);
        });
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_TRUE(boxes.Shown().empty());
    // Calculated from the same points that were typed, so the device's memory can be compared with
    // it byte by byte.
    const LinearWBOutputTable expected =
        LinearWBTableOfPoints({10.0f, 12.0f, 14.0f, 14.0f, 18.0f, 20.0f});
    // The exit byte is the last one sent; the device may take a moment to read it.
    EXPECT_TRUE(rig.device.WaitFor([](const sim::DeviceState& s)
                                   { return !s.received.empty() && s.received.back() == '1'; },
                                   5000));
    rig.device.WithState(
        [&](sim::DeviceState& s)
        {
            EXPECT_EQ(s.config[kLinearWBConfigByte], 0x81);
            EXPECT_EQ(s.configWrites, 1);
            // The own table is sent in two blocks, before or after which the config block is
            // written once.
            EXPECT_EQ(s.tableBlocksStored, 2);
            EXPECT_EQ(std::memcmp(s.linearArea.data(), expected.data(), 256), 0);
            ASSERT_FALSE(s.received.empty());
            EXPECT_EQ(s.received.back(), '1'); // the exit byte ends the exchange
        });
    // Index 3 is the second 14.0, stored as 140.
    EXPECT_EQ(rig.store.GetInt("Preferences", "LinearWBTable3", -1), 140);
}

TEST(LinearWBDialog, FailedWriteKeepsTheDialogAndTheSettings)
{
    Rig rig(44);
    ASSERT_TRUE(rig.Start());
    rig.SetDevice(LinearWBTableOfPoints(kOwnPoints), true);
    // A value unlike the points on show, so that a write to the settings would be seen.
    rig.store.WriteInt("Preferences", "LinearWBTable0", 77);
    ui::MessageBoxRecorder boxes;
    bool stayedOpen = false;
    const int result = rig.Run(
        [&](CDialog_LinearWB& d)
        {
            // Set after the dialog has read the device: the opening succeeds and the table block
            // sent on OK is turned down.
            rig.device.WithState([](sim::DeviceState& s) { s.nackTableBlock = 1; });
            d.SendCommand(ui::IDOK);
            stayedOpen = d.isVisible();
            // The dialog stays open after the failure, so the callback has to end it.
            d.EndDialog(ui::IDCANCEL);
        });
    EXPECT_EQ(result, ui::IDCANCEL);
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].stringId, 2660u);
    EXPECT_EQ(boxes.Shown()[0].icon, ui::MsgIcon::Exclamation);
    // Settings are saved after the device has taken the data, so a failed transfer leaves them
    // alone.
    EXPECT_EQ(rig.store.GetInt("Preferences", "LinearWBTable0", -1), 77);
    // A table that did not go through is not switched on.
    EXPECT_EQ(rig.device.WithState([](sim::DeviceState& s) { return s.configWrites; }), 0);
}

TEST(LinearWBDialog, NoDeviceOrNoContactEndsAsCancelled)
{
    // No record at the index.
    {
        // Needs no simulator: the dialog has to notice the empty list before it reaches for a
        // port.
        CFileStruct_DeviceTemplateHeader empty;
        CDialog_LinearWB dlg;
        dlg.m_deviceList = &empty;
        dlg.m_deviceIndex = 0;
        CAppPreferences prefs;
        dlg.m_prefs = &prefs;
        // Set by the driver. IDCANCEL alone would not tell an early end from a dialog that opened
        // and was cancelled.
        bool shown = false;
        ui::SetModalDriver([&](ui::Dialog&) { shown = true; });
        EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
        ui::SetModalDriver({});
        EXPECT_FALSE(shown);
    }
    // A device that keeps streaming through the contact bytes.
    Rig rig(45);
    ASSERT_TRUE(rig.Start());
    // Set before Run, since it is the contact at opening that has to fail.
    rig.device.WithState([](sim::DeviceState& s) { s.keepStreaming = true; });
    bool shown = false;
    EXPECT_EQ(rig.Run([&](CDialog_LinearWB&) { shown = true; }), ui::IDCANCEL);
    EXPECT_FALSE(shown);
}

// Whether a dark pixel lies within one pixel of p.
bool DarkNear(const QImage& img, QPoint p)
{
    // A point's mark may be off by a pixel through rounding, so the 3 x 3 pixels around p are
    // searched.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
            const QPoint q = p + QPoint(dx, dy);
            // Positions outside the image are skipped, as pixel() is not defined for them.
            if (img.rect().contains(q) && qGray(img.pixel(q)) < 80)
                return true;
        }
    return false;
}

TEST(LinearWBDialog, GraphFollowsTheEditsOnItsTimer)
{
    Rig rig(46);
    ASSERT_TRUE(rig.Start());
    rig.SetDevice(LinearWBTableOfPoints(kOwnPoints), true);
    rig.Run(
        [&](CDialog_LinearWB& d)
        {
            SetEdits(d, {"10.0", "12.0", "14.0", "16.0", "18.0", "20.0"});
            // Fired by hand, so the test does not wait 500 ms and knows exactly when the edits are
            // taken over.
            d.Timers().Fire(ui::kTimerLinearWbGraph);
            const QRect r = d.GraphRect();
            ASSERT_FALSE(r.isEmpty());
            // Kept as a pixel position, since PointToGraph gives another one after the point has
            // moved.
            const QPoint old3 = d.PointToGraph(r, 3);
            QImage img = d.grab().toImage();
            // Frame, inside white, the points dark.
            EXPECT_LT(qGray(img.pixel(r.left(), r.center().y())), 80);
            // Three pixels inside the corner, clear of the frame line and away from the curve.
            EXPECT_GT(qGray(img.pixel(r.left() + 3, r.top() + 3)), 200);
            for (int i = 0; i < 6; ++i)
                EXPECT_TRUE(DarkNear(img, d.PointToGraph(r, i))) << i;

            // Typing moves point 3 only when the timer has taken the edits.
            d.SetDlgItemText(3344, QStringLiteral("20.5"));
            // Painting again is not enough to move the point: the edit says 20.5, but the graph
            // still uses 16.0.
            img = d.grab().toImage();
            EXPECT_TRUE(DarkNear(img, old3));
            d.Timers().Fire(ui::kTimerLinearWbGraph);
            const QPoint new3 = d.PointToGraph(r, 3);
            // Pixel rows count downwards, so a higher value has a smaller y. From 16.0 to 20.5 the
            // point must rise by more than 20 pixels.
            EXPECT_LT(new3.y(), old3.y() - 20);
            img = d.grab().toImage();
            EXPECT_TRUE(DarkNear(img, new3));
            // The old place is light again, so the graph was drawn afresh and not over the
            // previous one.
            EXPECT_FALSE(DarkNear(img, old3));
            img.save(SnapshotPath(QStringLiteral("linear_wb_graph.png")));
            d.EndDialog(ui::IDCANCEL);
        });
}

} // namespace

// A text that is no number must not become a point: the command is refused with one message, and
// the edit shows the last valid value again.
TEST(LinearWBDialog, PointsThatAreNoNumberAreRefusedAndKeepTheirValue)
{
    struct Case
    {
        const char* name;
        int edit;
        const char* typed;
        int command; // ui::IDOK or the calculation button 1942
    };
    // The cases cover a middle point and both ends, and both commands that read the edits. An
    // empty text counts as no number, and so does "9,5", which must not be read as 9.
    const Case cases[] = {
        {"letters in a middle point, OK", 2, "1x4", ui::IDOK},
        {"an emptied end point, calculation", 5, "", 1942},
        {"a decimal comma in the first point, OK", 0, "9,5", ui::IDOK},
    };
    int com = 44;
    // The rig of each case is destroyed before the next one starts, so no simulator is left on a
    // port when the next is attached.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig(com++);
        ASSERT_TRUE(rig.Start());
        rig.SetDevice(LinearWBTableOfPoints(kOwnPoints), true);
        ui::MessageBoxRecorder boxes;
        QString before, after;
        float pointBefore = 0, pointAfter = 0;
        bool stayedOpen = false;
        const int result = rig.Run(
            [&](CDialog_LinearWB& d)
            {
                // Text and point are taken before typing, because the values come from the
                // device's table and are not known exactly here.
                before = EditText(d, c.edit);
                pointBefore = d.Points()[static_cast<std::size_t>(c.edit)];
                d.SetDlgItemText(CDialog_LinearWB::kFirstEdit + c.edit, QString::fromUtf8(c.typed));
                // The graph's timer reads the edits meanwhile.
                d.DrawGraph();
                d.SendCommand(c.command);
                stayedOpen = d.isVisible();
                after = EditText(d, c.edit);
                pointAfter = d.Points()[static_cast<std::size_t>(c.edit)];
                d.EndDialog(ui::IDCANCEL);
            });
        EXPECT_EQ(result, ui::IDCANCEL);
        EXPECT_TRUE(stayedOpen);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].stringId, 23390u);
        EXPECT_EQ(after, before);
        // The text could be restored from a damaged point, or the point kept behind a wrong text,
        // so both are compared.
        EXPECT_FLOAT_EQ(pointAfter, pointBefore);
        EXPECT_EQ(rig.device.WithState([](sim::DeviceState& s) { return s.configWrites; }), 0);
    }
}
