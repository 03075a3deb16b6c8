/*
 * Turns COM ports that have started sending into device slots of the current log. Each timer call
 * starts the scanner, stops it or runs one step. The step locks the port table, squares its in-use
 * list with the log's slots, opens the remaining sending ports under temporary type-4 records and
 * keeps the records that yielded samples. A kept record hands its port holder to a slot; one that
 * finds no slot is destroyed and its port released. Plots and the recording come last, outside the
 * block that holds the table. The list and probing methods rely on RunAutoDetection for that lock
 * and for the order of calls.
 */
#include "device/AutoDetection.h"

#include <algorithm>

#include "app/AppCore.h"
#include "app/RecordingSuspendGuard.h"
#include "app/UserInterface.h"
#include "common/Utf.h"
#include "device/PortHolder.h"
#include "device/RecordingThreads.h"
#include "device/SerialPort_Velmarist.h"
#include "logdata/Catalogue.h"
#include "logdata/FileStructDevice.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/LogFileHolder.h"
#include "logdata/SampleCollector.h"
#include "platform/Clock.h"
#include "res/StringTable.h"

namespace
{

bool IsLiveSlot(const CFileStruct_DeviceRecord* d)
{
    // Null gives false, so callers can pass the result of GetDevice unchecked. State -1 rules a
    // slot out; the code below works with 0 for disconnected and 1 for connected.
    return d && d->State() != -1 && IsNativeDeviceType(d->TypeCode());
}

bool Contains(const WordArray& list, std::uint16_t value)
{
    return FindWord(list, value) >= 0;
}

// A record text of at most `chars` characters.
std::u16string RecordText(std::u16string text, std::size_t chars)
{
    // The limit counts UTF-16 code units, not bytes.
    if (text.size() > chars)
        text.resize(chars);
    return text;
}

// A connected slot that a new device may take: its port status is 0 or less and its port is
// lost (no open port) or silent. Silent means that nothing came for at least kSilentPortMs,
// counted from its last byte or, when none came, from its opening. Bytes waiting on the port
// are taken into its receive buffer first, without losing any, so that a device that was read
// between two frames, or not read at all while no recording ran, keeps its slot.
bool SlotPortLostOrSilent(CFileStruct_DeviceRecord& d)
{
    // A positive status settles it before the port is touched: such a slot is not given away here,
    // however long it has been quiet.
    if (d.PortStatus() > 0)
        return false;
    PortHolder* holder = d.GetPortHolder();
    if (!holder || !HolderPortIsOpen(*holder))
        return true;
    SerialPort_Velmarist& port = *holder->port;
    int frames = 0;
    int kind = 0;
    // The read has to come before the silence test, because bytes still waiting on the port are
    // not yet reflected in the last receive tick. A failed read counts as a lost port.
    if (!port.ReadFrames(0, frames, kind, nullptr))
        return true;
    // With a last byte at tick 5000, the port still counts as alive at 5999 (999 ms) and as silent
    // from 6000 on.
    return platform::TicksSince(port.LastReceiveTick(), platform::TickCount()) >=
           CAutoDetection::kSilentPortMs;
}

CFileStruct_DeviceTemplateHeader* DeviceListOf(const CVMRAppCore& app)
{
    CFileStruct_FileHeader* file = app.currentLog ? app.currentLog->Header() : nullptr;
    return file ? file->DeviceTemplateHeader() : nullptr;
}

// Whether a connected live slot of the log is on the port.
bool PortTakenByConnectedSlot(const CFileStruct_DeviceTemplateHeader& devices, std::uint16_t port)
{
    const int count = static_cast<int>(devices.DeviceCount());
    for (int i = 0; i < count; ++i)
    {
        const CFileStruct_DeviceRecord* d = devices.GetDevice(i);
        // A disconnected slot with the same port number does not block it. The port can then be
        // probed, and AssignDetectedDevices can give the device its old slot back.
        if (IsLiveSlot(d) && d->State() == 1 && d->ComPort() == port)
            return true;
    }
    return false;
}

bool RecordingRuns(const CVMRAppCore& app)
{
    return app.recordingThreadCount.load(std::memory_order_acquire) != 0;
}

} // namespace

CAutoDetection::CAutoDetection(CVMRAppCore& app) : m_app(app) {}

