/*
 * Checks the core's port table, file state and recording suspension without a simulated device.
 * The port tests follow port numbers through the sending, silent, not-found and in-use lists and
 * show what callers get while another thread holds the table. The later tests install a
 * RecordingUi, which notes the core's requests as text and sets recordingThreadCount on start and
 * stop. Comparing its calls with an expected list checks their order as well as their number.
 */
#include "app/AppCore.h"
#include "app/RecordingSuspendGuard.h"
#include "app/UserInterface.h"
#include "device/PortHolder.h"
#include "device/SerialPort_Velmarist.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/LogFileHolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{

int CountOf(const WordArray& list, int port)
{
    // Counts the copies instead of looking for one, so that a port listed twice fails the test.
    return static_cast<int>(std::count(list.begin(), list.end(), static_cast<std::uint16_t>(port)));
}

TEST(AppCoreTest, MarkAndReleaseMovePortsBetweenLists)
{
    CVMRAppCore app;
    CPortTable& t = app.portTable;
    // Makes port 7 a sending one by hand; it has to leave the not-found list too, as a port
    // belongs in one list.
    t.sendingList.push_back(7);
    RemoveFirstWord(t.notFoundList, 7);

    EXPECT_EQ(app.MarkPortInUse(7, 0), 1);
    // A repeated mark reports success as well but must not add a second entry.
    EXPECT_EQ(app.MarkPortInUse(7, 0), 1);
    EXPECT_EQ(CountOf(t.inUseList, 7), 1);
    // A sum of 0 means that none of the other three lists still has the port.
    EXPECT_EQ(CountOf(t.sendingList, 7) + CountOf(t.silentList, 7) + CountOf(t.notFoundList, 7), 0);

    // Release puts the port among those not found, not back in the sending list it came from.
    EXPECT_EQ(app.ReleasePort(7, 0), 1);
    EXPECT_EQ(CountOf(t.inUseList, 7), 0);
    EXPECT_EQ(CountOf(t.notFoundList, 7), 1);
    EXPECT_EQ(t.notFoundList.back(), 7); // probed again by the scanner from the end of the list
    // No hold on the table may be left behind, or other threads would stay locked out.
    EXPECT_EQ(t.BusyCount(), 0);
}

TEST(AppCoreTest, PortHelpersGiveUpAtOnceWhileTheTableIsBusy)
{
    CVMRAppCore app;
    ASSERT_EQ(app.portTable.TryLock(), 1);
    // Start values that match no expected result: -1 for both calls, true for the holder and 5 for
    // the status.
    std::atomic<int> mark{-1}, release{-1};
    std::atomic<bool> holderGiven{true};
    int status = 5;
    // The hold belongs to this thread, so the refused calls run on another. Joining at once makes
    // the plain status variable readable below.
    std::thread(
        [&]
        {
            mark = app.MarkPortInUse(9, 0);
            release = app.ReleasePort(9, 0);
            PortHolder* h = app.OpenDevicePort(9, 2, &status, 0, 0);
            holderGiven = h != nullptr;
            DeletePortHolder(h);
        })
        .join();
    EXPECT_EQ(mark.load(), 0);
    EXPECT_EQ(release.load(), 0);
    EXPECT_FALSE(holderGiven.load());
    EXPECT_EQ(status, -1);
    EXPECT_TRUE(app.portTable.inUseList.empty());
    // With the caller's own hold the same calls go through.
    EXPECT_EQ(app.MarkPortInUse(9, 1), 1);
    EXPECT_EQ(CountOf(app.portTable.inUseList, 9), 1);
    app.portTable.Unlock();
}

TEST(AppCoreTest, OpenDevicePortRefusesTypesWithoutAPort)
{
    CVMRAppCore app;
    for (int type : {0, 5, 7, 10, 16})
    {
        int status = 3;
        PortHolder* h = app.OpenDevicePort(120, type, &status, 0, 0);
        EXPECT_EQ(h, nullptr) << type;
        EXPECT_EQ(status, -1) << type;
    }
    EXPECT_TRUE(app.portTable.inUseList.empty());
    // 255 entries are the whole list of a new core, so the refused opens took no port out of it.
    EXPECT_EQ(app.portTable.notFoundList.size(), 255u);
}

