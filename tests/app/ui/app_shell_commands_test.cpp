// The application's commands by id against its real view: the connection settings and what
// follows their OK (questions for devices without plots, new plots, the RPM scale of the
// controls), a recording restarted by the view's timer after a delayed suspend, and the
// per-plot and dashboard commands with the log's screen records and the screen's holders.
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <iterator>

#include "AppShellFixture.h"
#include "app/ui/CDialog_Comment.h"
#include "app/ui/CDialog_Export.h"
#include "app/ui/CDialog_StartupNotice.h"
#include "app/ui/MainFrame.h"
#include "device/ui/CDialog_Connect.h"
#include "display/ui/CDialog_Visuals_Editor.h"
#include "display/ui/CScreenCtrl.h"
#include "display/ui/CScreenMgr.h"
#include "display/ui/CVisMgr.h"
#include "display/ui/CVisualsBase.h"
#include "logdata/FileStructDataHeader.h"
#include "logdata/FileStructRenderDetail.h"
#include "logdata/FileStructScreen.h"
#include "res/menus/Menu2130.h"
#include "res/menus/Menu2131.h"
#include "res/menus/Menu2132.h"
#include "res/menus/Menu2133.h"
#include "res/menus/Menu2134.h"
#include "res/menus/Menu2138.h"
#include "res/menus/Menu2139.h"
#include "res/menus/Menu2149.h"
#include "res/menus/Menu2151.h"
#include "res/menus/Menu2152.h"
#include "res/menus/Menu300.h"
#include "ui/Menus.h"
#include "ui/TimerIds.h"

using namespace shell_test;