int CAutoDetection::OnAutoDetectionTimer()
{
    // Read once, so that both branches below decide on the same value.
    const bool scannerRuns = m_app.scannerThreadCount.load(std::memory_order_acquire) != 0;
    if (m_app.settings.prefs.AutoDetectDevices != 0 && m_app.settings.autoDetectSuspended == 0)
    {
        if (!scannerRuns)
        {
            // A step needs the sending list that the scanner fills, so detection waits for a later
            // timer call.
            StartStopPortScanner();
            return 0;
        }
        return RunAutoDetection();
    }
    if (scannerRuns)
        StopPortScanner();
    return 0;
}

int CAutoDetection::StartStopPortScanner()
{
    if (m_app.scannerThreadCount.load(std::memory_order_acquire) != 0)
    {
        StopPortScanner();
        return 1;
    }
    ::StartPortScanner(m_app);
    return 0;
}

int CAutoDetection::StopPortScanner()
{
    // A count of zero does not mean the thread object was joined. A std::thread that is still
    // joinable when it is destroyed or assigned to ends the program, hence the join here.
    if (m_app.scannerThreadCount.load(std::memory_order_acquire) == 0)
    {
        // A scanner that ended on its own is only joined; the stop flag stays as it is.
        if (m_app.scannerThread.joinable())
            m_app.scannerThread.join();
        return 1;
    }
    ::StopPortScanner(m_app);
    return 1;
}

int CAutoDetection::RunAutoDetection()
{
    CFileStruct_DeviceTemplateHeader* devices = DeviceListOf(m_app);
    if (!devices)
        return 0;
    CPortTable& table = m_app.portTable;
    // The UI thread does not wait for the table; when it is busy, the step is left to a later
    // timer call.
    if (!table.TryLock())
        return 0;

    ProbeRecords detected;
    WordArray indexes;
    {
        // Covers the lock that TryLock has just taken. The block around it ends the hold before
        // plots are added and a recording is started.
        CPortTableHold hold(table, true);
        // Copied before the sync, whose MarkPortInUse and ReleasePort calls work on the same
        // table. The filter below walks this copy but tests it against the in-use list as it
        // stands after the sync.
        const WordArray snapshot = table.sendingList;
        SyncPortListsWithDevices();
        // A port that a device of the log holds is never opened a second time beside it.
        WordArray ports;
        // With 3, 5 and 7 sending, 5 in use and a connected slot on 7, only 3 is probed.
        for (std::uint16_t p : snapshot)
            if (!Contains(table.inUseList, p) && !PortTakenByConnectedSlot(*devices, p))
                ports.push_back(p);
        if (!ports.empty())
            IdentifyDevicesOnPorts(&ports, &detected);
        if (!detected.empty())
        {
            AssignDetectedDevices(&detected, &indexes);
            // Placed records gave their port holders to their slots. The others close their
            // ports, which go back to the scanner to be probed again.
            for (std::size_t i = 0; i < detected.size(); ++i)
            {
                // The index list stays empty when AssignDetectedDevices returns early; the size
                // test then treats every record as not placed.
                const bool placed = i < indexes.size() && indexes[i] != kNotPlaced;
                if (placed || !detected[i])
                    continue;
                // Read first, because the reset destroys the record that knows the number.
                const std::int32_t port = detected[i]->ComPort();
                detected[i].reset();
                m_app.ReleasePort(port, 1);
            }
        }
    }
    // Kept because the result depends on what was detected, not on what was placed: the step
    // returns 1 even when no record found a slot.
    const std::size_t detectedCount = detected.size();
    detected.clear();
    if (detectedCount == 0)
        return 0;

    std::vector<DetectedDevicePlacement> placed;
    for (std::uint16_t index : indexes)
    {
        if (index == kNotPlaced)
            continue;
        // Looked up only now, when the assignment has finished adding devices to the list.
        CFileStruct_DeviceRecord* record = devices->GetDevice(index);
        if (!record)
            continue;
        // A slot is reported once, even should two entries name it.
        const bool seen =
            std::any_of(placed.begin(), placed.end(),
                        [index](const DetectedDevicePlacement& d) { return d.index == index; });
        if (!seen)
            placed.push_back({record, index});
    }
    AddPlotsForDetectedDevices(placed);

    // If the assignment suspended a recording, none runs at this point and one is started at once,
    // without waiting for the guard's delayed restart. A recording that is running is left alone.
    if (!placed.empty() && !RecordingRuns(m_app))
    {
        IUserInterface& ui = GetUserInterface();
        if (ui.HasView())
            ui.StartRecording();
        else
            StartRecordingThread(m_app);
    }
    return 1;
}

