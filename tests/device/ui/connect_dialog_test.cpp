// The connection dialog driven offscreen against simulated devices on pseudo-terminals: the
// rows it makes, the poll that lights a slot's lamp, the port search, OK handing the ports to
// the current log, Cancel giving them back, and the check of a device's type change. A picture
// of the dialog goes to ui_snapshots/ of the build folder.
#include "app/AppCore.h"
#include "app/UserInterface.h"
#include "common/ui/CDynamicLED.h"
#include "device/PortHolder.h"
#include "device/ui/CDialog_Connect.h"
#include "logdata/FileStructDevice.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/LogFileHolder.h"
#include "sim/DeviceSimulator.h"
#include "ui/MessageBox.h"
#include "ui/TimerIds.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{

QString SnapshotPath(const QString& name)
{
    // Saving an image does not create a missing folder, so it is made first; an existing one is no
    // error. The path is relative to the directory the test runs in.
    QDir().mkpath(QStringLiteral("ui_snapshots"));
    return QDir(QStringLiteral("ui_snapshots")).absoluteFilePath(name);
}

// Takes the place of the real user interface and counts the requests to turn the first screen into
// plots.
class CountingUi : public IUserInterface
{
public:
    int firstScreenPlots = 0;
    void MakeFirstScreenPlots() override { ++firstScreenPlots; }
};

// Each test gets a core with two logs: the current one, which the tests fill with devices, and the
// connection copy, which has to be empty again when the dialog is done. Tests that need another
// number of rows change InitialNDevs before they create the dialog.
class ConnectDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim::TestComPortDir();
        m_core.portTableTries = 2;
        m_core.portTableRetryMs = 1;
        m_core.settings.prefs.InitialNDevs = 8;
        m_core.currentLog = new CLogFileHolder;
        m_core.connectionCopy = new CLogFileHolder;
        // The header has to exist before Current() or the dialog reaches through it for the device
        // list.
        ASSERT_EQ(m_core.currentLog->CreateHeader(), 1);
        ASSERT_EQ(m_core.connectionCopy->CreateHeader(), 1);
        SetUserInterface(&m_ui);
    }
    // The registered pointer refers to a member of this fixture and must not outlast it.
    void TearDown() override { SetUserInterface(nullptr); }

    CFileStruct_DeviceTemplateHeader* Current() const
    {
        return m_core.currentLog->Header()->DeviceTemplateHeader();
    }

    // State 1 means on, 0 off and -1 that the device takes no part in the dialog. The returned
    // pointer is the record inside the log, so a test can watch what the dialog does to it. The
    // checks are EXPECT, because ASSERT needs a function that returns void.
    CFileStruct_DeviceRecord* Add(int type, int state, int com)
    {
        CFileStruct_DeviceRecord* d = m_core.currentLog->CreateDeviceRecord(type);
        EXPECT_NE(d, nullptr);
        d->SetState(state);
        d->SetComPort(com);
        CFileStruct_DeviceRecord* kept = d;
        EXPECT_EQ(Current()->AddDevice(d), 1);
        return kept;
    }

    // Opens the device's port as the recording would have it.
    void Connect(CFileStruct_DeviceRecord* d)
    {
        int status = -1;
        // The holder is stored even if the port did not open; the status tells the outcome.
        d->SetPortHolder(m_core.OpenDevicePort(d->ComPort(), d->TypeCode(), &status, 0, 0));
        d->SetPortStatus(status);
        d->SetPollMode(1);
        // A value other than -1, so that the reset to -1 on handing the port to the dialog can be
        // seen.
        d->SetConfigByte(3);
    }

    int Run(CDialog_Connect& dlg, const std::function<void(CDialog_Connect&)>& driver)
    {
        // The cast holds because the dialog run below is the one passed in. The callback refers to
        // this function's parameters, so the previous driver is put back before returning.
        ui::ModalDriver previous =
            ui::SetModalDriver([&](ui::Dialog& d) { driver(static_cast<CDialog_Connect&>(d)); });
        const int result = dlg.DoModal();
        ui::SetModalDriver(previous);
        return result;
    }

    CVMRAppCore m_core;
    CountingUi m_ui;
};