namespace
{

// Every command id of a menu template and its submenus.
void CollectMenuIds(const std::vector<ui::MenuItemTemplate>& items, std::vector<int>* ids)
{
    for (const ui::MenuItemTemplate& item : items)
    {
        // Entries with id 0 add nothing themselves, but their sub-items are still visited. An item
        // of id 0 with the sub-items 5, 0 and 7 adds 5 and 7. The recursion ends at an item
        // without sub-items.
        if (item.id != 0)
            ids->push_back(item.id);
        CollectMenuIds(item.items, ids);
    }
}

// Every command id of a built menu and its submenus.
void CollectActionIds(const QWidget* menu, std::vector<int>* ids)
{
    for (const QAction* action : menu->actions())
    {
        // Unlike CollectMenuIds, an action that opens a submenu is only descended into and its own
        // id is not collected. Actions whose id is 0 or less are skipped.
        if (action->menu())
            CollectActionIds(action->menu(), ids);
        else if (ui::CommandId(action) > 0)
            ids->push_back(ui::CommandId(action));
    }
}

// The first parameter id of every control record of a screen of the log, in order.
std::vector<int> RecordIds(const CFileStruct_ScreenRecord* screen)
{
    std::vector<int> ids;
    // A missing screen gives an empty list, the same as a screen without controls. Tests that rely
    // on the content therefore check for a non-empty list first.
    if (!screen)
        return ids;
    for (std::uint32_t c = 0; c < screen->ControlCount(); ++c)
    {
        VisCtrlParameterItem item;
        const CFileStruct_VisCtrlRecord* control = screen->GetControl(static_cast<int>(c));
        // A control without a record or without a first item enters as -1 instead of being
        // skipped, so position c in the list stays control c. HolderIds fills its gaps the same
        // way, which lets the two lists be compared directly.
        ids.push_back(control && control->GetItem(0, &item) ? item.parameterId : -1);
    }
    return ids;
}

// The control types of a screen's records, in the same order as RecordIds. A null screen ends the
// loop before its first pass, and a missing record counts as -1.
std::vector<int> RecordTypes(const CFileStruct_ScreenRecord* screen)
{
    std::vector<int> types;
    for (std::uint32_t c = 0; screen && c < screen->ControlCount(); ++c)
    {
        const CFileStruct_VisCtrlRecord* control = screen->GetControl(static_cast<int>(c));
        types.push_back(control ? control->ControlType() : -1);
    }
    return types;
}

// The parameter id every holder of a screen shows, in order.
std::vector<int> HolderIds(const CScreenMgr* screen)
{
    std::vector<int> ids;
    for (int h = 0; screen && h < screen->HolderCount(); ++h)
    {
        CFileStruct_RenderDetailRecord* detail = nullptr;
        int id = -1;
        // The holder on the screen is asked, not the log. Comparing the result with RecordIds thus
        // shows whether the display and the stored records agree. Without a holder the id stays at
        // -1.
        if (CScreenCtrl* holder = screen->Holder(h))
            holder->GetConfig(&detail, &id);
        ids.push_back(id);
    }
    return ids;
}

// Counterpart of RecordTypes for the holders on the screen, with the same -1 for an empty place,
// so that both lists can be compared element by element.
std::vector<int> HolderTypes(const CScreenMgr* screen)
{
    std::vector<int> types;
    for (int h = 0; screen && h < screen->HolderCount(); ++h)
        types.push_back(screen->Holder(h) ? screen->Holder(h)->Type() : -1);
    return types;
}

// The parameter ids a device owns. A missing parameter is left out here, not entered as -1, so a
// search in this list cannot match the gap marks of RecordIds or HolderIds.
std::vector<int> DeviceParameterIds(const CFileStruct_DeviceRecord* device)
{
    std::vector<int> ids;
    for (int p = 0; device && p < static_cast<int>(device->ParameterCount()); ++p)
        if (const CFileStruct_ParameterRecord* parameter = device->GetParameter(p))
            ids.push_back(parameter->ParameterId());
    return ids;
}

bool Contains(const std::vector<int>& ids, int id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// True when at least one wanted id occurs in ids, which tells whether a device shows on a screen.
// An empty wanted list gives false.
bool ContainsAny(const std::vector<int>& ids, const std::vector<int>& wanted)
{
    return std::any_of(wanted.begin(), wanted.end(), [&](int id) { return Contains(ids, id); });
}

// The accessors walk from the running application's current log or view on each call, so after a
// command they show what is there now and not a pointer kept from before. File, ScreenRecord and
// Devices return null where a link of that chain is missing. Screen goes through the view without
// a check and needs a successful Start.
class AppShellCommandsTest : public AppShellTest
{
protected:
    CFileStruct_FileHeader* File() const
    {
        return m_core.currentLog ? m_core.currentLog->Header() : nullptr;
    }
    CFileStruct_ScreenRecord* ScreenRecord(int n) const
    {
        CFileStruct_FileHeader* file = File();
        return file && file->VisHeader() ? file->VisHeader()->GetScreen(n) : nullptr;
    }
    CFileStruct_DeviceTemplateHeader* Devices() const
    {
        CFileStruct_FileHeader* file = File();
        return file ? file->DeviceTemplateHeader() : nullptr;
    }
    CScreenMgr* Screen(int n) const { return View()->VisMgr().Screen(n); }

    // Runs the connection settings with a driver for the connection dialog.
    void RunConnectionSettings(const std::function<void(CDialog_Connect&)>& drive)
    {
        // The dialog runs inside OnCommand, so seen is settled when the command returns. It
        // catches a command that opens no connection dialog, in which case the checks within drive
        // would not have run at all.
        bool seen = false;
        m_driver = [&](ui::Dialog& dialog)
        {
            if (auto* connect = dynamic_cast<CDialog_Connect*>(&dialog))
            {
                seen = true;
                // The drive function has to end the dialog itself with OK or Cancel, as nothing in
                // this helper closes it.
                drive(*connect);
            }
        };
        EXPECT_TRUE(m_app->GetMainWindow()->OnCommand(2184));
        // The driver refers to seen and drive, which do not outlive this call, so it is taken away
        // again.
        m_driver = nullptr;
        EXPECT_TRUE(seen);
    }

    // Switches a row of the connection dialog on with a device type entry and a COM port.
    static void SwitchRowOn(CDialog_Connect& d, int row, int typeEntry, int com)
    {
        // Port entries count from COM 1, so COM 72 is entry 71. For row 1 that goes into box 1032,
        // and the device type into box 1052. After each choice its handler is called, and the slot
        // is switched on last, when port and type are both in place.
        d.Item<QComboBox>(1031 + row)->setCurrentIndex(com - 1);
        d.OnPortChanged(row);
        d.Item<QComboBox>(1051 + row)->setCurrentIndex(typeEntry);
        d.OnTypeChanged(row);
        d.OnSlotOn(row);
    }
};

} // namespace

// ---- connection settings ----

TEST_F(AppShellCommandsTest, ConnectionSettingsAskForEachNewDeviceWithoutPlotsAndAddOnlyOnYes)
{
    // The start-up configuration names the first device alone. The other two wait on their ports
    // until the dialog switches their rows on.
    sim::DeviceSimulator first(2), second(2), third(2);
    ASSERT_TRUE(first.Attach(71));
    ASSERT_TRUE(second.Attach(72));
    ASSERT_TRUE(third.Attach(73));
    WriteStartupConfig(2, 71);
    ASSERT_EQ(Start(), 1);
    const std::vector<int> plotsBefore = RecordIds(ScreenRecord(0));
    ASSERT_FALSE(plotsBefore.empty());
    ASSERT_EQ(HolderIds(Screen(0)), plotsBefore);
    // Leaves the plot screen, so that the final check for screen 0 proves that added plots bring
    // it to the front.
    View()->SelectScreen(1);

    // Two more devices switched on: neither shows on a screen, so each is asked about, with
    // its running number among the devices; No for the first, Yes for the second.
    m_boxes.Answer(ui::IDNO);
    m_boxes.Answer(ui::IDYES);
    RunConnectionSettings(
        [&](CDialog_Connect& d)
        {
            SwitchRowOn(d, 1, 1, 72);
            SwitchRowOn(d, 2, 1, 73);
            d.SendCommand(ui::IDOK);
        });

    ASSERT_GE(Devices()->DeviceCount(), 3u);
    const CFileStruct_DeviceRecord* declined = Devices()->GetDevice(1);
    const CFileStruct_DeviceRecord* accepted = Devices()->GetDevice(2);
    ASSERT_EQ(declined->State(), 1);
    ASSERT_EQ(accepted->State(), 1);
    const std::vector<int> declinedIds = DeviceParameterIds(declined);
    const std::vector<int> acceptedIds = DeviceParameterIds(accepted);
    // Precondition of the questions: neither new device may already have a signal among the old
    // plots, or its question would not be due.
    ASSERT_FALSE(ContainsAny(plotsBefore, declinedIds));
    ASSERT_FALSE(ContainsAny(plotsBefore, acceptedIds));

    ASSERT_EQ(m_boxes.Shown().size(), 2u);
    for (int q = 0; q < 2; ++q)
    {
        const ui::MessageRequest& r = m_boxes.Shown()[static_cast<std::size_t>(q)];
        EXPECT_EQ(r.stringId, 2772u);
        // The first device shows already and is not asked about, so the numbers start at 2: q = 0
        // stands for device index 1 and the text says 2, q = 1 for index 2 and the text says 3.
        EXPECT_EQ(r.text, Text(2772).replace(QStringLiteral("%d"), QString::number(q + 2)));
        EXPECT_EQ(r.buttons, ui::MsgButtons::YesNo);
    }

    // The plots of the accepted device follow the old ones, in the log and on the screen.
    const std::vector<int> plotsAfter = RecordIds(ScreenRecord(0));
    // The size has to be checked first, because std::equal below reads as many elements from
    // plotsAfter as plotsBefore holds.
    ASSERT_GT(plotsAfter.size(), plotsBefore.size());
    EXPECT_TRUE(std::equal(plotsBefore.begin(), plotsBefore.end(), plotsAfter.begin()));
    EXPECT_TRUE(ContainsAny(plotsAfter, acceptedIds));
    EXPECT_FALSE(ContainsAny(plotsAfter, declinedIds));
    EXPECT_EQ(HolderIds(Screen(0)), plotsAfter);
    EXPECT_EQ(View()->VisMgr().CurrentScreenIndex(), 0);
    EXPECT_EQ(m_core.modalCommandBusy.load(), 0);
}

TEST_F(AppShellCommandsTest, ClosingTheMainWindowSavesTheStartupConfigurationWithTheChangedSlot)
{
    // No configuration before the start: the new document builds its default log.
    const std::string config = m_configDir + "/StartupConfig.vmr";
    ASSERT_FALSE(std::filesystem::exists(config));
    sim::DeviceSimulator device(3);
    ASSERT_TRUE(device.Attach(79));
    ASSERT_EQ(Start(), 1);
    RunConnectionSettings(
        [&](CDialog_Connect& d)
        {
            SwitchRowOn(d, 0, 2, 79);
            d.SendCommand(ui::IDOK);
        });
    ASSERT_GE(Devices()->DeviceCount(), 1u);
    // The type is copied as a plain value while the application still runs. After the shut-down it
    // is compared with the saved file, without going back to the running application's record.
    const std::int32_t type = Devices()->GetDevice(0)->TypeCode();

    // The user closes the window and keeps the log unsaved; the event loop ends with the
    // window, then the shut-down runs.
    CMainFrame* frame = m_app->GetMainWindow();
    // Drops boxes and answers from the steps before, so that the No below meets the question asked
    // on closing.
    m_boxes.Clear();
    m_boxes.Answer(ui::IDNO);
    bool timedOut = false;
    // Closing is queued, because exec() below blocks until the application ends and the window has
    // to close from within that loop.
    QTimer::singleShot(0, frame, [frame] { frame->close(); });
    // Should the window stay open, this timer ends the loop after ten seconds with code 1. The
    // test then fails at the exit code instead of hanging.
    QTimer::singleShot(10000, qApp,
                       [&timedOut]
                       {
                           timedOut = true;
                           QCoreApplication::exit(1);
                       });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(timedOut);
    EXPECT_FALSE(frame->isVisible());
    m_app->ExitInstance();

    CLogFileHolder saved;
    // The file did not exist before the start, so what is loaded here was written during this run.
    // It is read only after ExitInstance, when the shut-down is over.
    ASSERT_EQ(LoadConfigFileInto(config, &saved), 1);
    CFileStruct_DeviceTemplateHeader* devices = saved.Header()->DeviceTemplateHeader();
    ASSERT_GE(devices->DeviceCount(), 1u);
    EXPECT_EQ(devices->GetDevice(0)->ComPort(), 79);
    EXPECT_EQ(devices->GetDevice(0)->TypeCode(), type);
    EXPECT_EQ(devices->GetDevice(0)->State(), 1);
    ASSERT_NE(saved.Header()->VisHeader(), nullptr);
    EXPECT_GE(saved.Header()->VisHeader()->ScreenCount(), 1u);
}

TEST_F(AppShellCommandsTest, ConnectionSettingsWithShownDevicesAskNothingAndCancelChangesNothing)
{
    sim::DeviceSimulator device(2);
    ASSERT_TRUE(device.Attach(74));
    WriteStartupConfig(2, 74);
    ASSERT_EQ(Start(), 1);
    const std::vector<int> plotsBefore = RecordIds(ScreenRecord(0));
    View()->SelectScreen(1);

    // Cancel runs first, then OK with no row changed. The one device has its plots already, so
    // neither pass may ask anything, and both are measured against the same lists from before.
    for (const int button : {ui::IDCANCEL, ui::IDOK})
    {
        m_boxes.Clear();
        RunConnectionSettings([&](CDialog_Connect& d) { d.SendCommand(button); });
        EXPECT_TRUE(m_boxes.Shown().empty()) << button;
        EXPECT_EQ(RecordIds(ScreenRecord(0)), plotsBefore) << button;
        EXPECT_EQ(HolderIds(Screen(0)), plotsBefore) << button;
        // No plots were added, so the screen shown stays.
        EXPECT_EQ(View()->VisMgr().CurrentScreenIndex(), 1) << button;
    }
    EXPECT_EQ(m_core.modalCommandBusy.load(), 0);
}

TEST_F(AppShellCommandsTest, DeviceManagerButtonShowsTheComPortFolderOrTellsWhereItIs)
{
    WriteStartupConfig(2, 76);
    bool desktopTakes = true;
    std::vector<std::string> opened;
    ui::ShellServices shell;
    shell.openWithDesktop = [&](const QString& target)
    {
        opened.push_back(target.toStdString());
        return desktopTakes;
    };
    ui::SetShellServices(shell);
    ASSERT_EQ(Start(), 1);
    // The folder whose links COMn give the COM numbers their devices.
    const std::string folder = sim::TestComPortDir();

    for (const bool takes : {true, false})
    {
        desktopTakes = takes;
        opened.clear();
        m_boxes.Clear();
        const QWidget* dialogWindow = nullptr;
        RunConnectionSettings(
            [&](CDialog_Connect& d)
            {
                // Kept only to compare the address with the box's parent. The dialog may be gone
                // by then, so the pointer must not be dereferenced after the command.
                dialogWindow = &d;
                d.SendCommand(1300);
                d.SendCommand(ui::IDCANCEL);
            });
        // Holds exactly one entry in either pass: the folder is tried once, whether the desktop
        // takes it or not.
        EXPECT_EQ(opened, std::vector<std::string>{folder}) << takes;
        if (takes)
        {
            // When the desktop takes the folder there is nothing to tell, so no box may appear.
            // The checks after this branch belong to the refusal alone.
            EXPECT_TRUE(m_boxes.Shown().empty());
            continue;
        }
        ASSERT_EQ(m_boxes.Shown().size(), 1u);
        const ui::MessageRequest& box = m_boxes.Shown().front();
        EXPECT_EQ(box.stringId, 29072u);
        EXPECT_EQ(box.text, ui::FormatId(29072, folder));
        EXPECT_TRUE(box.text.contains(Q(folder)));
        EXPECT_TRUE(box.selectableText);
        EXPECT_EQ(box.icon, ui::MsgIcon::Exclamation);
        EXPECT_EQ(box.parent, dialogWindow);
    }
    EXPECT_EQ(m_core.modalCommandBusy.load(), 0);
}

TEST_F(AppShellCommandsTest, ConnectionSettingsScaleTheRpmControlsByTheCylinders)
{
    sim::DeviceSimulator device(2);
    ASSERT_TRUE(device.Attach(75));
    WriteStartupConfig(2, 75);
    ASSERT_EQ(Start(), 1);
    CFileStruct_DeviceRecord* d0 = Devices()->GetDevice(0);
    // 0xFFFF marks that nothing has been found. The check after the search makes sure that it was
    // replaced by a real parameter id.
    std::uint16_t rpmId = 0xFFFF;
    ASSERT_TRUE(d0->FindParameterByKind(&rpmId, 3, nullptr));
    ASSERT_NE(rpmId, 0xFFFF);

    // Every holder on any screen that shows the RPM signal.
    const auto rpmFactors = [&]
    {
        // Collected anew on each call, because the settings change the factors between calls. A
        // holder without a render detail is passed over, since it has no factor to read.
        std::vector<float> factors;
        for (int s = 0; s < View()->VisMgr().ScreenCount(); ++s)
            for (int h = 0; h < Screen(s)->HolderCount(); ++h)
            {
                CFileStruct_RenderDetailRecord* detail = nullptr;
                int id = -1;
                Screen(s)->Holder(h)->GetConfig(&detail, &id);
                if (id == rpmId && detail)
                    factors.push_back(detail->ScaleFactor());
            }
        return factors;
    };
    // At least one control must show the signal, or there would be no factor for the loops below
    // to compare.
    ASSERT_FALSE(rpmFactors().empty());

    for (const int cylinders : {6, 3})
    {
        RunConnectionSettings(
            [&](CDialog_Connect& d)
            {
                d.SetDlgItemText(1281, QString::number(cylinders));
                d.SendCommand(ui::IDOK);
            });
        // The factor is one over half the cylinder count: 6 cylinders give 1 / 3, about 0.333, and
        // 3 give 1 / 1.5, about 0.667. Running both in a row shows that the factor is worked out
        // from the new count and not multiplied onto the previous one.
        const float expected = 1.0f / (static_cast<float>(cylinders) * 0.5f);
        EXPECT_FLOAT_EQ(Devices()->GetDevice(0)->GetEngineCylinders(),
                        static_cast<float>(cylinders));
        const std::vector<float> factors = rpmFactors();
        ASSERT_FALSE(factors.empty());
        for (float f : factors)
            EXPECT_FLOAT_EQ(f, expected) << cylinders;
    }
}

// ---- a suspend guard with a delay ----

TEST_F(AppShellCommandsTest, FileCommentStopsTheRecordingAndTheViewsTimerRestartsItLater)
{
    sim::DeviceSimulator device(2);
    ASSERT_TRUE(device.Attach(76));
    WriteStartupConfig(2, 76);
    ASSERT_EQ(Start(), 1);
    CMainFrame* frame = m_app->GetMainWindow();
    ASSERT_TRUE(frame->OnCommand(2344));
    ASSERT_TRUE(Recording());

    // Starts as true, so the check for false below also fails if the comment dialog does not come
    // up.
    bool recordingInDialog = true;
    m_driver = [&](ui::Dialog& dialog)
    {
        if (dynamic_cast<CDialog_Comment*>(&dialog))
        {
            recordingInDialog = Recording();
            dialog.SetDlgItemText(3341, QStringLiteral("Probefahrt"));
            dialog.SendCommand(ui::IDOK);
        }
    };
    EXPECT_TRUE(frame->OnCommand(2202));
    m_driver = nullptr;
    EXPECT_FALSE(recordingInDialog);
    const CFileStruct_DataHeader* data = File()->DataHeader();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Comment(), u"Probefahrt");
    EXPECT_EQ(m_core.modalCommandBusy.load(), 0);