int CAutoDetection::SyncPortListsWithDevices()
{
    CFileStruct_DeviceTemplateHeader* devices = DeviceListOf(m_app);
    if (!devices)
        return 0;
    CPortTable& table = m_app.portTable;
    // A copy, since MarkPortInUse and ReleasePort may change the table's list while the loops
    // below still need its state at entry.
    const WordArray inUse = table.inUseList;
    WordArray seen;
    const int count = static_cast<int>(devices->DeviceCount());
    for (int i = 0; i < count; ++i)
    {
        const CFileStruct_DeviceRecord* d = devices->GetDevice(i);
        if (!IsLiveSlot(d))
            continue;
        const std::int32_t port = d->ComPort();
        // The lists hold 16-bit numbers. Without this test a port of -1 would be cast to 65535 and
        // listed as such.
        if (port < 0 || port > 0xFFFF)
            continue;
        const auto p = static_cast<std::uint16_t>(port);
        const bool connected = d->State() == 1;
        const bool listed = Contains(inUse, p);
        // Only a mismatch needs action: connected but not listed is marked, listed but not
        // connected is released.
        if (connected != listed && !Contains(seen, p))
        {
            // The first slot with a port settles it.
            if (connected)
                m_app.MarkPortInUse(p, 1);
            else
                m_app.ReleasePort(p, 1);
        }
        // Recorded even when nothing had to change, because the last loop releases each listed
        // port that is absent from here.
        if (!Contains(seen, p))
            seen.push_back(p);
    }
    // With 3 and 8 listed and live slots only on 3, port 8 is released. This also frees ports
    // whose slot has been removed or is no longer live.
    for (auto it = inUse.rbegin(); it != inUse.rend(); ++it)
        if (!Contains(seen, *it))
            m_app.ReleasePort(*it, 1);
    return 1;
}

std::int32_t CAutoDetection::DecideDeviceType(const CFileStruct_DeviceRecord& record,
                                              const std::vector<float>& egtValues,
                                              const std::vector<float>& input2Values,
                                              std::size_t portsProbed)
{
    if (!record.FindParameterByKind(nullptr, ParameterKind::Egt, nullptr) ||
        !record.FindParameterByKind(nullptr, ParameterKind::UserInput2, nullptr))
        return 4;
    // One sample of exactly 0 is enough. Without any EGT sample this stays false and the type is
    // 4.
    const bool egtZero =
        std::any_of(egtValues.begin(), egtValues.end(), [](float v) { return v == 0.0f; });
    const bool input2Positive =
        std::any_of(input2Values.begin(), input2Values.end(), [](float v) { return v > 0.0f; });
    // With several ports probed at once the samples cannot be told apart reliably.
    if (portsProbed != 1 || !egtZero)
        return 4;
    // For one probed port, EGT samples 0 and 412 with input-2 samples 0 and 1.3 give 11; with
    // input 2 at 0 throughout they give 3. The same samples from two probed ports give 4.
    return input2Positive ? 11 : 3;
}

