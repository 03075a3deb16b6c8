// What a new user meets in the first hour, through the running application: a meter found on
// some COM port beside a silent COM1 lands on the first screen, every further meter found gets
// plots there too, the Ctrl keys run their commands whichever widget has the key, opening a log
// while recording does not record into it, the view has the keyboard again after every modal
// window, and the titles name the document and the application.
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "AppShellFixture.h"
#include "app/ui/MainFrame.h"
#include "device/AutoDetectRig.h"
#include "display/ui/CScreenMgr.h"
#include "display/ui/CVisMgr.h"
#include "logdata/Catalogue.h"
#include "logdata/FileStructDataHeader.h"
#include "logdata/FileStructScreen.h"

using namespace shell_test;

namespace
{

CFileStruct_DeviceTemplateHeader* Devices(CVMRAppCore& core)
{
    CFileStruct_FileHeader* file = core.currentLog ? core.currentLog->Header() : nullptr;
    return file ? file->DeviceTemplateHeader() : nullptr;
}

// The types of the controls of the view's first screen.
std::vector<int> PlotScreenTypes(CVMRView& view)
{
    std::vector<int> types;
    int type = 0;
    for (int m = 0; view.VisMgr().GetControlType(0, m, &type); ++m)
        types.push_back(type);
    return types;
}

// A key press as the keyboard gives it to a widget (through the window's shortcuts first).
void Press(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(widget, key, modifiers);
}

class NewUserTest : public AppShellTest
{
protected:
    // A meter on a COM port and a start-up configuration with it; quick start records it.
    void StartRecordingFromAMeter(int com)
    {
        ASSERT_TRUE(m_meter.Attach(com));
        WriteStartupConfig(2, com);
        m_prefs["Quickstart"] = "1";
        ASSERT_EQ(Start(), 1);
        // The splash window would take the first key press.
        m_app->HideSplashWindow();
        ASSERT_TRUE(Recording());
        ASSERT_TRUE(WaitFor([&] { return View()->SampleTable().GetRowCount() > 5; }));
    }

    // Every modal dialog that opens is counted (and closed by the fixture).
    void CountDialogs()
    {
        m_driver = [this](ui::Dialog& dialog) { m_dialogs.push_back(dialog.Template().id); };
    }

    // Another window takes the keyboard, as after a modal window closed and the window system
    // activated something else, or while the splash window stands over the main window.
    void FocusElsewhere()
    {
        m_elsewhere.show();
        m_elsewhere.activateWindow();
        m_elsewhere.setFocus();
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == &m_elsewhere; }, 3000));
    }

    sim::DeviceSimulator m_meter{2};
    std::vector<int> m_dialogs;
    QLineEdit m_elsewhere;
};

} // namespace

// ---- the meter found lands on the first screen ----