    // The guard left the restart to the view's one-shot timer: still stopped now.
    EXPECT_FALSE(Recording());
    EXPECT_EQ(View()->Timers().Period(ui::kTimerViewRestartRecord), 1000);
    EXPECT_TRUE(WaitFor([&] { return Recording(); }));
    // The timer has to be gone after its one shot. If it kept running, it would fire again into
    // the recording it has just restarted.
    EXPECT_FALSE(View()->Timers().IsRunning(ui::kTimerViewRestartRecord));
    const std::uint32_t rows = View()->SampleTable().GetRowCount();
    // The recording flag alone does not prove that data arrives, so the table must grow as well.
    // With 10 rows at this point the wait ends at 14 or more.
    EXPECT_TRUE(WaitFor([&] { return View()->SampleTable().GetRowCount() > rows + 3; }));
}

TEST_F(AppShellCommandsTest, DelayedRestartLeavesARecordingThatWasStartedMeanwhileRunning)
{
    sim::DeviceSimulator device(2);
    ASSERT_TRUE(device.Attach(77));
    WriteStartupConfig(2, 77);
    ASSERT_EQ(Start(), 1);
    CMainFrame* frame = m_app->GetMainWindow();
    ASSERT_TRUE(frame->OnCommand(2344));
    ASSERT_TRUE(Recording());

    m_driver = [](ui::Dialog& dialog)
    {
        // Cancelling is enough for this test: the recording is stopped for the dialog, and its
        // restart is delayed, even though no comment is stored.
        if (dynamic_cast<CDialog_Comment*>(&dialog))
            dialog.SendCommand(ui::IDCANCEL);
    };
    EXPECT_TRUE(frame->OnCommand(2202));
    m_driver = nullptr;
    ASSERT_FALSE(Recording());
    ASSERT_TRUE(View()->Timers().IsRunning(ui::kTimerViewRestartRecord));

    // Started again by hand before the timer fires; the timer must not toggle it off.
    EXPECT_TRUE(frame->OnCommand(2346));
    ASSERT_TRUE(Recording());
    // Waits until the timer has done its work, because the recording has to be checked after that
    // moment. A check before it would say nothing about the timer's effect.
    EXPECT_TRUE(WaitFor([&] { return !View()->Timers().IsRunning(ui::kTimerViewRestartRecord); }));
    EXPECT_TRUE(Recording());
    const std::uint32_t rows = View()->SampleTable().GetRowCount();
    EXPECT_TRUE(WaitFor([&] { return View()->SampleTable().GetRowCount() > rows + 3; }));
    EXPECT_TRUE(Recording());
}