int CAutoDetection::IdentifyDevicesOnPorts(const WordArray* ports, ProbeRecords* out)
{
    if (!ports || !out || ports->empty() || !m_app.currentLog)
        return 0;

    ProbeRecords probes;
    WordArray probed;
    // The limit counts list entries before invalid and repeated ones are skipped. A list of 0, 4,
    // 4, 9 leads to two probes, 4 and 9.
    const std::size_t limit = std::min(ports->size(), kMaxProbedPorts);
    for (std::size_t i = 0; i < limit; ++i)
    {
        const std::uint16_t p = (*ports)[i];
        if (p < 1 || p > 255 || Contains(probed, p))
            continue;
        std::unique_ptr<CFileStruct_DeviceRecord> record(m_app.currentLog->CreateDeviceRecord(4));
        if (!record)
            continue;
        probed.push_back(p);
        record->SetComPort(p);
        int status = -1;
        PortHolder* holder = m_app.OpenDevicePort(p, 4, &status, 0, 1);
        // A port that failed to open stays among the probes with status -1 and no holder, so it
        // still raises the port count passed to DecideDeviceType.
        record->SetPortStatus(holder ? status : -1);
        record->SetPortHolder(holder);
        record->SetPollMode(1);
        probes.push_back(std::move(record));
    }
    // A port whose probe record could not be made stays in the sending list for the next step.
    if (probes.empty())
        return 1;

    CSampleCollector collector;
    collector.SetDeviceCount(static_cast<std::uint32_t>(probes.size()));
    // All ports are open by now, so this one pause on the UI thread serves them all.
    platform::SleepMs(kProbeWaitMs);
    collector.BeginPass();
    for (auto& record : probes)
        collector.CollectFromDevice(record.get(), 1);
    // Must follow the collection from every probe, since the loop below reads samples from the
    // merged list. Collector index i belongs to probes[i], which is why rejected probes are reset
    // in place and not erased.
    collector.MergeDeviceSamples();

    for (std::size_t i = 0; i < probes.size(); ++i)
    {
        std::unique_ptr<CFileStruct_DeviceRecord>& record = probes[i];
        const auto index = static_cast<std::uint32_t>(i);
        const std::int32_t port = record->ComPort();
        // Bytes alone do not make a device; at least one sample must have been decoded from them.
        if (collector.DeviceBytesRead(index) == 0 || collector.DeviceSampleCount(index) == 0)
        {
            m_app.ReleasePort(port, 1);
            record.reset(); // closes its port
            continue;
        }

        std::uint16_t egtId = 0xFFFF;
        std::uint16_t input2Id = 0xFFFF;
        record->FindParameterByKind(&egtId, ParameterKind::Egt, nullptr);
        record->FindParameterByKind(&input2Id, ParameterKind::UserInput2, nullptr);
        std::vector<float> egt;
        std::vector<float> input2;
        // The index s runs over the merged list, not over the samples of one device, which is why
        // DecideDeviceType uses the values only when a single port was probed. The minimum keeps s
        // within the merged list.
        const std::uint32_t n =
            std::min(collector.DeviceSampleCount(index), collector.SampleCount());
        for (std::uint32_t s = 0; s < n; ++s)
        {
            SingleValueRecord sample{};
            if (!collector.GetSampleRecord(s, &sample))
                break;
            if (sample.parameterId == egtId)
                egt.push_back(sample.value);
            else if (sample.parameterId == input2Id)
                input2.push_back(sample.value);
        }
        const std::int32_t type = DecideDeviceType(*record, egt, input2, probes.size());
        // A type-4 result needs no change, because the record was created as type 4 and keeps the
        // names it got then.
        if (type == 11 || type == 3)
        {
            record->SetTypeCode(type);
            if (type == 11)
            {
                record->SetShortName(Utf8ToUtf16(res::LoadString(22931)));
                record->SetLongName(Utf8ToUtf16(res::LoadString(22954)));
            }
            else
            {
                record->SetShortName(Utf8ToUtf16(res::LoadString(22923)));
                record->SetLongName(Utf8ToUtf16(res::LoadString(22946)));
            }
        }
        // Done while the caller still holds the table, so the port is listed as in use before the
        // hold ends.
        m_app.MarkPortInUse(port, 1);
        out->push_back(std::move(record));
    }
    collector.SetDeviceCount(0);
    return 1;
}