TEST_F(ConnectDialogTest, MakesTwelveRowsAndShowsAsManyAsThePreference)
{
    std::vector<CFileStruct_DeviceRecord*> devices;
    // One device more than there are rows. Even indexes are type 11 and odd ones type 4, on COM230
    // to COM242, which puts a type 4 device in the second row.
    for (int i = 0; i < 13; ++i)
        devices.push_back(Add(i % 2 ? 4 : 11, 1, 230 + i));
    CDialog_Connect dlg(nullptr, &m_core);
    int rows = 0, shownSlots = 0, working = 0, timer = 0, visibleRows = 0;
    QString title12, portEntry;
    int type4Entry = -1;
    bool lamps = true;
    Run(dlg,
        [&](CDialog_Connect& d)
        {
            // HighestRow counts from 0, so twelve rows give 11.
            rows = d.HighestRow() + 1;
            shownSlots = d.SlotCount();
            working = d.Slots().WorkingCount();
            timer = d.Timers().Period(ui::kTimerConnectPoll);
            for (int r = 0; r < 12; ++r)
            {
                lamps = lamps && d.Led(r) != nullptr;
                // Twelve rows exist even though eight are shown. isHidden asks whether the group
                // box itself was hidden, whatever the state of its parents.
                if (QWidget* g = d.GetDlgItem(1125 + r); g && !g->isHidden())
                    ++visibleRows;
            }
            // 1136 is 1125 + 11, the title of the last row, which has its text even while hidden.
            title12 = d.GetDlgItemText(1136);
            type4Entry = d.Item<QComboBox>(1052)->currentIndex();
            portEntry = d.Item<QComboBox>(1031)->currentText();
            d.grab().save(SnapshotPath(QStringLiteral("connect_dialog_8rows.png")));
            // Command 2 is Cancel and 1 is OK, here and in the other tests.
            d.SendCommand(2);
        });
    EXPECT_EQ(rows, 12);
    EXPECT_TRUE(lamps);
    EXPECT_EQ(shownSlots, 8);
    EXPECT_EQ(visibleRows, 8);
    EXPECT_EQ(working, 8); // cut to the shown rows
    EXPECT_EQ(timer, 555);
    EXPECT_EQ(title12, QString::fromUtf8("Gerät 12:"));
    EXPECT_EQ(type4Entry, 1); // type 4 shows on the entry of type 2
    EXPECT_EQ(portEntry, QStringLiteral("COM230"));
    // The thirteenth device never took part.
    EXPECT_EQ(devices[12]->State(), 1);
}