TEST(AppCoreTest, OpenDevicePortOfAMissingPortGivesALostHolder)
{
    CVMRAppCore app;
    int status = 3;
    PortHolder* h = app.OpenDevicePort(249, 4, &status, 1, 0);
    // Unlike a type without a port, a missing port gives a holder; its port object is not open,
    // yet the number is marked in use.
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(h->deviceType, 4);
    ASSERT_NE(h->port, nullptr);
    EXPECT_FALSE(h->port->IsOpen());
    EXPECT_EQ(CountOf(app.portTable.inUseList, 249), 1);
    DeletePortHolder(h);
}

TEST(AppCoreTest, WaitForPortTableRetriesUntilFreeOrGivesUp)
{
    CVMRAppCore app;
    // Three tries 5 ms apart keep the failing wait short.
    app.portTableTries = 3;
    app.portTableRetryMs = 5;
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread holder(
        [&]
        {
            ASSERT_EQ(app.portTable.TryLock(), 1);
            held = true;
            while (!release)
                std::this_thread::yield();
            app.portTable.Unlock();
        });
    // Without this wait the main thread could get the table before the holder thread does, and the
    // first check would fail.
    while (!held)
        std::this_thread::yield();
    EXPECT_EQ(app.WaitForPortTable(), 0);

    // 100000 tries at 1 ms last far longer than the 30 ms until the release, so this wait ends
    // with the table.
    app.portTableTries = 100000;
    app.portTableRetryMs = 1;
    std::thread releaser(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            release = true;
        });
    EXPECT_EQ(app.WaitForPortTable(), 1);
    // A successful wait returns with the table held once, and the caller must unlock it.
    EXPECT_EQ(app.portTable.BusyCount(), 1);
    app.portTable.Unlock();
    releaser.join();
    holder.join();
}

TEST(AppCoreTest, ResetFileStateDropsTheLogsAndResetsTheDisplayState)
{
    CVMRAppCore app;
    // Both logs are handed over as raw pointers; the test deletes neither.
    app.currentLog = new CLogFileHolder;
    ASSERT_EQ(app.currentLog->CreateHeader(), 1);
    app.connectionCopy = new CLogFileHolder;
    ASSERT_EQ(app.connectionCopy->CreateHeader(), 1);
    app.connectionCopy->Header()->EnsureDeviceTemplateHeader();
    CFileStruct_DeviceRecord* d = app.connectionCopy->CreateDeviceRecord(2);
    ASSERT_NE(d, nullptr);
    app.connectionCopy->Header()->DeviceTemplateHeader()->AddDevice(d);
    // Live 0, period 200 and one marker all differ from the state after the reset: 1, 28 and an
    // empty list.
    app.settings.live = 0;
    app.settings.refreshPeriod = 200;
    app.settings.AddMarker(3);

    EXPECT_EQ(app.ResetFileState(), 1);
    EXPECT_EQ(app.currentLog, nullptr);
    // The connection copy must still exist with a header but no devices; a missing template header
    // counts as none.
    ASSERT_NE(app.connectionCopy, nullptr);
    ASSERT_NE(app.connectionCopy->Header(), nullptr);
    const CFileStruct_DeviceTemplateHeader* devices =
        app.connectionCopy->Header()->DeviceTemplateHeader();
    EXPECT_TRUE(devices == nullptr || devices->DeviceCount() == 0);
    EXPECT_EQ(app.settings.live, 1);
    EXPECT_EQ(app.settings.refreshPeriod, 28);
    EXPECT_TRUE(app.settings.markerList.empty());
    EXPECT_EQ(app.recordingThreadCount.load(), 0);
}