TEST_F(NewUserTest, MeterFoundBesideASilentCom1TakesDeviceOneAndFillsTheFirstScreen)
{
    // A fresh configuration: the default log's device 1 on COM1, a real port that says nothing.
    sim::SilentPort com1;
    ASSERT_TRUE(com1.Attach(1));
    sim::DeviceSimulator meter(4);
    sim::Measurements values;
    values.afrTenths = 123;
    values.egt = 650;
    values.rpmPeriod = 1000;
    meter.SetValues(values);
    ASSERT_TRUE(meter.Attach(5));
    m_prefs["Quickstart"] = "1";
    m_prefs["AutoDetectDevices"] = "1";
    autodetect_test::ShortenScannerTimings(m_core);
    ASSERT_EQ(Start(), 1);
    ASSERT_TRUE(Recording());
    ASSERT_NE(Devices(m_core), nullptr);
    CFileStruct_DeviceRecord* first = Devices(m_core)->GetDevice(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->ComPort(), 1);

    // Within a few seconds the meter is device 1; no second device was appended.
    ASSERT_TRUE(WaitFor([&] { return first->ComPort() == 5 && Recording(); }, 10000));
    EXPECT_EQ(Devices(m_core)->DeviceCount(), 1u);
    EXPECT_EQ(first->State(), 1);
    std::uint16_t afr = 0xFFFF;
    ASSERT_EQ(first->FindParameterByKind(&afr, ParameterKind::Afr, nullptr), 1);

    // The first screen shows device 1's signals, and its plots draw the meter's values.
    WordArray shown;
    ASSERT_NE(m_core.currentLog->Header()->VisHeader()->GetScreen(0), nullptr);
    m_core.currentLog->Header()->VisHeader()->GetScreen(0)->CollectParameterIds(&shown);
    EXPECT_NE(std::find(shown.begin(), shown.end(), afr), shown.end());
    EXPECT_EQ(View()->VisMgr().CurrentScreenIndex(), 0);
    CDisplaySampleTable& table = View()->SampleTable();
    auto afrShown = [&]
    {
        const int column = table.FindColumn(afr);
        std::uint32_t count = 0;
        const float* v = column >= 0 ? table.GetColumnValues(column, &count) : nullptr;
        return v && count > 5 && std::fabs(v[count - 1] - 12.3f) < 0.05f;
    };
    EXPECT_TRUE(WaitFor(afrShown, 10000));

    // The recording holds them under device 1.
    View()->StopRecording();
    CFileStruct_DataHeader* data = m_core.currentLog->Header()->DataHeader();
    ASSERT_NE(data, nullptr);
    std::uint32_t meterSamples = 0;
    for (std::uint32_t i = 0; i < data->SampleCount(); ++i)
    {
        SingleValueRecord s{};
        if (data->GetSampleRecord(i, &s) && s.parameterId == afr && std::fabs(s.value - 12.3f) < 0.05f)
            ++meterSamples;
    }
    EXPECT_GT(meterSamples, 5u);
}

// ---- the accelerators come before the view's single keys ----

TEST_F(NewUserTest, CtrlKeysRunTheAcceleratorsAndNotTheViewsSingleKeys)
{
    StartRecordingFromAMeter(81);
    CountDialogs();
    CMainFrame* frame = m_app->GetMainWindow();
    ASSERT_NE(frame, nullptr);
    // The single keys still work: T turns the plots into text readouts.
    Press(View(), Qt::Key_T);
    const std::vector<int> textOnly(PlotScreenTypes(*View()).size(), 1);
    ASSERT_FALSE(textOnly.empty());
    EXPECT_EQ(PlotScreenTypes(*View()), textOnly);

    enum Chooser
    {
        kNone,
        kOpen,
        kSave
    };
    struct Case
    {
        Qt::Key key;
        Chooser chooser; // the file chooser the command shows (cancelled here)
        bool newLog;     // the command makes a new log
    };
    const Case cases[] = {
        {Qt::Key_S, kSave, false}, // save: the unnamed log asks for a name
        {Qt::Key_A, kSave, false}, // save as
        {Qt::Key_O, kOpen, false}, // open
        {Qt::Key_P, kNone, false}, // print stays disabled
        {Qt::Key_N, kNone, true},  // new
    };
    // Once while another window holds the keyboard (the shortcuts do not see the key), once
    // with the main window active.
    for (const bool active : {false, true})
    {
        if (active)
        {
            frame->activateWindow();
            ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == frame; }, 3000));
            Press(View(), Qt::Key_T); // the new log came with plots
            ASSERT_EQ(PlotScreenTypes(*View()), textOnly);
        }
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "Ctrl+" << char(c.key) << " active " << active);
            // Save and save as want rows to save.
            ASSERT_TRUE(WaitFor([&] { return View()->SampleTable().GetRowCount() > 0; }));
            m_app->GetDocument()->SetModifiedFlag(false);
            m_fileRequests.clear();
            m_dialogs.clear();
            m_boxes.Clear();
            const CLogFileHolder* log = m_core.currentLog;
            Press(View(), c.key, Qt::ControlModifier);
            WaitFor([] { return false; }, 50);
            ASSERT_EQ(m_fileRequests.size(), c.chooser == kNone ? 0u : 1u);
            if (c.chooser != kNone)
            {
                EXPECT_EQ(m_fileRequests[0].save, c.chooser == kSave);
            }
            EXPECT_EQ(m_core.currentLog != log, c.newLog);
            // None of the view's single keys acted: no dialog, no message, no type change.
            EXPECT_TRUE(m_dialogs.empty());
            EXPECT_TRUE(m_boxes.Shown().empty());
            if (!c.newLog)
            {
                EXPECT_EQ(PlotScreenTypes(*View()), textOnly);
            }
        }
    }
}