TEST_F(ConnectDialogTest, PollLightsTheLampOfASendingDeviceAndOkHandsThePortOver)
{
    // The simulator has the same type as the record added below, so the poll gets the answer it
    // expects.
    sim::DeviceSimulator device(2);
    ASSERT_TRUE(device.Attach(211));
    CFileStruct_DeviceRecord* d = Add(2, 1, 211);
    Connect(d);
    // Remembered so that the test can tell a port that was moved from one that was opened anew.
    PortHolder* original = d->GetPortHolder();
    ASSERT_NE(original, nullptr);

    CDialog_Connect dlg(nullptr, &m_core);
    bool gaveAway = false, received = false, blinking = false, offShown = false;
    QString status;
    const int result = Run(
        dlg,
        [&](CDialog_Connect& d2)
        {
            // While the dialog runs, the current record has neither port nor config byte, and the
            // first working slot owns the very same holder. The port thus has one user at a time.
            gaveAway = d->GetPortHolder() == nullptr && d->ConfigByte() == -1 &&
                       d2.Slots().Working(0)->GetPortHolder() == original;
            // The poll hangs on a timer, so events must be processed until the text of row 1
            // changes. The lamp is looked at after that, when the answer has been handled.
            received = ui::PumpEventsUntil(
                [&] { return d2.GetDlgItemText(1141).startsWith(QStringLiteral("Erfolgreich")); },
                20000);
            status = d2.GetDlgItemText(1141);
            blinking = d2.Led(0)->m_State == CDynamicLED::STATE_BLINKING &&
                       d2.Led(0)->m_ColourId == CDynamicLED::ID_LED_GREEN;
            // Row 2 is off: its lamp is steady red with "Getrennt.".
            offShown = ui::PumpEventsUntil(
                [&] { return d2.GetDlgItemText(1142) == QString::fromUtf8("Getrennt."); }, 5000);
            d2.grab().save(SnapshotPath(QStringLiteral("connect_dialog_polling.png")));
            // OK is sent with the port still open in the slot, which is the case the handover has
            // to manage.
            d2.SendCommand(1);
        });
    EXPECT_TRUE(gaveAway);
    EXPECT_TRUE(received) << status.toStdString();
    EXPECT_TRUE(blinking);
    EXPECT_TRUE(offShown);
    ASSERT_EQ(result, ui::IDOK);
    // The slot's open port belongs to the current device again; a new off device was added
    // for each further row.
    ASSERT_NE(d->GetPortHolder(), nullptr);
    // Still open after the handover: the recording can go on without connecting again.
    EXPECT_TRUE(HolderPortIsOpen(*d->GetPortHolder()));
    EXPECT_EQ(d->PollMode(), 1);
    EXPECT_EQ(d->State(), 1);
    EXPECT_EQ(d->TypeCode(), 2);
    EXPECT_EQ(Current()->DeviceCount(), 8u);
    // The seven further records come from rows that were off, so they have no port and are not
    // polled.
    for (int i = 1; i < 8; ++i)
    {
        EXPECT_EQ(Current()->GetDevice(i)->State(), 0);
        EXPECT_EQ(Current()->GetDevice(i)->GetPortHolder(), nullptr);
        EXPECT_EQ(Current()->GetDevice(i)->PollMode(), 0);
    }
    // The working copy is emptied after OK, as it is after Cancel.
    EXPECT_EQ(m_core.connectionCopy->Header()->DeviceTemplateHeader()->DeviceCount(), 0u);
    // Both numbers in the log show that the poll moved on from row 1 to row 2.
    EXPECT_NE(dlg.LogText().find("Gerät wird geprüft 1 : "), std::string::npos);
    EXPECT_NE(dlg.LogText().find("Gerät wird geprüft 2 : "), std::string::npos);
}

TEST_F(ConnectDialogTest, CancelGivesThePortsBackUnchanged)
{
    sim::DeviceSimulator device(4);
    ASSERT_TRUE(device.Attach(212));
    // One device that is on with an open port, and one that is off without any; Cancel has to
    // leave both as they were.
    CFileStruct_DeviceRecord* a = Add(4, 1, 212);
    CFileStruct_DeviceRecord* b = Add(2, 0, 213);
    Connect(a);
    PortHolder* holder = a->GetPortHolder();
    // Four rows for two devices. OK would add records for the extra rows, so the count of 2
    // further down shows that Cancel does not.
    m_core.settings.prefs.InitialNDevs = 4;
    CDialog_Connect dlg(nullptr, &m_core);
    const int result = Run(dlg,
                           [&](CDialog_Connect& d)
                           {
                               // Changes in the rows stay in the working copy.
                               d.Item<QComboBox>(1052)->setCurrentIndex(2);
                               // The argument is a row index from 0, so this edits the second row,
                               // which stands for b. The type chosen there must not reach the log.
                               d.OnTypeChanged(1);
                               d.SendCommand(2);
                           });
    EXPECT_EQ(result, ui::IDCANCEL);
    // The same pointer as before, which means that the port was handed back and not replaced.
    EXPECT_EQ(a->GetPortHolder(), holder);
    EXPECT_EQ(a->PollMode(), 1);
    EXPECT_EQ(a->TypeCode(), 4);
    EXPECT_EQ(b->TypeCode(), 2);
    EXPECT_EQ(b->State(), 0);
    EXPECT_EQ(Current()->DeviceCount(), 2u);
    EXPECT_EQ(m_core.connectionCopy->Header()->DeviceTemplateHeader()->DeviceCount(), 0u);
    EXPECT_EQ(m_core.settings.prefs.InitialNDevs, 4);
}

