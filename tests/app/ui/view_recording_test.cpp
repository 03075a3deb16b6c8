// A recording through the view against two simulated meters on pseudo-terminals.
#include "ViewTestFixture.h"

#include "app/RecordingSuspendGuard.h"
#include "app/UserInterface.h"
#include "app/ui/ViewUserInterface.h"
#include "device/RecordingThreads.h"
#include "platform/Clock.h"
#include "sim/DeviceSimulator.h"
#include "ui/TimerIds.h"
#include "ui/TimerSet.h"

#include <QCoreApplication>
#include <QDir>

#include <functional>

namespace
{

// Keeps the event loop turning until the condition holds or the time runs out, because the view's
// timers and paints need processed events to run. The condition is asked once more after the loop,
// so it is evaluated at least once even with a timeout of 0.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const std::uint32_t start = platform::TickCount();
    while (platform::TicksSince(start, platform::TickCount()) <
           static_cast<std::uint32_t>(timeoutMs))
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (condition())
            return true;
        platform::SleepMs(5);
    }
    return condition();
}

// Pairs a two-device log with two simulators on the same port numbers, so a recording started
// through the view has a partner on each port its devices name.
class ViewRecordingTest : public view_test::ViewFixture
{
protected:
    void SetUp() override
    {
        sim::TestComPortDir();
        const int ports[2] = {231, 232};
        for (int i = 0; i < 2; ++i)
        {
            auto device = std::make_unique<sim::DeviceSimulator>(2);
            ASSERT_TRUE(device->Attach(ports[i]));
            sim::Measurements m;
            // The constants differ from meter to meter, so swapped devices would show: 130 and 160
            // tenths must come back from the display table as 13.0 and 16.0.
            m.afrTenths = 130 + 30 * i;
            m.egt = 500 + 200 * i;
            m.tps = 20 + 40 * i;
            m.mapTenths = 500 + 500 * i;
            m.rpmPeriod = 1000;
            m.input1 = 100;
            device->SetValues(m);
            sims.push_back(std::move(device));
        }
        // The log: two meters on those ports, its default screens.
        core.settings.prefs.PlotFlashDuration = 500;
        core.settings.prefs.TextUpdateDelay = 100;
        auto* log = new CLogFileHolder;
        ASSERT_EQ(log->CreateHeader(), 1);
        for (int i = 0; i < 2; ++i)
        {
            CFileStruct_DeviceRecord* d = log->CreateDeviceRecord(2);
            d->SetComPort(ports[i]);
            d->SetPollMode(4);
            log->Header()->DeviceTemplateHeader()->AddDevice(d);
        }
        ASSERT_EQ(log->CreateDefaultScreens(1), 1);
        StoreRunState(*log->Header()->DeviceTemplateHeader(), kRunStateRun);
        core.currentLog = log;
        view = std::make_unique<CVMRView>(nullptr, &core);
        view->SetStatusSink(&status);
        view->SetCommands(&commands);
        view->SetScreenEditing(&edits);
        view->resize(1000, 616);
        view->AttachCurrentLog();
        // The seam gets its view before it is installed as the user interface, so a call arriving
        // through that interface already finds one.
        seam.SetView(view.get());
        SetUserInterface(&seam);
    }
    // Undoes the set-up in reverse. The seam holds a bare pointer to the view, so it is
    // uninstalled before the fixture's own tear-down, and the simulators go last so that the ports
    // keep their partner until then.
    void TearDown() override
    {
        SetUserInterface(nullptr);
        ViewFixture::TearDown();
        sims.clear();
    }

    std::vector<std::unique_ptr<sim::DeviceSimulator>> sims;
    CViewUserInterface seam;
};

TEST_F(ViewRecordingTest, RecordsTwoMetersAndShowsTheirSamples)
{
    view->show();
    ASSERT_EQ(view->StartStopRecording(), 0);
    ASSERT_TRUE(view->RecordingRuns());
    // The refresh timer feeds the display while the thread records.
    ASSERT_TRUE(PumpUntil([&] { return view->RowCount() >= 60; }, 60000))
        << "rows " << view->RowCount() << " samples " << Data().SampleCount();
    view->ShowRecordingStatus(); // the timer renews it every 3 s
    EXPECT_EQ(status.Pane(0), "Lese Daten...  Zur PAUSE drücke die Leertaste");
    EXPECT_EQ(status.Pane(3), "Total: " + std::to_string(view->RowCount()));

    // Both meters' signals have columns in the display table.
    const CFileStruct_DeviceTemplateHeader* devices =
        core.currentLog->Header()->DeviceTemplateHeader();
    for (int i = 0; i < 2; ++i)
    {
        std::uint16_t afr = 0xFFFF;
        ASSERT_EQ(devices->GetDevice(i)->FindParameterByKind(&afr, 2, nullptr), 1);
        const int column = view->SampleTable().FindColumn(afr);
        ASSERT_GE(column, 0) << i;
        // The simulated readings never change, so the column's maximum is the reading itself and
        // no particular row has to be picked.
        EXPECT_NEAR(view->SampleTable().GetColumnMax(column), (130 + 30 * i) / 10.0f, 1e-3);
    }

    // A picture of the view while it records.
    view->RedrawCurrentScreen();
    const QImage picture = view->grab().toImage();
    EXPECT_GT(view_test::CountNonBlack(picture), 2000);
    const QString path = QDir::current().filePath(QStringLiteral("view_recording.png"));
    EXPECT_TRUE(picture.save(path));

    // Paused, the recording goes on; the panes keep counting.
    view->OnKeyDown(CVMRView::kKeySpace, 1);
    EXPECT_EQ(core.settings.live, 0);
    // Taken after the pause, so only rows that arrive while paused can satisfy the wait for more
    // than five new ones.
    const std::uint32_t rows = view->RowCount();
    EXPECT_TRUE(PumpUntil([&] { return view->RowCount() > rows + 5; }, 30000));

    // Enter stops; the idle hint shows and the thread is gone.
    view->OnKeyDown(CVMRView::kKeyReturn, 1);
    // No events are pumped between the key and these checks, so the stop has to be finished when
    // OnKeyDown() returns: thread ended, refresh timer off and idle hint written.
    EXPECT_FALSE(view->RecordingRuns());
    EXPECT_EQ(core.recordingThreadCount.load(), 0);
    EXPECT_FALSE(view->Timers().IsRunning(ui::kTimerViewRefresh));
    EXPECT_EQ(status.Pane(0), "Drücke ENTER um die Datenaufzeichnung zu starten oder stoppen");
    EXPECT_GT(Data().SampleCount(), 0u);

    // A suspend guard with a delay stops a recording and the view's timer starts it again.
    ASSERT_EQ(view->StartStopRecording(), 0);
    {
        // The block limits the guard's life. Its restart timer of 300 ms already runs while the
        // guard exists, but it can fire only once events are pumped, which happens after the
        // block.
        CRecordingSuspendGuard guard(&core, 300);
        EXPECT_FALSE(view->RecordingRuns());
        EXPECT_TRUE(view->Timers().IsRunning(ui::kTimerViewRestartRecord));
    }
    EXPECT_TRUE(PumpUntil([&] { return view->RecordingRuns(); }, 10000));
    view->StopRecording();
    EXPECT_FALSE(view->RecordingRuns());
}

} // namespace