TEST_F(AppShellCommandsTest, ClosingTheStartupNoticeRestartsTheQuickstartRecordingAfterADelay)
{
    sim::DeviceSimulator device(2);
    ASSERT_TRUE(device.Attach(78));
    WriteStartupConfig(2, 78);
    // The two settings and the driver have to be in place before Start, since the quick start
    // records from there on and the notice may come up as soon as events are handled.
    m_prefs["Quickstart"] = "1";
    m_prefs["ShowWarmUpWarning"] = "1";
    bool noticeShown = false;
    bool recordingInNotice = true;
    m_driver = [&](ui::Dialog& dialog)
    {
        if (dynamic_cast<CDialog_StartupNotice*>(&dialog))
        {
            noticeShown = true;
            recordingInNotice = Recording();
            dialog.SendCommand(ui::IDOK);
        }
    };
    ASSERT_EQ(Start(), 1);
    // The recording must already run before the notice is waited for. Otherwise the stopped state
    // seen inside the notice could simply mean that it had not begun.
    ASSERT_TRUE(Recording());
    ASSERT_TRUE(WaitFor([&] { return noticeShown; }));
    m_driver = nullptr;
    EXPECT_FALSE(recordingInNotice);
    // Either state is right here, because WaitFor handles events and the delay may already be
    // over: the timer still waits, or it has fired and the recording runs.
    EXPECT_TRUE(View()->Timers().IsRunning(ui::kTimerViewRestartRecord) || Recording());
    EXPECT_TRUE(WaitFor([&] { return Recording(); }));
}