TEST_F(ConnectDialogTest, PortSearchFindsTheDeviceAndSwitchesItsRowOn)
{
    sim::DeviceSimulator device(2);
    ASSERT_TRUE(device.Attach(214));
    Add(4, 1, 250); // nothing on COM250
    CDialog_Connect dlg(nullptr, &m_core);
    std::string log;
    int state1 = -1, port1 = -1;
    Run(dlg,
        [&](CDialog_Connect& d)
        {
            // 214 answers, 250 is closed, and 0 and 300 must not be tried at all: the log has to
            // count two ports tested and one closed.
            const WordArray ports{214, 250, 0, 300};
            ASSERT_EQ(d.SearchPorts(&ports), 1);
            log = d.LogText();
            // Row 1 is on with COM250, so the search passes over it and uses the second row, which
            // was off.
            state1 = d.Slots().Working(1)->State();
            port1 = d.Slots().Working(1)->ComPort();
            d.grab().save(SnapshotPath(QStringLiteral("connect_dialog_search.png")));
            d.SendCommand(2);
        });
    EXPECT_NE(log.find("COM214 - Erfolgreich"), std::string::npos) << log;
    EXPECT_NE(log.find("Com Ports getestet: 2\r\nCom Ports geschlossen: 1"), std::string::npos)
        << log;
    EXPECT_NE(log.find("entdeckt       : 1   --->   COM214"), std::string::npos) << log;
    // The first row that was off took the detected port and is on now.
    EXPECT_EQ(state1, 1);
    EXPECT_EQ(port1, 214);
}

TEST_F(ConnectDialogTest, OkWithoutAnySlotOnIsRefusedAndTheDialogStays)
{
    Add(2, 0, 215);
    CDialog_Connect dlg(nullptr, &m_core);
    ui::MessageBoxRecorder boxes;
    bool stayed = false, timerBack = false;
    Run(dlg,
        [&](CDialog_Connect& d)
        {
            // The radio buttons are set first and the handler is called after, the order in which
            // a click would do it.
            d.SetSlotRadios(0, false, true);
            d.OnSlotOff(0);
            d.SendCommand(1);
            stayed = d.isVisible();
            // OK must not leave the poll stopped when it refuses, or the lamps of the dialog that
            // stays open would freeze.
            timerBack = d.Timers().IsRunning(ui::kTimerConnectPoll);
            d.SendCommand(2);
        });
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(timerBack);
    // ASSERT, since back() on an empty list is undefined.
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Shown().back().stringId, 2774u);
    EXPECT_EQ(Current()->GetDevice(0)->State(), 0);
}

