#include "device/RecordingThreads.h"
#include "res/StringTable.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <bit>
#include <string>
#include <vector>

#include "app/AppCore.h"
#include "app/UserInterface.h"
#include "device/PortHolder.h"
#include "device/SerialPort_Velmarist.h"
#include "logdata/Catalogue.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/LogFileHolder.h"
#include "logdata/SampleCollector.h"
#include "platform/Clock.h"

namespace
{

constexpr std::size_t kRunStateOffset = 72;
// Empty reads in a row after which a device's port is checked for a failure.
constexpr std::int32_t kQuietReadsBeforeCheck = 8;

// The run state field of the header's fixed part, seen as the 32-bit little-endian word it is
// on the supported (little-endian) targets, so that both threads can share it atomically.
std::int32_t* RunStateWord(const CFileStruct_DeviceTemplateHeader& header)
{
    static_assert(std::endian::native == std::endian::little);
    auto* bytes = const_cast<std::uint8_t*>(header.FixedPart());
    return bytes ? reinterpret_cast<std::int32_t*>(bytes + kRunStateOffset) : nullptr;
}

// The recording thread's own state across its passes.
struct RecordingPass
{
    std::uint32_t reconnectWindowStart = 0;
    int reconnectDue = 0;
    std::int32_t largestRead = 0;
    // Per device position: reads in a row that delivered nothing.
    std::vector<std::int32_t> quietReads;
    // The ports looked at together before each pass.
    std::vector<platform::ComPort*> ports;
};
thread_local RecordingPass t_pass;

CFileStruct_DeviceTemplateHeader* DeviceList(CFileStruct_FileHeader* file)
{
    return file ? file->DeviceTemplateHeader() : nullptr;
}

// Whether the current log's run state (or the stop flag) asks the recording thread to end.
bool ShutdownRequested(const CVMRAppCore& app, CFileStruct_FileHeader* file)
{
    if (app.recordingStopFlag.load(std::memory_order_acquire))
        return true;
    CFileStruct_DeviceTemplateHeader* devices = DeviceList(file);
    return devices && LoadRunState(*devices) == kRunStateShutdown;
}

// A new reconnect window once the current one is over (or the tick ran backwards).
void CheckReconnectWindow(const CVMRAppCore& app, std::uint32_t now)
{
    // In wrapping arithmetic a tick that ran backwards shows as a long time: the window is over.
    if (platform::TicksSince(t_pass.reconnectWindowStart, now) >
        app.recordingTimings.reconnectWindowMs)
    {
        t_pass.reconnectWindowStart = now;
        t_pass.reconnectDue = 1;
    }
}

std::int32_t MaxDeviceSamples(const CSampleCollector& collector)
{
    return static_cast<std::int32_t>(collector.MaxDeviceSampleCount());
}

void RaiseThreadPriority()
{
    // Best effort: a higher priority needs rights the user may not have; then the thread runs
    // at normal priority.
    errno = 0;
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -10) != 0)
        errno = 0;
}

} // namespace

CSampleCollector* DefaultRecordingCollector()
{
    return &theSampleCollector;
}

std::int32_t LoadRunState(const CFileStruct_DeviceTemplateHeader& header)
{
    std::int32_t* word = RunStateWord(header);
    return word ? std::atomic_ref<std::int32_t>(*word).load(std::memory_order_acquire) : 0;
}

void StoreRunState(CFileStruct_DeviceTemplateHeader& header, std::int32_t state)
{
    if (std::int32_t* word = RunStateWord(header))
        std::atomic_ref<std::int32_t>(*word).store(state, std::memory_order_release);
}

// ---- Recording ----

int AppendLiveSamples(CVMRAppCore& app, CFileStruct_FileHeader* file)
{
    CSampleCollector& collector = *app.recordingCollector;
    collector.MergeDeviceSamples();
    CFileStruct_DataHeader* data = file ? file->DataHeader() : nullptr;
    if (!data || data->SampleType() != collector.SampleType() ||
        data->SampleSize() != collector.SampleSize())
        return 0;
    const std::uint32_t n = collector.SampleCount();
    if (n > 0)
        data->AppendSamples(collector.GetSample(0), n, app.recordingTimings.appendReserve);
    return 1;
}