// ---- opening a log while recording ----

TEST_F(NewUserTest, OpeningALogWhileRecordingStopsTheRecordingForGood)
{
    StartRecordingFromAMeter(82);
    CMainFrame* frame = m_app->GetMainWindow();
    ASSERT_NE(frame, nullptr);
    // An old log with samples.
    const std::string old = m_dir.File("old.vmr");
    m_chosenFiles = {Q(old)};
    ASSERT_TRUE(frame->OnCommand(57604));
    ASSERT_TRUE(std::filesystem::exists(old));

    struct Case
    {
        const char* name;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"File > Open",
         [&]
         {
             m_chosenFiles = {Q(old)};
             frame->OnCommand(57601);
         }},
        {"toolbar open",
         [&]
         {
             m_chosenFiles = {Q(old)};
             frame->OnCommand(2180);
         }},
        {"dropped on the window",
         [&]
         {
             QMimeData mime;
             mime.setUrls({QUrl::fromLocalFile(Q(old))});
             QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton,
                                   Qt::NoModifier);
             QApplication::sendEvent(frame, &enter);
             QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton,
                             Qt::NoModifier);
             QApplication::sendEvent(frame, &drop);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (!Recording())
            View()->StartStopRecording();
        ASSERT_TRUE(Recording());
        const std::uint32_t before = SampleCount(m_core);
        ASSERT_TRUE(WaitFor([&] { return SampleCount(m_core) > before + 10; }));
        // The recording is unsaved: the save prompt is answered No.
        m_app->GetDocument()->SetModifiedFlag(true);
        m_boxes.Clear();
        m_boxes.Answer(ui::IDNO);
        const CLogFileHolder* recorded = m_core.currentLog;
        c.open();
        // A drop opens its file once the drop event is over.
        ASSERT_TRUE(WaitFor([&] { return m_core.currentLog != recorded; }, 5000));
        EXPECT_EQ(m_app->GetDocument()->PathName(), old);
        EXPECT_EQ(m_boxes.Shown().size(), 1u);
        // The opened log keeps what the file holds: nothing is recorded into it, also not by
        // the restart a suspended recording would have after a second.
        const std::uint32_t opened = SampleCount(m_core);
        EXPECT_FALSE(Recording());
        WaitFor([] { return false; }, 1500);
        EXPECT_FALSE(Recording());
        EXPECT_EQ(SampleCount(m_core), opened);
    }
}

// ---- the keyboard returns to the view ----

TEST_F(NewUserTest, ViewHasTheKeyboardAgainAfterEveryModalWindow)
{
    ASSERT_EQ(Start(), 1);
    m_app->HideSplashWindow();
    CMainFrame* frame = m_app->GetMainWindow();
    ASSERT_NE(frame, nullptr);
    struct Case
    {
        const char* name;
        int command;
    };
    const Case cases[] = {
        {"dialog (quick help)", 2362},
        {"dialog (about box)", 57664},
        {"message box", 2182},
        {"file chooser", 2180},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FocusElsewhere();
        m_boxes.Clear();
        ASSERT_TRUE(frame->OnCommand(c.command));
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == View(); }, 3000));
        // Space (pause) reaches the view without a click.
        const std::int32_t live = m_core.settings.live;
        Press(nullptr, Qt::Key_Space);
        EXPECT_NE(m_core.settings.live, live);
    }
}

// ---- titles ----