TEST_F(ConnectDialogTest, TypeChangesAreCheckedAndApplied)
{
    CFileStruct_DeviceRecord* simple = Add(3, 1, 216);
    // Reduced to a single parameter, so that the signals found at the end must have been added by
    // the type check.
    simple->DeleteAllParameters();
    CFileStruct_ParameterRecord* p = CreateParameterRecord(0, 2, 0);
    ASSERT_EQ(simple->AddParameter(p), 1);
    CFileStruct_DeviceRecord* meter = Add(4, 1, 217);
    CDialog_Connect dlg(nullptr, &m_core);
    ui::MessageBoxRecorder boxes;
    int upgrade = -1, downgrade = -1, refusedCancel = -1, refusedOk = -1, missing = -1;
    int comboAfterRefusal = -1;
    Run(dlg,
        [&](CDialog_Connect& d)
        {
            // The arguments start with the old type, the device's index in the log and the new
            // type. Going from 3 to 2 is allowed and gives the device the signals it lacks.
            upgrade = d.CheckTypeChange(3, 0, 2, 1);
            downgrade = d.CheckTypeChange(4, 1, 2, 1);
            // The recorder returns this answer for the next boxes. Cancel makes the check return 0
            // and OK makes it return 1, so the answer is changed between the two calls.
            boxes.Answer(ui::IDCANCEL);
            refusedCancel = d.CheckTypeChange(4, 1, 0, 0);
            comboAfterRefusal = d.Item<QComboBox>(1052)->currentIndex();
            boxes.Answer(ui::IDOK);
            refusedOk = d.CheckTypeChange(4, 1, 16, 0);
            // There is no device at index 7. The check returns 0 without a message, which is why
            // two boxes are expected in total.
            missing = d.CheckTypeChange(4, 7, 2, 0);
            d.SendCommand(2);
        });
    EXPECT_EQ(upgrade, 1);
    EXPECT_EQ(downgrade, 1);
    EXPECT_EQ(refusedCancel, 0);
    EXPECT_EQ(refusedOk, 1);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(comboAfterRefusal, 1); // back on the type 2/4 entry
    // Every check first turns the first screen into plots.
    EXPECT_EQ(m_ui.firstScreenPlots, 5);
    // Kinds 2 to 7 now exist and kind 8 does not: the upgrade adds this range and nothing past it.
    for (int k = 2; k <= 7; ++k)
        EXPECT_TRUE(simple->FindParameterByKind(nullptr, k, nullptr)) << k;
    EXPECT_FALSE(simple->FindParameterByKind(nullptr, 8, nullptr));
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].stringId, 2773u);
    EXPECT_EQ(boxes.Shown()[0].buttons, ui::MsgButtons::OkCancel);
    EXPECT_TRUE(boxes.Shown()[0].text.startsWith(
        QString::fromUtf8("Die Daten für das Gerät wurden bereits gesammelt 2 als")));
    // A check that returns 1 does not store the new type by itself; that is left to the write-back
    // on OK.
    EXPECT_EQ(meter->TypeCode(), 4);
}

TEST_F(ConnectDialogTest, RefusedTypeChangeOnOkNamesTheDeviceByItsIndexAndResetsThatRow)
{
    // The first device of the log takes no part (state -1): the meter is device 2 of the list
    // but shows in row 1. Its device reports a model whose type has no live signals, which the
    // write-back refuses.
    Add(2, -1, 244);
    // The simulator reports this model when the dialog asks it, whatever type was chosen in the
    // row.
    sim::DeviceModel model;
    model.deviceType = 2;
    model.modelCode = 4;
    sim::DeviceSimulator device(model);
    ASSERT_TRUE(device.Attach(245));
    CFileStruct_DeviceRecord* meter = Add(2, 1, 245);
    m_core.settings.prefs.InitialNDevs = 2;
    CDialog_Connect dlg(nullptr, &m_core);
    ui::MessageBoxRecorder boxes;
    // The refusal box is answered with OK, so the dialog goes on and ends instead of staying open.
    boxes.Answer(ui::IDOK);
    int row0 = -1, row1 = -1;
    const int result = Run(dlg,
                           [&](CDialog_Connect& d)
                           {
                               // Row 1 on type 3, row 2 on type 11: each shows its own choice.
                               d.Item<QComboBox>(1051)->setCurrentIndex(2);
                               d.OnTypeChanged(0);
                               d.Item<QComboBox>(1052)->setCurrentIndex(3);
                               d.OnTypeChanged(1);
                               d.SendCommand(1);
                               // Read after OK but inside the callback, as it is OK that puts a
                               // combo back.
                               row0 = d.Item<QComboBox>(1051)->currentIndex();
                               row1 = d.Item<QComboBox>(1052)->currentIndex();
                           });
    EXPECT_EQ(result, ui::IDOK);
    std::vector<ui::MessageRequest> refusals;
    // Other messages may come up on the way, so the refusals are picked out by their string id.
    for (const ui::MessageRequest& r : boxes.Shown())
        if (r.stringId == 2773u)
            refusals.push_back(r);
    ASSERT_EQ(refusals.size(), 1u);
    // The number is the device's index in the log + 1, and the combo of that index goes back
    // to the old type (entry 1, type 2); row 1 keeps the user's choice.
    EXPECT_TRUE(refusals[0].text.startsWith(
        QString::fromUtf8("Die Daten für das Gerät wurden bereits gesammelt 2 als")))
        << refusals[0].text.toStdString();
    EXPECT_EQ(row0, 2) << refusals[0].text.toStdString();
    EXPECT_EQ(row1, 1);
    EXPECT_EQ(meter->State(), 1);
}