int CAutoDetection::AssignDetectedDevices(ProbeRecords* records, WordArray* outIndexes)
{
    CFileStruct_DeviceTemplateHeader* devices = DeviceListOf(m_app);
    if (!records || records->empty() || !outIndexes || !devices)
        return 0;

    const std::size_t n = records->size();
    // Preset so that leaving pass 1 early keeps the remaining records marked as not placed;
    // RunAutoDetection then closes and releases their ports.
    outIndexes->assign(n, kNotPlaced);
    std::vector<int> assigned(n, kNoSlot);

    // Port match: the first slot with the record's port, taken when it is a live slot that is
    // disconnected.
    for (std::size_t r = 0; r < n; ++r)
    {
        const CFileStruct_DeviceRecord* probe = (*records)[r].get();
        if (!probe)
            continue;
        const int count = static_cast<int>(devices->DeviceCount());
        for (int s = 0; s < count; ++s)
        {
            const CFileStruct_DeviceRecord* d = devices->GetDevice(s);
            if (!d || d->ComPort() != probe->ComPort())
                continue;
            // The search ends at the first slot with this port even if that slot cannot be taken.
            // With slot 0 connected and slot 1 disconnected on the same port, the record gets no
            // match here and goes to pass 1.
            if (IsLiveSlot(d) && d->State() == 0)
                assigned[r] = s;
            break;
        }
    }

    // No slot's port holder may be replaced while the recording thread reads it.
    CRecordingSuspendGuard guard(&m_app, kRestartDelayMs);

    // Slots given a device in this run are not given another one.
    std::vector<int> filled;
    auto place = [&](std::size_t r, int s)
    {
        CFileStruct_DeviceRecord* probe = (*records)[r].get();
        CFileStruct_DeviceRecord* slot = devices->GetDevice(s);
        // The slot's old holder is detached and deleted before the new one goes in. The probe then
        // gives up its own holder, so destroying the probe later does not close the port the slot
        // now uses.
        PortHolder* old = slot->ReleasePortHolder();
        DeletePortHolder(old);
        PortHolder* holder = probe->ReleasePortHolder();
        slot->SetPortHolder(holder);
        slot->SetComPort(probe->ComPort());
        slot->SetPortStatus(probe->PortStatus());
        slot->SetState(1);
        slot->SetPollMode(holder ? 1 : 4);
        const std::u16string shortName = probe->ShortName();
        // An empty name or a type code above 16 leaves the slot's own value in place.
        if (!shortName.empty())
            slot->SetShortName(RecordText(shortName, 20));
        const std::u16string longName = probe->LongName();
        if (!longName.empty())
            slot->SetLongName(RecordText(longName, 120));
        if (probe->TypeCode() <= 16)
            slot->SetTypeCode(probe->TypeCode());
        (*outIndexes)[r] = static_cast<std::uint16_t>(s);
        filled.push_back(s);
    };
    const auto wasFilled = [&filled](int s)
    { return std::find(filled.begin(), filled.end(), s) != filled.end(); };

    // Pass 0: the slots their ports matched.
    for (std::size_t r = 0; r < n; ++r)
    {
        if (!(*records)[r] || assigned[r] == kNoSlot)
            continue;
        // A slot that an earlier record has taken is not shared; this record falls back to pass 1.
        if (devices->GetDevice(assigned[r]) && !wasFilled(assigned[r]))
            place(r, assigned[r]);
        else
            assigned[r] = kNoSlot;
    }

    // Pass 1: a free live slot, or a new one.
    for (std::size_t r = 0; r < n; ++r)
    {
        if (!(*records)[r] || assigned[r] != kNoSlot)
            continue;
        int target = -1;
        // Counted anew for each record, since the previous one may have added a device.
        const int count = static_cast<int>(devices->DeviceCount());
        for (int s = 0; s < count && target < 0; ++s)
        {
            CFileStruct_DeviceRecord* d = devices->GetDevice(s);
            // A slot filled in this run is already connected, and without this test one placed
            // without a port holder would look lost and be given away again.
            if (!IsLiveSlot(d) || wasFilled(s))
                continue;
            // The lowest index wins, not the best kind: a silent connected slot 0 is taken before
            // a disconnected slot 2. Ports are read only for connected slots.
            if (d->State() == 0 || (d->State() == 1 && SlotPortLostOrSilent(*d)))
                target = s;
        }
        if (target < 0)
        {
            CFileStruct_DeviceRecord* fresh = m_app.currentLog->CreateDeviceRecord(4);
            if (!fresh)
                break;
            // The count before the addition is the index the new device gets at the end of the
            // list.
            const int index = static_cast<int>(devices->DeviceCount());
            // The list owns the record only after a successful addition; otherwise it is deleted
            // here and the records left over stay unplaced.
            if (!devices->AddDevice(fresh))
            {
                delete fresh;
                break;
            }
            target = index;
        }
        place(r, target);
    }
    return 1;
}

int CAutoDetection::AddPlotsForDetectedDevices(const std::vector<DetectedDevicePlacement>& placed)
{
    CFileStruct_FileHeader* file = m_app.currentLog ? m_app.currentLog->Header() : nullptr;
    CFileStruct_VisHeader* vis = file ? file->VisHeader() : nullptr;
    if (placed.empty() || !file || !file->DeviceTemplateHeader() || !vis)
        return 0;

    WordArray shown;
    vis->CollectParameterIds(&shown);
    WordArray plotList;
    for (const DetectedDevicePlacement& p : placed)
    {
        if (!p.record)
            continue;
        const std::int32_t type = p.record->TypeCode();
        if (type == 3 || (type >= 11 && type <= 15) || p.record->ParameterCount() == 0)
            continue;
        WordArray ids;
        p.record->CollectParameterIds(&ids);
        // One parameter already on show is enough to leave the whole device out: with ids 12 and
        // 13 and only 13 shown, no plots are added.
        const bool anyShown = std::any_of(
            ids.begin(), ids.end(), [&shown](std::uint16_t id) { return Contains(shown, id); });
        if (!anyShown && !Contains(plotList, p.index))
            plotList.push_back(p.index);
    }
    if (!plotList.empty())
    {
        IUserInterface& ui = GetUserInterface();
        // The first screen is selected only if the view did add plots; the menus are marked for an
        // update either way.
        if (ui.AddPlotsForDevices(plotList))
            vis->SetCurrentScreen(0);
        ui.MarkMenusDirty();
    }
    return 1;
}