TEST_F(NewUserTest, WindowTitleNamesTheDocumentAndMessageBoxesTheApplication)
{
    WriteStartupConfig(2, 83);
    ASSERT_EQ(Start(), 1);
    CMainFrame* frame = m_app->GetMainWindow();
    ASSERT_NE(frame, nullptr);
    const QString app = QStringLiteral("VELMARIST Data Logger v3");
    const std::string saved = m_dir.File("run1.vmr");
    struct Step
    {
        const char* name;
        std::function<void()> act;
        QString title;
    };
    const Step steps[] = {
        {"start", [] {}, QStringLiteral("Untitled - ") + app},
        {"save as",
         [&]
         {
             m_chosenFiles = {Q(saved)};
             frame->OnCommand(57604);
         },
         QStringLiteral("run1.vmr - ") + app},
        {"new", [&] { frame->OnCommand(57600); }, QStringLiteral("Untitled - ") + app},
        {"open",
         [&]
         {
             m_chosenFiles = {Q(saved)};
             frame->OnCommand(57601);
         },
         QStringLiteral("run1.vmr - ") + app},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_TRUE(WaitFor([&] { return frame->windowTitle() == s.title; }, 2000))
            << frame->windowTitle().toStdString();
    }
    // A message box carries the application title.
    m_boxes.Clear();
    ASSERT_TRUE(frame->OnCommand(2182));
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].caption.toStdString(), app.toStdString());
}

// ---- every meter found gets plots ----

TEST_F(NewUserTest, EveryMeterFoundAtStartAndOnePluggedInWhileRecordingGetsPlotsOnTheFirstScreen)
{
    // A fresh configuration beside a silent COM1; two meters stream from the start.
    sim::SilentPort com1;
    ASSERT_TRUE(com1.Attach(1));
    sim::Measurements values;
    values.afrTenths = 131;
    values.egt = 650; // an EGT above 0.0 keeps every meter found a type-4 device
    values.rpmPeriod = 1000;
    sim::DeviceSimulator meter3(2);
    sim::DeviceSimulator meter5(4);
    sim::DeviceSimulator meter7(4);
    for (sim::DeviceSimulator* m : {&meter3, &meter5, &meter7})
        m->SetValues(values);
    ASSERT_TRUE(meter3.Attach(3));
    ASSERT_TRUE(meter5.Attach(5));
    m_prefs["Quickstart"] = "1";
    m_prefs["AutoDetectDevices"] = "1";
    autodetect_test::ShortenScannerTimings(m_core);
    ASSERT_EQ(Start(), 1);

    // The connected device on a COM port, or null.
    auto deviceOn = [&](int com) -> CFileStruct_DeviceRecord*
    {
        CFileStruct_DeviceTemplateHeader* devices = Devices(m_core);
        for (std::uint32_t i = 0; devices && i < devices->DeviceCount(); ++i)
        {
            CFileStruct_DeviceRecord* d = devices->GetDevice(static_cast<int>(i));
            if (d && d->ComPort() == com && d->State() == 1)
                return d;
        }
        return nullptr;
    };
    // Whether the first screen, in its record and in its live controls, shows a device's AFR.
    auto afrOnFirstScreen = [&](int com)
    {
        CFileStruct_DeviceRecord* d = deviceOn(com);
        std::uint16_t afr = 0xFFFF;
        if (!d || d->FindParameterByKind(&afr, ParameterKind::Afr, nullptr) != 1)
            return false;
        CFileStruct_ScreenRecord* record = m_core.currentLog->Header()->VisHeader()->GetScreen(0);
        WordArray ids;
        if (record)
            record->CollectParameterIds(&ids);
        CScreenMgr* screen = View()->VisMgr().Screen(0);
        bool live = false;
        for (int i = 0; screen && i < screen->HolderCount(); ++i)
            live = live || (screen->Holder(i) && screen->Holder(i)->ParameterId() == afr);
        return live && std::find(ids.begin(), ids.end(), afr) != ids.end();
    };

    struct Step
    {
        const char* name;
        std::function<void()> act;
        std::vector<int> coms; // the meters that must have plots after the step
    };
    const Step steps[] = {
        {"found at start", [] {}, {3, 5}},
        {"plugged in while recording",
         [&]
         {
             ASSERT_TRUE(Recording());
             ASSERT_TRUE(meter7.Attach(7));
         },
         {3, 5, 7}},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.name);
        s.act();
        ASSERT_TRUE(WaitFor(
            [&]
            {
                return Recording() && std::all_of(s.coms.begin(), s.coms.end(),
                                                  [&](int c) { return deviceOn(c) != nullptr; });
            },
            15000));
        for (int com : s.coms)
        {
            SCOPED_TRACE(com);
            EXPECT_TRUE(afrOnFirstScreen(com));
        }
        EXPECT_EQ(View()->VisMgr().CurrentScreenIndex(), 0);
    }
}
