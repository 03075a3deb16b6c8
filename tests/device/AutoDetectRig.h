#pragma once
// Shared pieces of the auto-detection tests: an application core with an empty current log,
// slots added to it, the port table's lists, and a user interface that records what it is told.
#include "app/AppCore.h"
#include "app/UserInterface.h"
#include "device/RecordingThreads.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/LogFileHolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace autodetect_test
{

// An application core whose current log has its headers and the run state of a recording.
inline void MakeCurrentLog(CVMRAppCore& app)
{
    app.currentLog = new CLogFileHolder;
    ASSERT_EQ(app.currentLog->CreateHeader(), 1);
    StoreRunState(*app.currentLog->Header()->DeviceTemplateHeader(), kRunStateRun);
}

// Scanner cycles and probes of a few milliseconds instead of seconds.
inline void ShortenScannerTimings(CVMRAppCore& app)
{
    ScannerTimings& t = app.scannerTimings;
    t.firstProbePauseMs = 20;
    t.cyclePauseMs = 20;
    t.busyWaitMs = 20;
    t.slicePauseMs = 5;
    t.minCycleMs = 100;
    app.portTable.probeSettleMs = 60;
}

inline CFileStruct_DeviceTemplateHeader& Devices(CVMRAppCore& app)
{
    return *app.currentLog->Header()->DeviceTemplateHeader();
}

// Appends a slot of the type in the state on the port (no port holder).
inline CFileStruct_DeviceRecord* AddSlot(CVMRAppCore& app, int type, int state, int port,
                                         int portStatus = 0)
{
    CFileStruct_DeviceRecord* d = type == 10 ? CLogFileHolder::CreateImportDeviceRecord()
                                             : app.currentLog->CreateDeviceRecord(type);
    if (!d)
        return nullptr;
    d->SetState(state);
    d->SetComPort(port);
    d->SetPortStatus(portStatus);
    CFileStruct_DeviceRecord* kept = d;
    if (!Devices(app).AddDevice(d))
    {
        delete d;
        return nullptr;
    }
    return kept;
}

inline bool InList(const WordArray& list, int port)
{
    return FindWord(list, static_cast<std::uint16_t>(port)) >= 0;
}

// Moves a port into the sending list, as a probe that saw it send would.
inline void MarkSending(CVMRAppCore& app, int port)
{
    ASSERT_EQ(app.portTable.TryLock(), 1);
    const auto p = static_cast<std::uint16_t>(port);
    RemoveFirstWord(app.portTable.notFoundList, p);
    RemoveFirstWord(app.portTable.silentList, p);
    RemoveFirstWord(app.portTable.inUseList, p);
    if (!InList(app.portTable.sendingList, port))
        app.portTable.sendingList.push_back(p);
    app.portTable.Unlock();
}

// A view stand-in: records the calls; recording start and stop run the real thread.
class RecordingUi : public IUserInterface
{
public:
    explicit RecordingUi(CVMRAppCore& app) : m_app(app) {}
    bool hasView = true;
    bool plotsMadeScreenCurrent = true;
    std::vector<std::string> calls;
    std::vector<std::vector<std::uint16_t>> plotRequests;
    int menusDirty = 0;
    // Run while the idle hint is shown (the end of an assignment).
    std::function<void()> onIdleHint;

    bool HasView() override { return hasView; }
    void StartRecording() override
    {
        calls.push_back("start");
        StartRecordingThread(m_app);
    }
    void StopRecording() override
    {
        calls.push_back("stop");
        StopRecordingThread(m_app);
    }
    void ArmRecordingRestart(std::uint32_t ms) override
    {
        calls.push_back("arm " + std::to_string(ms));
    }
    void ShowIdleHint() override
    {
        calls.push_back("idle");
        if (onIdleHint)
            onIdleHint();
    }
    void MarkMenusDirty() override { ++menusDirty; }
    bool AddPlotsForDevices(const std::vector<std::uint16_t>& indexes) override
    {
        plotRequests.push_back(indexes);
        return plotsMadeScreenCurrent;
    }

private:
    CVMRAppCore& m_app;
};

class InstalledUi
{
public:
    explicit InstalledUi(IUserInterface& ui) { SetUserInterface(&ui); }
    ~InstalledUi() { SetUserInterface(nullptr); }
    InstalledUi(const InstalledUi&) = delete;
    InstalledUi& operator=(const InstalledUi&) = delete;
};

} // namespace autodetect_test
