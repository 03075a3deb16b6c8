#include "app/AppCore.h"
#include "device/RecordingThreads.h"
#include "platform/Clock.h"
#include "sim/DeviceSimulator.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

// Short timings so that a cycle passes in well under a second.
void ShortenTimings(ScannerTimings& t)
{
    t.firstProbePauseMs = 20;
    t.cyclePauseMs = 20;
    t.busyWaitMs = 20;
    t.slicePauseMs = 5;
    t.minCycleMs = 100;
}

// Whether the condition holds, looked at with the table held, within the time.
bool WaitForTable(CVMRAppCore& app, const std::function<bool(const CPortTable&)>& condition,
                  int timeoutMs)
{
    const std::uint32_t start = platform::TickCount();
    while (platform::TicksSince(start, platform::TickCount()) <
           static_cast<std::uint32_t>(timeoutMs))
    {
        if (app.portTable.TryLock())
        {
            const bool ok = condition(app.portTable);
            app.portTable.Unlock();
            if (ok)
                return true;
        }
        platform::SleepMs(20);
    }
    return false;
}

bool Sending(const CPortTable& t, int port)
{
    return FindWord(t.sendingList, static_cast<std::uint16_t>(port)) >= 0;
}

TEST(PortScannerSerialTest, FindsStreamingDevicesInFrequentRangeAndSweep)
{
    sim::TestComPortDir();
    sim::DeviceSimulator low(2), high(4), last(3);
    ASSERT_TRUE(low.Attach(7));
    ASSERT_TRUE(high.Attach(180));
    ASSERT_TRUE(last.Attach(255));
    CVMRAppCore app;
    ShortenTimings(app.scannerTimings);
    app.portTable.probeSettleMs = 60;

    ASSERT_EQ(StartPortScanner(app), 1);
    EXPECT_EQ(StartPortScanner(app), 0); // never a second scanner
    EXPECT_TRUE(WaitForTable(
        app,
        [](const CPortTable& t) { return Sending(t, 7) && Sending(t, 180) && Sending(t, 255); },
        60000));
    EXPECT_EQ(StopPortScanner(app), 1);
    EXPECT_EQ(app.scannerThreadCount.load(), 0);
    EXPECT_FALSE(app.scannerThread.joinable());
    EXPECT_EQ(app.portTable.BusyCount(), 0);
    // Ports the scanner found nothing on stay in the not-found list, once.
    EXPECT_EQ(std::count(app.portTable.notFoundList.begin(), app.portTable.notFoundList.end(), 200),
              1);

    // It can be started again after a stop.
    ASSERT_EQ(StartPortScanner(app), 1);
    EXPECT_EQ(StopPortScanner(app), 1);
}

TEST(PortScannerSerialTest, StopIsSeenDuringLongSleepsAndWhileCommandsRun)
{
    sim::TestComPortDir();
    const struct
    {
        bool busy;
        std::uint32_t runMs;
    } cases[] = {{false, 50}, {false, 1500}, {true, 2500}};
    for (const auto& c : cases)
    {
        CVMRAppCore app; // the timings as the system runs them
        app.modalCommandBusy = c.busy ? 1 : 0;
        ASSERT_EQ(StartPortScanner(app), 1);
        platform::SleepMs(c.runMs);
        EXPECT_EQ(StopPortScanner(app), 1) << c.runMs;
        EXPECT_EQ(app.scannerThreadCount.load(), 0);
    }
}

TEST(PortScannerSerialTest, BusyTableIsLeftAloneAndPortsInUseAreNotProbed)
{
    sim::TestComPortDir();
    sim::DeviceSimulator used(2), fresh(4);
    ASSERT_TRUE(used.Attach(190));
    ASSERT_TRUE(fresh.Attach(201));
    CVMRAppCore app;
    ShortenTimings(app.scannerTimings);
    app.portTable.probeSettleMs = 20;
    ASSERT_EQ(app.MarkPortInUse(190, 0), 1);
    // Held by the test: the scanner skips its work instead of waiting on the table.
    ASSERT_EQ(app.portTable.TryLock(), 1);
    ASSERT_EQ(StartPortScanner(app), 1);
    platform::SleepMs(300);
    EXPECT_TRUE(app.portTable.sendingList.empty());
    EXPECT_EQ(app.portTable.states[201], 0);
    app.portTable.Unlock();

    EXPECT_TRUE(WaitForTable(
        app, [](const CPortTable& t) { return Sending(t, 201); }, 60000));
    EXPECT_EQ(StopPortScanner(app), 1);
    EXPECT_EQ(app.portTable.inUseList, (WordArray{190}));
    EXPECT_FALSE(Sending(app.portTable, 190));
    EXPECT_EQ(app.portTable.states[190], 0); // never probed
}

} // namespace