// ---- per-plot and dashboard commands ----

TEST_F(AppShellCommandsTest, PlotTypeCommandsChangeOneControlOfThePlotScreen)
{
    WriteStartupConfig(2, 79);
    ASSERT_EQ(Start(), 1);
    CMainFrame* frame = m_app->GetMainWindow();
    // Three controls at least, so that the changed control 1 has a neighbour on either side that
    // must stay as it was.
    ASSERT_GE(HolderIds(Screen(0)).size(), 3u);
    const std::vector<int> ids = RecordIds(ScreenRecord(0));
    const std::vector<int> types = RecordTypes(ScreenRecord(0));
    struct Case
    {
        int base;
        int type;
    };
    for (const Case& c :
         {Case{7001, kVisCtrlText}, Case{7101, kVisCtrlGauge}, Case{6901, kVisCtrlPlot}})
    {
        View()->SelectScreen(1);
        // The control's index is added to the base of the command: 7001 + 1 turns control 1 into a
        // text, 7101 + 1 into a gauge and 6901 + 1 into a plot. The dashboard was selected before,
        // so the plot screen has to come to the front.
        EXPECT_TRUE(frame->OnCommand(c.base + 1)) << c.base;
        EXPECT_EQ(View()->VisMgr().CurrentScreenIndex(), 0) << c.base;
        // Each pass starts from the types before the first command. A change to any other control
        // would therefore show, in whichever pass it happened.
        std::vector<int> expected = types;
        expected[1] = c.type;
        EXPECT_EQ(RecordTypes(ScreenRecord(0)), expected) << c.base;
        EXPECT_EQ(HolderTypes(Screen(0)), expected) << c.base;
        EXPECT_EQ(RecordIds(ScreenRecord(0)), ids) << c.base;
    }
    EXPECT_EQ(m_core.modalCommandBusy.load(), 0);
}