int PollDevice(CVMRAppCore& app, CFileStruct_DeviceRecord* record)
{
    if (!record || record->State() != 1 || !IsNativeDeviceType(record->TypeCode()))
        return 1;
    std::int32_t mode = record->PollMode();
    if (mode == 4 && record->GetPortHolder())
        mode = 1;

    if (t_pass.reconnectDue && record->PortStatus() == -1 && (mode == 1 || mode == 4))
    {
        PortHolder* lost = record->ReleasePortHolder();
        DeletePortHolder(lost);
        mode = 4;
        record->SetPollMode(4);
    }

    PortHolder* holder = record->GetPortHolder();
    if (holder && (mode == 1 || mode == 2))
    {
        const bool decode = record->ParameterCount() > 0 && record->PollMode() != 2;
        if (!app.recordingCollector->CollectFromDevice(record, decode ? 1 : 0))
            return 1;
        const std::int32_t consumed = holder->port ? holder->port->BytesConsumed() : 0;
        t_pass.largestRead = std::max(t_pass.largestRead, consumed);
        // A port that vanished or fails to read is lost, so that the retry reopens it. Once
        // the device has been quiet for a while, a read that takes no frames tells whether the
        // port still works, without losing bytes.
        const std::int32_t position = app.recordingCollector->DevicePosition() - 1;
        bool check = consumed == 0;
        if (position >= 0)
        {
            if (t_pass.quietReads.size() <= static_cast<std::size_t>(position))
                t_pass.quietReads.resize(static_cast<std::size_t>(position) + 1, 0);
            std::int32_t& quiet = t_pass.quietReads[static_cast<std::size_t>(position)];
            quiet = consumed == 0 ? quiet + 1 : 0;
            check = quiet >= kQuietReadsBeforeCheck;
        }
        if (check)
        {
            int frames = 0;
            int kind = 0;
            if (!holder->port || !holder->port->HasHandle() ||
                !holder->port->ReadFrames(0, frames, kind, nullptr))
                record->SetPortStatus(-1);
        }
    }
    else if (!holder && mode == 4)
    {
        int status = -1;
        PortHolder* reopened =
            app.OpenDevicePort(record->ComPort(), record->TypeCode(), &status, 0, 0);
        if (reopened)
        {
            // What the port queued while nobody read it is old: read as one burst it would
            // stretch this pass over seconds and push every device's times ahead.
            if (status == 0 && reopened->port)
                reopened->port->DiscardReceived();
            record->SetPortStatus(status);
            record->SetPortHolder(reopened);
            record->SetPollMode(1);
        }
        // A busy port table leaves the record in mode 4: the next pass tries again.
    }
    return 1;
}

int PollDevices(CVMRAppCore& app, CFileStruct_DeviceTemplateHeader* devices,
                CFileStruct_FileHeader* file, int append)
{
    const std::int32_t state = LoadRunState(*devices);
    if (state == kRunStateShutdown)
        return 0;
    if (state != kRunStateRun)
        return 1;
    CSampleCollector& collector = *app.recordingCollector;
    const std::uint32_t count = devices->DeviceCount();
    collector.SetDeviceCount(count);
    collector.BeginPass();
    // One look at every open port tells which have nothing yet, so that the pass asks the
    // system about those no further.
    t_pass.ports.clear();
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const CFileStruct_DeviceRecord* record = devices->GetDevice(static_cast<int>(i));
        PortHolder* holder = record ? record->GetPortHolder() : nullptr;
        const std::int32_t mode = record ? record->PollMode() : 0;
        if (holder && holder->port && record->State() == 1 &&
            IsNativeDeviceType(record->TypeCode()) && record->PortStatus() != -1 &&
            (mode == 1 || mode == 2 || mode == 4))
            t_pass.ports.push_back(holder->port->PortHandle());
    }
    platform::ComPort::LookForInput(t_pass.ports.data(), t_pass.ports.size());
    for (std::uint32_t i = 0; i < count; ++i)
        PollDevice(app, devices->GetDevice(static_cast<int>(i)));
    if (append)
        AppendLiveSamples(app, file);
    return 1;
}

int PollLogDevices(CVMRAppCore& app, CFileStruct_FileHeader* file, int append)
{
    if (app.recordingStopFlag.load(std::memory_order_acquire))
        return 0;
    CFileStruct_DeviceTemplateHeader* devices = DeviceList(file);
    if (!devices)
        return 1;
    return PollDevices(app, devices, file, append) ? 1 : 0;
}

int DrainDeviceBacklogs(CVMRAppCore& app, CFileStruct_FileHeader* file)
{
    CSampleCollector& collector = *app.recordingCollector;
    int result = 1;
    for (int pass = 0; pass < app.recordingTimings.drainPasses; ++pass)
    {
        result = PollLogDevices(app, file, 0);
        const std::int32_t most = MaxDeviceSamples(collector);
        collector.ResetDeviceBuffers();
        if (!result || most <= 7)
            break;
    }
    return result;
}