TEST_F(ConnectDialogTest, OkTurnsASimpleDeviceIntoAMeterWithItsSignals)
{
    CFileStruct_DeviceRecord* simple = Add(3, 1, 218);
    // As in the type check test, one parameter is left so that signals added on OK can be
    // recognised.
    simple->DeleteAllParameters();
    CFileStruct_ParameterRecord* p = CreateParameterRecord(0, 2, 0);
    ASSERT_EQ(simple->AddParameter(p), 1);
    // One row at the start; showing more rows below is what creates the row that is switched on.
    m_core.settings.prefs.InitialNDevs = 1;
    CDialog_Connect dlg(nullptr, &m_core);
    const int result = Run(dlg,
                           [&](CDialog_Connect& d)
                           {
                               // Off, so that nothing is contacted; the type entry of type 2.
                               d.Item<QComboBox>(1051)->setCurrentIndex(1);
                               d.OnTypeChanged(0);
                               d.SetSlotRadios(0, false, true);
                               d.OnSlotOff(0);
                               // Yet one row must be on: a new one on a free port.
                               d.OnToggleRows();
                               // The combo lists the ports from COM1, so entry 249 is COM250.
                               d.Item<QComboBox>(1032)->setCurrentIndex(249);
                               d.OnPortChanged(1);
                               d.SendCommand(1);
                           });
    EXPECT_EQ(result, ui::IDOK);
    // One record before and eight after: OK adds one for each further row on show. Checked with
    // ASSERT because the next line takes record 1.
    ASSERT_EQ(Current()->DeviceCount(), 8u);
    CFileStruct_DeviceRecord* added = Current()->GetDevice(1);
    EXPECT_EQ(added->ComPort(), 250);
    EXPECT_EQ(added->State(), 1);
    EXPECT_EQ(added->TypeCode(), 2);
    // Its port object came along, closed (nothing answers on COM250); the recording retries it.
    ASSERT_NE(added->GetPortHolder(), nullptr);
    EXPECT_FALSE(HolderPortIsOpen(*added->GetPortHolder()));
    EXPECT_EQ(added->PollMode(), 1);
    // OK stores the new number of rows, 8 instead of 1. After Cancel it would be unchanged.
    EXPECT_EQ(m_core.settings.prefs.InitialNDevs, 8);
    EXPECT_GE(m_ui.firstScreenPlots, 1);
    EXPECT_EQ(simple->TypeCode(), 2);
    EXPECT_EQ(simple->State(), 0);
    // The device was off and never contacted, yet it has the signals of its new type: they follow
    // from the type change, not from an answer.
    for (int k = 2; k <= 7; ++k)
        EXPECT_TRUE(simple->FindParameterByKind(nullptr, k, nullptr)) << k;
}

} // namespace