TEST_F(AppShellCommandsTest, PlotMoveOverlayAndDeleteCommandsKeepRecordsAndHoldersInStep)
{
    WriteStartupConfig(2, 80);
    ASSERT_EQ(Start(), 1);
    CMainFrame* frame = m_app->GetMainWindow();
    const std::vector<int> ids = RecordIds(ScreenRecord(0));
    ASSERT_GE(ids.size(), 3u);
    ASSERT_EQ(HolderIds(Screen(0)), ids);
    // With plots alone at the start, the overlay type below can come only from the command, and
    // switching it off has to lead back to a plot.
    for (int t : RecordTypes(ScreenRecord(0)))
        ASSERT_EQ(t, kVisCtrlPlot);

    // Moves control 1 one place up, so a, b, c becomes b, a, c. The command 7701 + 0 then moves
    // control 0 one place down and restores a, b, c. Records and holders are compared after both
    // steps, because the log and the screen have to change together.
    EXPECT_TRUE(frame->OnCommand(7601 + 1));
    std::vector<int> moved = ids;
    std::swap(moved[0], moved[1]);
    EXPECT_EQ(RecordIds(ScreenRecord(0)), moved);
    EXPECT_EQ(HolderIds(Screen(0)), moved);
    EXPECT_TRUE(frame->OnCommand(7701 + 0));
    EXPECT_EQ(RecordIds(ScreenRecord(0)), ids);
    EXPECT_EQ(HolderIds(Screen(0)), ids);

    // 7801 plus the index lays control 1 over another plot and 7901 plus the index takes that
    // back. Type and holder are checked after each.
    EXPECT_TRUE(frame->OnCommand(7801 + 1));
    EXPECT_EQ(RecordTypes(ScreenRecord(0))[1], kVisCtrlOverlayedPlot);
    EXPECT_EQ(HolderTypes(Screen(0))[1], kVisCtrlOverlayedPlot);
    EXPECT_TRUE(frame->OnCommand(7901 + 1));
    EXPECT_EQ(RecordTypes(ScreenRecord(0))[1], kVisCtrlPlot);
    EXPECT_EQ(HolderTypes(Screen(0))[1], kVisCtrlPlot);

    // Deleting from the dashboard: the plot screen comes to the front and loses control 1.
    View()->SelectScreen(1);
    EXPECT_TRUE(frame->OnCommand(7501 + 1));
    std::vector<int> left = ids;
    left.erase(left.begin() + 1);
    EXPECT_EQ(RecordIds(ScreenRecord(0)), left);
    EXPECT_EQ(HolderIds(Screen(0)), left);
    EXPECT_EQ(View()->VisMgr().CurrentScreenIndex(), 0);
    EXPECT_EQ(m_core.modalCommandBusy.load(), 0);
}

TEST_F(AppShellCommandsTest, AddSignalRunsTheSignalEditorAndAddsAPlotOnlyOnOk)
{
    WriteStartupConfig(2, 81);
    ASSERT_EQ(Start(), 1);
    CMainFrame* frame = m_app->GetMainWindow();
    const std::vector<int> ids = RecordIds(ScreenRecord(0));
    const std::vector<int> deviceIds = DeviceParameterIds(Devices()->GetDevice(0));
    ASSERT_GE(deviceIds.size(), 2u);
    const int chosen = deviceIds[1];
    // Cancel comes first and must leave the list alone, so the OK pass can still be compared with
    // the ids taken before the loop.
    for (const int button : {ui::IDCANCEL, ui::IDOK})
    {
        int editors = 0;
        m_driver = [&](ui::Dialog& dialog)
        {
            if (auto* editor = dynamic_cast<CDialog_Visuals_Editor*>(&dialog))
            {
                ++editors;
                // The signal is put straight into the editor's field in both passes. On Cancel
                // this shows that a choice already made is dropped.
                editor->m_ParameterId = chosen;
                editor->SendCommand(button);
            }
        };
        View()->SelectScreen(1);
        EXPECT_TRUE(frame->OnCommand(7301 + 2));
        m_driver = nullptr;
        EXPECT_EQ(editors, 1);
        EXPECT_EQ(View()->VisMgr().CurrentScreenIndex(), 0);
        std::vector<int> expected = ids;
        if (button == ui::IDOK)
            expected.push_back(chosen);
        EXPECT_EQ(RecordIds(ScreenRecord(0)), expected) << button;
        EXPECT_EQ(HolderIds(Screen(0)), expected) << button;
    }
    EXPECT_EQ(m_core.modalCommandBusy.load(), 0);
}