int RecordingThreadProc(CVMRAppCore& app)
{
    const RecordingTimings& t = app.recordingTimings;
    CFileStruct_FileHeader* file = app.currentLog ? app.currentLog->Header() : nullptr;
    CFileStruct_DataHeader* data = file ? file->DataHeader() : nullptr;
    if (!data || !app.recordingCollector)
        return 1;
    CSampleCollector& collector = *app.recordingCollector;
    collector.SetDeviceCount(0);
    collector.MergeDeviceSamples();

    if (data->SampleType() == 0 && data->SampleSize() == 0)
    {
        data->SetSampleType(23);
        data->SetSampleSize(12);
    }
    if (data->SampleType() != 23 || data->SampleSize() != 12)
        return 1;

    t_pass = RecordingPass{};
    t_pass.reconnectWindowStart = platform::TickCount() - t.firstWindowBackMs;

    // Wait until the devices deliver.
    bool running = PollLogDevices(app, file, 0) != 0;
    std::int32_t delivered = MaxDeviceSamples(collector);
    collector.ResetDeviceBuffers();
    if (running && delivered > 0)
        running = DrainDeviceBacklogs(app, file) != 0;
    while (running && delivered == 0)
    {
        for (std::uint32_t slept = 0; slept < t.startupPauseMs && !ShutdownRequested(app, file);
             slept += 10)
            platform::SleepMs(std::min<std::uint32_t>(10, t.startupPauseMs - slept));
        t_pass.reconnectDue = 0;
        CheckReconnectWindow(app, platform::TickCount());
        running = PollLogDevices(app, file, 0) != 0;
        delivered = MaxDeviceSamples(collector);
        collector.ResetDeviceBuffers();
    }

    if (running)
    {
        if (IsDateTimeEmpty(data->RecordingTime()))
        {
            const platform::SystemTime now = CurrentSystemTimeUtc();
            PackedDateTime packed;
            PackDateTime(&now, &packed);
            data->SetRecordingTime(packed);
        }
        collector.SetRecordingTime(data->RecordingTime());
        collector.SetSecondTime(data->SecondTime());
        const std::uint32_t start = platform::TickCount();
        collector.SetPassStartTick(start);
        collector.SetLastTick(start);

        while (running)
        {
            collector.SetLastTick(platform::TickCount());
            t_pass.largestRead = 0;
            running = PollLogDevices(app, file, 1) != 0;
            const std::uint32_t now = platform::TickCount();
            collector.SetPassStartTick(now);
            collector.SetLastTick(now);
            t_pass.reconnectDue = 0;
            CheckReconnectWindow(app, now);
            if (running && t_pass.largestRead == 0)
                platform::SleepMs(t.idleSleepMs);
        }
    }
    collector.SetDeviceCount(0);
    return 0;
}

int StartRecordingThread(CVMRAppCore& app)
{
    if (app.recordingThreadCount.load(std::memory_order_acquire) != 0)
        return 0;
    if (app.recordingThread.joinable())
        app.recordingThread.join();
    if (!app.recordingCollector)
        return 0;
    app.recordingThreadCount.fetch_add(1, std::memory_order_acq_rel);
    app.recordingThread = std::thread(
        [&app]
        {
            RaiseThreadPriority();
            RecordingThreadProc(app);
            // The last thing the thread does: from here on nothing of it touches the log.
            app.recordingThreadCount.fetch_sub(1, std::memory_order_acq_rel);
        });
    return 1;
}

int StopRecordingThread(CVMRAppCore& app)
{
    CFileStruct_FileHeader* file = app.currentLog ? app.currentLog->Header() : nullptr;
    CFileStruct_DeviceTemplateHeader* devices = DeviceList(file);
    if (devices)
        StoreRunState(*devices, kRunStateShutdown);
    app.recordingStopFlag.store(1, std::memory_order_release);
    const RecordingTimings& t = app.recordingTimings;
    int inTime = 1;
    for (int i = 0; i < t.stopWaits && app.recordingThreadCount.load(std::memory_order_acquire);
         ++i)
        platform::SleepMs(t.stopWaitMs);
    if (app.recordingThreadCount.load(std::memory_order_acquire) != 0)
    {
        inTime = 0;
        GetUserInterface().SetStatusText(std::string(res::LoadString(29002)));
    }
    if (app.recordingThread.joinable())
        app.recordingThread.join();
    app.recordingStopFlag.store(0, std::memory_order_release);
    if (devices)
        StoreRunState(*devices, kRunStateRun);
    return inTime;
}
