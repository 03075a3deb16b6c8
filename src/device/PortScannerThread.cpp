/*
 * Probes the serial ports on a background thread, visiting the low port numbers in every cycle and
 * the remaining ones in short time slices. The port table is shared, so each scan runs under
 * TryLock and is skipped when someone else holds the lock. The stop flag asks the thread to end,
 * and the thread count tells StartPortScanner and StopPortScanner whether it still runs.
 */
#include <algorithm>
#include <atomic>
#include <cstdint>

#include "app/AppCore.h"
#include "app/UserInterface.h"
#include "device/PortTable.h"
#include "device/RecordingThreads.h"
#include "res/StringTable.h"
#include "platform/Clock.h"

namespace
{

bool StopRequested(const CVMRAppCore& app)
{
    return app.scannerStopFlag.load(std::memory_order_acquire) != 0;
}

// Sleeps up to ms in short steps; false as soon as the scanner is asked to stop.
bool ScannerSleep(const CVMRAppCore& app, std::uint32_t ms)
{
    // A step of 0 would never reduce ms, so at least 1 is used. 250 ms with a step of 100 sleeps
    // 100, 100 and 50, which bounds the delay before a stop is noticed.
    const std::uint32_t step = std::max<std::uint32_t>(1, app.scannerTimings.sleepStepMs);
    while (ms > 0)
    {
        if (StopRequested(app))
            return false;
        const std::uint32_t now = std::min(ms, step);
        platform::SleepMs(now);
        ms -= now;
    }
    return !StopRequested(app);
}

// Probes the ports of the range in the silent list, then in the not-found list.
void ScanRange(CPortTable& table, std::uint16_t first, std::uint16_t last)
{
    // The range is stored in the table itself, so the caller must hold the table's lock.
    table.scanMin = first;
    table.scanMax = last;
    table.ScanPortList(&table.silentList);
    table.ScanPortList(&table.notFoundList);
}

} // namespace

int PortScannerThreadProc(CVMRAppCore& app)
{
    const ScannerTimings& t = app.scannerTimings;
    CPortTable& table = app.portTable;
    const std::uint16_t sweepFirst = static_cast<std::uint16_t>(t.frequentLast + 1);

    if (table.TryLock())
    {
        ScanRange(table, 1, t.frequentLast);
        table.Unlock();
        ScannerSleep(app, t.firstProbePauseMs);
    }

    // Kept across slices and cycles, so an interrupted sweep goes on where it stopped. As an int
    // it can pass the last port without wrapping.
    int nextPort = sweepFirst;
    while (!StopRequested(app))
    {
        const std::uint32_t cycleStart = platform::TickCount();
        if (table.TryLock())
        {
            ScanRange(table, 1, t.frequentLast);
            table.Unlock();
        }
        if (!ScannerSleep(app, t.cyclePauseMs) || !ScannerSleep(app, t.cyclePauseMs))
            break;
        // Gives a running modal command time to finish, but only for busyWaits rounds; after that
        // the sweep goes on anyway. The break inside leaves only this loop, so the stop flag is
        // tested again below.
        for (int i = 0; i < t.busyWaits && app.modalCommandBusy.load(std::memory_order_acquire);
             ++i)
        {
            if (!ScannerSleep(app, t.busyWaitMs))
                break;
        }
        if (StopRequested(app))
            break;

        for (int slice = 0; slice < t.slicesPerCycle; ++slice)
        {
            if (table.TryLock())
            {
                const std::uint32_t sliceStart = platform::TickCount();
                // The time is checked before each single port, so a slow probe can overrun the
                // slice but is never cut off.
                while (nextPort <= platform::kLastComPort &&
                       platform::TicksSince(sliceStart, platform::TickCount()) < t.sliceMs)
                {
                    ScanRange(table, static_cast<std::uint16_t>(nextPort),
                              static_cast<std::uint16_t>(nextPort));
                    ++nextPort;
                }
                table.Unlock();
                ScannerSleep(app, t.slicePauseMs);
            }
            if (StopRequested(app))
                break;
            if (nextPort > platform::kLastComPort)
            {
                nextPort = sweepFirst;
                const std::uint32_t took = platform::TicksSince(cycleStart, platform::TickCount());
                // A sweep that ended early sleeps out the rest and starts a new cycle: with a
                // minimum of 10000 ms and 4000 used, it waits 6000. Otherwise the remaining slices
                // begin the next sweep at once.
                if (took < t.minCycleMs)
                {
                    ScannerSleep(app, t.minCycleMs - took);
                    break;
                }
            }
        }
    }
    return 0;
}

int StartPortScanner(CVMRAppCore& app)
{
    if (app.scannerThreadCount.load(std::memory_order_acquire) != 0)
        return 0;
    // A scanner that ended on its own is joined before the next one starts.
    if (app.scannerThread.joinable())
        app.scannerThread.join();
    // Cleared after the join and before the new thread exists; a flag left from the last stop
    // would end the new scanner immediately.
    app.scannerStopFlag.store(0, std::memory_order_release);
    // Counted here, before the thread exists, so that no second start slips in between.
    app.scannerThreadCount.fetch_add(1, std::memory_order_acq_rel);
    app.scannerThread = std::thread(
        [&app]
        {
            PortScannerThreadProc(app);
            // Comes last, so a count of 0 means that the scan procedure has returned.
            app.scannerThreadCount.fetch_sub(1, std::memory_order_acq_rel);
        });
    return 1;
}

int StopPortScanner(CVMRAppCore& app)
{
    app.scannerStopFlag.store(1, std::memory_order_release);
    const ScannerTimings& t = app.scannerTimings;
    int inTime = 1;
    for (int i = 0; i < t.stopWaits && app.scannerThreadCount.load(std::memory_order_acquire); ++i)
        platform::SleepMs(t.stopWaitMs);
    if (app.scannerThreadCount.load(std::memory_order_acquire) != 0)
    {
        inTime = 0;
        GetUserInterface().SetStatusText(std::string(res::LoadString(29001)));
    }
    // Joined even when the wait ran out, so this can block longer, but the thread is gone on
    // return. A result of 0 means it was late, not that it still runs.
    if (app.scannerThread.joinable())
        app.scannerThread.join();
    return inTime;
}