TEST_F(AppShellCommandsTest, DashboardCommandsEditTheirInstrumentOnTheSecondScreen)
{
    WriteStartupConfig(2, 82);
    ASSERT_EQ(Start(), 1);
    CMainFrame* frame = m_app->GetMainWindow();
    ASSERT_GE(View()->VisMgr().ScreenCount(), 2);
    const std::vector<int> ids = RecordIds(ScreenRecord(1));
    // The table below reaches up to control 5, and ids is indexed with its values, so six controls
    // are needed.
    ASSERT_GE(ids.size(), 6u);
    ASSERT_EQ(HolderIds(Screen(1)), ids);
    struct Case
    {
        int id;
        int control;
    };
    // The commands do not follow the order of the controls: 2483 edits control 5, while 2484, 2485
    // and 2486 edit 3, 2 and 4. A plain offset from 2481 would open the wrong instrument.
    const Case cases[] = {{2481, 0}, {2482, 1}, {2483, 5}, {2484, 3}, {2485, 2}, {2486, 4}};
    for (const Case& c : cases)
    {
        // RecordIds uses -1 for a control without an item, so -2 cannot equal an entry of that
        // kind. If no editor opens, the comparison fails.
        int editedId = -2;
        m_driver = [&](ui::Dialog& dialog)
        {
            if (auto* editor = dynamic_cast<CDialog_Visuals_Editor*>(&dialog))
            {
                editedId = editor->m_ParameterId;
                editor->SendCommand(ui::IDCANCEL);
            }
        };
        // Goes back to the plot screen in each pass, so that the check for screen 1 afterwards
        // shows what the command itself did.
        View()->SelectScreen(0);
        EXPECT_TRUE(frame->OnCommand(c.id)) << c.id;
        m_driver = nullptr;
        EXPECT_EQ(editedId, ids[static_cast<std::size_t>(c.control)]) << c.id;
        EXPECT_EQ(View()->VisMgr().CurrentScreenIndex(), 1) << c.id;
        EXPECT_EQ(RecordIds(ScreenRecord(1)), ids) << c.id;
    }

    // OK with another signal: the centre instrument shows it, in the log and on the screen.
    const int other = ids[0];
    // The replacement has to differ from what control 5 shows now, or the change could not be told
    // from no change.
    ASSERT_NE(other, ids[5]);
    m_driver = [&](ui::Dialog& dialog)
    {
        if (auto* editor = dynamic_cast<CDialog_Visuals_Editor*>(&dialog))
        {
            editor->m_ParameterId = other;
            editor->SendCommand(ui::IDOK);
        }
    };
    EXPECT_TRUE(frame->OnCommand(2483));
    m_driver = nullptr;
    std::vector<int> expected = ids;
    expected[5] = other;
    EXPECT_EQ(RecordIds(ScreenRecord(1)), expected);
    EXPECT_EQ(HolderIds(Screen(1)), expected);
    EXPECT_EQ(m_core.modalCommandBusy.load(), 0);
}

// ---- export ----

