/*
 * Runs twelve simulated meters against the recording thread and measures whether the log gained
 * the frames that were sent. Each meter and its device record share a COM port and an index, so
 * the counts of both sides can be compared by position. A tick on the calling thread feeds the
 * display table from the log that the recording thread fills, and takes the data lock to do so.
 * Counts are taken while the meters are silent, before and after the timed part, and only their
 * differences are reported. The recording thread is stopped before the final counts and the save.
 */
#include "sim/RecordingSoak.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>

#include "app/AppCore.h"
#include "device/RecordingThreads.h"
#include "display/DisplaySampleTable.h"
#include "logdata/FileStructDevice.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/FileStructRenderDetail.h"
#include "logdata/LogFileHolder.h"
#include "platform/Clock.h"
#include "sim/DeviceSimulator.h"

namespace sim
{

namespace
{

constexpr int kMeters = 12;
constexpr int kFirstCom = 121;
// Types 2, 3 and 4 occur more than once, so meters of the same type record side by side.
constexpr int kTypes[kMeters] = {2, 4, 3, 11, 12, 13, 14, 15, 2, 3, 4, 4};
constexpr int kTenths = 10;
constexpr std::uint32_t kSilenceMs = 300;

// Frames of each device in the log: its samples of its first parameter.
std::vector<std::uint64_t> FramesHeld(CFileStruct_FileHeader& file)
{
    CFileStruct_DeviceTemplateHeader* devices = file.DeviceTemplateHeader();
    std::vector<std::uint16_t> first;
    for (int d = 0; d < static_cast<int>(devices->DeviceCount()); ++d)
    {
        WordArray ids;
        devices->GetDevice(d)->CollectParameterIds(&ids);
        // A device without parameters still gets an entry, which keeps the index in step with the
        // device number.
        first.push_back(ids.empty() ? 0xFFFF : ids[0]);
    }
    std::vector<std::uint64_t> held(first.size(), 0);
    CFileStruct_DataHeader* data = file.DataHeader();
    // Without the lock the result is all zeros at full length, so callers can still index it by
    // device; the wait for the start then simply tries again.
    if (!data->Lock())
        return held;
    const std::uint32_t n = data->SampleCount();
    for (std::uint32_t i = 0; i < n; ++i)
    {
        // Counting only one parameter per device makes a frame count once, however many values it
        // carries. The count belongs to a single meter only if no other device has the same first
        // id.
        SingleValueRecord r;
        if (!data->GetSampleRecord(i, &r))
            continue;
        for (std::size_t d = 0; d < first.size(); ++d)
            if (r.parameterId == first[d])
                ++held[d];
    }
    data->Unlock();
    return held;
}

// What the display holds: a float for every stored value of its columns and of its caches,
// and the time of every row.
double DisplayKb(const CDisplaySampleTable& table)
{
    std::uint64_t values = table.GetStoredValueCount();
    for (int i = 0; i < table.GetChannelCacheSlots(); ++i)
    {
        std::uint32_t count = 0;
        if (table.GetChannelValues(i, &count))
            values += count;
    }
    return static_cast<double>(values * sizeof(float) +
                               std::uint64_t{table.GetRowCount()} * sizeof(std::uint32_t)) /
           1024.0;
}

// Takes a copy because it sorts. With an even number of values the upper of the middle two is
// returned: 1, 2, 3, 4 gives index 2, so 3.
double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

double ResidentMemoryKb()
{
    // The line holds a padded number and a unit; stod skips the blanks and stops at the unit.
    // Where the file or line is absent the result is 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6));
    return 0;
}

RecordingSoakFigures RunRecordingSoak(double seconds, const std::string& folder, bool feedDisplay)
{
    RecordingSoakFigures figures;
    TestComPortDir();
    CVMRAppCore app;
    app.currentLog = new CLogFileHolder;
    if (!app.currentLog->CreateHeader())
        return figures;
    CFileStruct_FileHeader* file = app.currentLog->Header();
    StoreRunState(*file->DeviceTemplateHeader(), kRunStateRun);

    std::vector<std::unique_ptr<DeviceSimulator>> meters;
    for (int i = 0; i < kMeters; ++i)
    {
        auto meter = std::make_unique<DeviceSimulator>(kTypes[i]);
        if (!meter->Attach(kFirstCom + i))
            return figures;
        // Each meter gets its own readings: the first has afrTenths 120 and egt 300, the last 131
        // and 377.
        Measurements values;
        values.afrTenths = 120 + i;
        values.egt = 300 + 7 * i;
        values.rpmPeriod = 900 + i;
        values.tps = i;
        meter->SetValues(values);
        meters.push_back(std::move(meter));
        // The record gets the port its simulator was attached to, and is added in the same order,
        // which the comparison of sent and held by index relies on.
        CFileStruct_DeviceRecord* d = app.currentLog->CreateDeviceRecord(kTypes[i]);
        d->SetComPort(kFirstCom + i);
        d->SetPollMode(4);
        file->DeviceTemplateHeader()->AddDevice(d);
    }

    // The display follows every signal of every meter, as a screen of controls would.
    CDisplaySampleTable table;
    std::vector<std::pair<std::uint16_t, const CFileStruct_RenderDetailRecord*>> signals;
    for (int d = 0; d < kMeters; ++d)
    {
        CFileStruct_DeviceRecord* device = file->DeviceTemplateHeader()->GetDevice(d);
        for (int p = 0; p < static_cast<int>(device->ParameterCount()); ++p)
        {
            CFileStruct_ParameterRecord* parameter = device->GetParameter(p);
            if (parameter && parameter->RenderDetail())
                signals.emplace_back(parameter->ParameterId(), parameter->RenderDetail());
        }
    }
    // A subscription that returns a negative number is tried again after the next feed, until it
    // succeeds.
    std::vector<bool> subscribed(signals.size(), false);
    const auto tick = [&]
    {
        CFileStruct_DataHeader* data = file->DataHeader();
        // The table's own count of samples fed is the position to go on from: with 500 fed and 512
        // in the log, 12 samples from index 500 follow. Lock comes last in the condition, so an
        // early return never holds it.
        const std::uint32_t fed = table.GetSamplesFed();
        if (!feedDisplay || data->SampleCount() <= fed || !data->Lock())
            return;
        // Read again under the lock, since the recording thread may have appended since the first
        // look.
        const std::uint32_t count = data->SampleCount();
        if (count > fed)
            table.FeedSampleBytes(count - fed, data->GetSample(fed));
        data->Unlock();
        for (std::size_t i = 0; i < signals.size(); ++i)
            if (!subscribed[i])
                subscribed[i] =
                    table.SubscribeChannel(signals[i].first, signals[i].second, &table) >= 0;
    };

    if (!StartRecordingThread(app))
        return figures;
    // Measure from the moment every meter delivers.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    for (;;)
    {
        const std::vector<std::uint64_t> held = FramesHeld(*file);
        if (std::all_of(held.begin(), held.end(), [](std::uint64_t n) { return n > 5; }))
            break;
        // From here on the recording thread runs, so giving up has to stop it before the log goes
        // out of scope.
        if (Clock::now() > deadline)
        {
            StopRecordingThread(app);
            return figures;
        }
        tick();
        platform::SleepMs(static_cast<std::uint32_t>(app.settings.refreshPeriod));
    }
    figures.started = true;
    // The count begins as it ends, with the meters silent for a moment: what they sent has then
    // all arrived, but for each one's last frame, whose end shows with the next sync.
    const auto silence = [&](bool silent)
    {
        for (auto& m : meters)
            m->WithState([silent](DeviceState& s) { s.streaming = !silent; });
    };
    silence(true);
    platform::SleepMs(kSilenceMs);
    // Brings the display level with the log, so that its later growth does not include samples
    // from before the measured part.
    tick();
    std::vector<std::uint64_t> sentBefore;
    for (auto& m : meters)
        sentBefore.push_back(m->FramesSent());
    const std::vector<std::uint64_t> heldBefore = FramesHeld(*file);
    const std::uint64_t samplesBefore = file->DataHeader()->SampleCount();
    const double residentBefore = ResidentMemoryKb();
    const double displayBefore = DisplayKb(table);
    silence(false);

    const auto start = Clock::now();
    // At least 1 ms, since a period of zero would turn the loop below into a busy one.
    const auto period = std::chrono::milliseconds(std::max(1, app.settings.refreshPeriod));
    std::vector<std::vector<double>> ticksByTenth(kTenths);
    auto next = start + period;
    for (;;)
    {
        // Waits for fixed points in time, so a slow tick does not shift the later ones: after a
        // tick longer than the period the next starts at once.
        std::this_thread::sleep_until(next);
        next += period;
        const auto t0 = Clock::now();
        const double at = std::chrono::duration<double>(t0 - start).count();
        if (at >= seconds)
            break;
        if (!feedDisplay)
            continue;
        tick();
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        // In a run of 60 s a tick at 27 s gives 4.5 and goes to index 4. The minimum keeps a
        // result rounded up to 10 inside the vector.
        ticksByTenth[std::min(kTenths - 1, static_cast<int>(at / seconds * kTenths))].push_back(us);
        ++figures.ticks;
    }
    silence(true);
    // Taken before the pause, so the silent time is not counted as recording.
    figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    platform::SleepMs(kSilenceMs);
    StopRecordingThread(app);
    // With the recording thread stopped, this feeds the rest of the log.
    tick();
    for (std::size_t i = 0; i < meters.size(); ++i)
        figures.sent.push_back(meters[i]->FramesSent() - sentBefore[i]);
    const std::vector<std::uint64_t> heldAfter = FramesHeld(*file);
    for (std::size_t i = 0; i < heldAfter.size(); ++i)
        figures.held.push_back(heldAfter[i] - heldBefore[i]);
    figures.samples = file->DataHeader()->SampleCount() - samplesBefore;
    figures.residentGrowthKb = ResidentMemoryKb() - residentBefore;
    figures.sampleKb = static_cast<double>(figures.samples) * SingleValueRecord::kSize / 1024.0;
    figures.displayKb = DisplayKb(table) - displayBefore;
    for (const auto& t : ticksByTenth)
    {
        figures.tickMedianUs.push_back(Median(t));
        figures.tickMaxUs.push_back(t.empty() ? 0 : *std::max_element(t.begin(), t.end()));
    }
    meters.clear();

    // The save at the end, read back.
    const std::string path = folder + "/soak.vmr";
    CFileStruct_FileHeader reread;
    // Reading is tried only if the write returned 1.
    figures.savedAndReadBack = WriteLogFile(*file, path) == 1 && ReadLogFile(reread, path) == 1;
    if (figures.savedAndReadBack)
    {
        CFileStruct_DataHeader* a = file->DataHeader();
        CFileStruct_DataHeader* b = reread.DataHeader();
        // Equal sample counts are established first, so the loop stays within both logs; it ends
        // at the first sample whose bytes differ. Devices are compared by their number.
        bool same = a->SampleCount() == b->SampleCount() &&
                    reread.DeviceTemplateHeader()->DeviceCount() ==
                        file->DeviceTemplateHeader()->DeviceCount();
        for (std::uint32_t i = 0; same && i < a->SampleCount(); ++i)
            same = std::equal(a->GetSample(i), a->GetSample(i) + SingleValueRecord::kSize,
                              b->GetSample(i));
        figures.readBackIdentical = same;
    }
    return figures;
}

} // namespace sim