// Records what the core asked of the user interface.
struct RecordingUi : IUserInterface
{
    // Must be set before a start or stop, which write through it.
    CVMRAppCore* app = nullptr;
    bool hasView = true;
    std::vector<std::string> calls;
    bool HasView() override { return hasView; }
    void StartRecording() override
    {
        calls.push_back("start");
        app->recordingThreadCount = 1;
    }
    void StopRecording() override
    {
        calls.push_back("stop");
        app->recordingThreadCount = 0;
    }
    void ArmRecordingRestart(std::uint32_t ms) override
    {
        // Leaves the thread count alone, so a delayed restart ends the guard test with nothing
        // running.
        calls.push_back("arm " + std::to_string(ms));
    }
    void ShowIdleHint() override { calls.push_back("idle"); }
    void AttachCurrentLogAndRefresh() override { calls.push_back("attach"); }
};

// Registers an interface for its own lifetime, so it must be declared after that interface. The
// end sets null and not the one before, so two must not be nested.
class InstalledUi
{
public:
    explicit InstalledUi(IUserInterface& ui) { SetUserInterface(&ui); }
    ~InstalledUi() { SetUserInterface(nullptr); }
};

TEST(AppCoreTest, PrepareLoadedFileTakesMarkersOnceAndAttachesTheView)
{
    CVMRAppCore app;
    RecordingUi ui;
    ui.app = &app;
    InstalledUi installed(ui);
    EXPECT_EQ(app.PrepareLoadedFile(), 0); // no log
    app.currentLog = new CLogFileHolder;
    ASSERT_EQ(app.currentLog->CreateHeader(), 1);
    CFileStruct_FileHeader* file = app.currentLog->Header();
    ASSERT_EQ(file->EnsureMarkerHeader(), 1);
    // The repeated 7 is taken once, the unset slots 3 and 4 are passed over and slot order is
    // kept: 7, 40, 12. The earlier marker 99 is dropped.
    file->MarkerHeader()->SetMarker(0, 7);
    file->MarkerHeader()->SetMarker(1, 7);
    file->MarkerHeader()->SetMarker(2, 40);
    file->MarkerHeader()->SetMarker(5, 12);
    app.settings.AddMarker(99);

    EXPECT_EQ(app.PrepareLoadedFile(), 1);
    EXPECT_EQ(app.settings.markerList, (std::vector<std::uint32_t>{7, 40, 12}));
    EXPECT_EQ(ui.calls, (std::vector<std::string>{"attach"}));
}

TEST(AppCoreTest, SuspendGuardStopsAndRestartsThroughTheView)
{
    // Without a recording only the idle hint is shown, whatever the delay. A running one is
    // stopped; delay 0 starts it again after the hint, while 1000 arms a restart before the hint
    // and leaves the count at 0.
    const struct
    {
        bool recording;
        std::uint32_t delay;
        std::vector<std::string> calls;
        int runningAfter;
    } cases[] = {
        {false, 0, {"idle"}, 0},
        {false, 1000, {"idle"}, 0},
        {true, 0, {"stop", "idle", "start"}, 1},
        {true, 1000, {"stop", "arm 1000", "idle"}, 0},
    };
    for (const auto& c : cases)
    {
        CVMRAppCore app;
        RecordingUi ui;
        ui.app = &app;
        InstalledUi installed(ui);
        app.recordingThreadCount = c.recording ? 1 : 0;
        {
            // The inner scope ends the guard before the calls are compared, as the direct restart
            // comes only then.
            CRecordingSuspendGuard guard(&app, c.delay);
            EXPECT_EQ(app.recordingThreadCount.load(), 0);
        }
        EXPECT_EQ(ui.calls, c.calls) << c.recording << " " << c.delay;
        EXPECT_EQ(app.recordingThreadCount.load(), c.runningAfter);
        // The third case leaves the count at 1 with no thread behind it, so it is cleared before
        // the core is destroyed.
        app.recordingThreadCount = 0;
    }
}

} // namespace