TEST_F(AppShellCommandsTest,
       ExportCommandWritesTheViewsRowsWithTheirTimesAndReportsTheSystemsReason)
{
    // A log of one meter whose AFR alone is shown, four frames from 07:05:09 on.
    CLogFileHolder holder;
    // The log is built in memory and written to a file before the application starts, because
    // Start receives it as an argument and opens it like a user's file.
    ASSERT_EQ(holder.CreateHeader(), 1);
    CFileStruct_DeviceRecord* device = holder.CreateDeviceRecord(2);
    ASSERT_NE(device, nullptr);
    device->SetComPort(80);
    std::uint16_t afr = 0;
    for (std::uint32_t p = 0; p < device->ParameterCount(); ++p)
    {
        CFileStruct_ParameterRecord* parameter = device->GetParameter(static_cast<int>(p));
        // Parameters of kind 2 are shown and the others hidden, which leaves a single value column
        // in the export next to the time.
        parameter->SetShown(parameter->Kind() == 2 ? 1 : 0);
        if (parameter->Kind() != 2)
            continue;
        afr = parameter->ParameterId();
        // Unsmoothed, so that the file holds the values as recorded.
        parameter->RenderDetail()->SetSmoothingCount(1);
    }
    ASSERT_EQ(holder.Header()->DeviceTemplateHeader()->AddDevice(device), 1);
    ASSERT_EQ(holder.CreateDefaultScreens(1), 1);
    CFileStruct_DataHeader* data = holder.Header()->DataHeader();
    data->SetSampleType(23);
    // The size of a record has to match the bytes written below: the buffer grows by 12 for each
    // frame, so the five frames make 60 bytes.
    data->SetSampleSize(12);
    PackedDateTime start;
    start.year = 2026;
    start.month = 3;
    start.day = 14;
    start.hour = 7;
    start.minute = 5;
    start.second = 9;
    data->SetRecordingTime(start);
    const std::vector<std::pair<std::uint32_t, float>> frames = {
        {100, 14.7f}, {150, 123.456f}, {850, 1.0625f}, {1750, -1.0625f}, {2000, 2.0005f}};
    std::vector<std::uint8_t> bytes;
    for (const auto& [time, value] : frames)
    {
        SingleValueRecord s;
        s.time = time;
        s.parameterId = afr;
        s.value = value;
        bytes.resize(bytes.size() + 12);
        // The address is taken after the resize, since growing the vector may move its data. It
        // points to the 12 bytes just added at the end.
        s.ToBytes(bytes.data() + bytes.size() - 12);
    }
    ASSERT_EQ(data->AppendSamples(bytes.data(), static_cast<std::uint32_t>(frames.size()), 0), 1);
    const std::string log = m_dir.File("run.vmr");
    ASSERT_EQ(WriteLogFile(*holder.Header(), log), 1);
    ASSERT_EQ(Start({Q(log)}), 1);

    // The folder in this path is not created, so opening the file fails with ENOENT, the reason
    // whose text is expected in the box.
    const std::string missing = m_dir.File("missing/export.csv");
    const std::string path = m_dir.File("export.csv");
    bool seen = false;
    std::vector<std::vector<ui::MessageRequest>> shown;
    m_driver = [&](ui::Dialog& dialog)
    {
        auto* exportDialog = dynamic_cast<CDialog_Export*>(&dialog);
        if (!exportDialog)
            return;
        seen = true;
        dialog.CheckDlgButton(22803, false);
        exportDialog->UpdateSettings();
        // The failing path comes first. The second OK can reach the same dialog only if it stays
        // open after the error. The boxes are copied in each pass, because the next one clears
        // them.
        for (const std::string& file : {missing, path})
        {
            m_boxes.Clear();
            dialog.SetDlgItemText(22801, Q(file));
            dialog.SendCommand(ui::IDOK);
            shown.push_back(m_boxes.Shown());
        }
    };
    EXPECT_TRUE(m_app->GetMainWindow()->OnCommand(2181));
    m_driver = nullptr;
    ASSERT_TRUE(seen);
    ASSERT_EQ(shown.size(), 2u);
    // The folder is missing: the system's reason in a plain box, and the dialog stays.
    ASSERT_EQ(shown[0].size(), 1u);
    // The message is put together from the path, a colon and the system's text for ENOENT. Asking
    // Qt for that text keeps the test independent of the system's language.
    EXPECT_EQ(shown[0][0].text, Q(missing) + QStringLiteral(": ") + qt_error_string(ENOENT));
    EXPECT_EQ(shown[0][0].icon, ui::MsgIcon::None);
    ASSERT_EQ(shown[1].size(), 1u);
    EXPECT_EQ(shown[1][0].stringId, 23338u);

    // Read in binary mode, so that the carriage returns stay in the text and the line ends are
    // compared as well.
    std::ifstream in(path, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    // Each row's time is the recording start plus the row's time in the view's table.
    const CDisplaySampleTable& table = View()->SampleTable();
    ASSERT_EQ(table.GetRowCount(), frames.size());
    // The two exact halves both round upwards: 1.0625 becomes 1.063 and -1.0625 becomes -1.062. As
    // a float, 2.0005 lies slightly below the half and gives 2, without trailing zeros. The larger
    // 123.456 is written with two decimals.
    const std::vector<std::string> values = {"14.7", "123.46", "1.063", "-1.062", "2"};
    std::string expected = "\"Zeit\",\"Rq-7 AFR\"\r\n";
    for (std::uint32_t row = 0; row < table.GetRowCount(); ++row)
    {
        // The recording starts at second 9, hence the 9000 ms. Hour and minute stand in the format
        // below, and a full 60000 ms would carry into the minute. A row time of 850 gives 9850 and
        // is written as 07:05:09.850, one of 1750 gives 10750 and 07:05:10.750.
        const std::uint32_t ms = 9000 + table.GetRowTime(row);
        char time[32];
        std::snprintf(time, sizeof time, "07:%02u:%02u.%03u", 5 + ms / 60000, ms / 1000 % 60,
                      ms % 1000);
        expected += std::string(time) + "," + values[row] + "\r\n";
    }
    EXPECT_EQ(written, expected);
}

// Every item of every menu reaches a handler of the running application: the frame's own
// items through the frame, the per-device items for each device index (base to base + 12), the
// plot menu's for each plot index (base to base + 21). A command table written apart from the
// menus cannot leave an item without effect.
TEST_F(AppShellCommandsTest, EveryMenuItemReachesAHandlerOfTheApplication)
{
    WriteStartupConfig(4, 5);
    ASSERT_EQ(Start(), 1);
    const ui::MessageMap& commands = m_app->Commands();
    // The second value is the highest index added to a menu's ids. It is 0 for menus whose items
    // stand for one command each.
    const struct
    {
        const ui::MenuTemplate* menu;
        int lastOffset;
    } menus[] = {
        {&res::Menu300(), 0},   {&res::Menu2130(), 12}, {&res::Menu2131(), 12},
        {&res::Menu2132(), 12}, {&res::Menu2133(), 12}, {&res::Menu2134(), 0},
        {&res::Menu2138(), 12}, {&res::Menu2139(), 12}, {&res::Menu2149(), 21},
        {&res::Menu2151(), 0},  {&res::Menu2152(), 0},
    };
    // Handled by the frame itself: the toolbar and status bar switches and Exit. The version
    // 1.0 device's upgrade note is one command for every device.
    const std::vector<int> single = {res::kCommandDeviceUpgradeInfo};
    const std::vector<int> frameOwn = {CMainFrame::kToolbarCommand, CMainFrame::kStatusBarCommand,
                                       CMainFrame::kExitCommand};
    for (const auto& m : menus)
    {
        std::vector<int> ids;
        CollectMenuIds(m.menu->items, &ids);
        // An empty menu would pass the loop below without a single check, so it counts as a
        // failure.
        ASSERT_FALSE(ids.empty()) << m.menu->id;
        for (int id : ids)
        {
            if (std::find(frameOwn.begin(), frameOwn.end(), id) != frameOwn.end())
                continue;
            const bool one = std::find(single.begin(), single.end(), id) != single.end();
            // Just the two ends of a range are looked up: with a last offset of 12, an item 100 is
            // checked as 100 and 112. For an item in single both offsets are 0, because its id is
            // not spread over devices.
            for (int offset : {0, one ? 0 : m.lastOffset})
                EXPECT_TRUE(commands.Has(ui::Notify::Command, id + offset))
                    << "menu " << m.menu->id << " item " << id << " + " << offset;
        }
    }

    // The menus as the frame builds them for a device, with the items added at run time (the
    // user-input-2 presets).
    CMainFrame* frame = m_app->GetMainWindow();
    ASSERT_NE(frame, nullptr);
    // Marked as out of date first, so that OnInitMenu builds the menus for the device of this log
    // before their ids are collected.
    frame->SetMenusDirty();
    frame->OnInitMenu(frame->menuBar());
    std::vector<int> built;
    CollectActionIds(frame->menuBar(), &built);
    // One of the items added at run time has to be among the collected ids. This proves that the
    // loop below covers more than the fixed templates.
    EXPECT_NE(std::find(built.begin(), built.end(), 11601), built.end());
    for (int id : built)
    {
        if (std::find(frameOwn.begin(), frameOwn.end(), id) == frameOwn.end())
        {
            // The ids of the built menus are looked up as they stand, with no offset added, since
            // these are the numbers a click would send.
            EXPECT_TRUE(commands.Has(ui::Notify::Command, id)) << "built item " << id;
        }
    }
}
