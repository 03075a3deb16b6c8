/*
 * Serves the connection slots with working records copied from the current log's live devices.
 * BuildWorkingCopy moves each port holder from the log's record to its copy and notes the pointer
 * in takenOver; GiveBackPorts compares with that note to return holders that did not change. A
 * poll runs BeginPoll, then PollSlot for the slots in order, then SlotCounts, whose numbers
 * DescribeSlot turns into lamp and text. DescribeSlot also counts open failures and may reopen a
 * port. The free functions trim the log text, judge type changes, add missing signals and word the
 * port search's summary.
 */
#include "device/ConnectionSlots.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "app/AppCore.h"
#include "common/TextFormat.h"
#include "common/Utf.h"
#include "device/PortHolder.h"
#include "logdata/Catalogue.h"
#include "logdata/FileStructDevice.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/LogFileHolder.h"
#include "logdata/SampleCollector.h"
#include "platform/Clock.h"
#include "res/StringTable.h"

namespace
{
constexpr std::size_t kLogLimit = 6000;
constexpr std::size_t kLogKeep = 5000;
constexpr int kMaxPollPauseMs = 30;

bool IsLive(int type)
{
    return IsLiveDeviceType(type);
}

// Whether a record of the current log takes part in the dialog.
bool IsSlotDevice(const CFileStruct_DeviceRecord* d)
{
    // BuildWorkingCopy and GiveBackPorts both number the slots by this test. With different tests
    // a holder could be compared with the wrong slot's record.
    return d && d->State() != -1 && IsLive(d->TypeCode());
}

std::string PortList(const WordArray& ports, const char* lead)
{
    std::string s = lead;
    for (std::size_t i = 0; i < ports.size(); ++i)
    {
        if (i)
            s += ",";
        s += text::Format(res::LoadString(2629), ports[i]);
    }
    return s;
}
} // namespace

void SettleDevicePort(CFileStruct_DeviceRecord* device)
{
    if (!device)
        return;
    if (device->State() == 1)
    {
        device->SetPollMode(device->GetPortHolder() ? 1 : 4);
        return;
    }
    PortHolder* holder = device->ReleasePortHolder();
    FreePortHolder(holder);
    device->SetPollMode(0);
}

PortHolder* FreePortHolder(PortHolder*& holder)
{
    DeletePortHolder(holder);
    return holder;
}

void AppendConnectionLog(std::string& log, std::string_view text)
{
    if (text.empty())
        return;
    const bool leadingBreak = text.starts_with("\r\n");
    if (log.empty() && leadingBreak)
        log.assign(text.substr(2));
    else
    {
        // The closing line break of the log becomes two blanks, and the text brings its own:
        // "abc", CR LF followed by CR LF, "xyz" ends as "abc", two blanks, CR LF, "xyz".
        if (log.size() >= 2 && text.size() >= 2 && log.back() == '\n' && leadingBreak)
            log.replace(log.size() - 2, 2, "  ");
        log += text;
    }
    // The limits count characters: a byte count would cut a multibyte character in half.
    if (log.size() <= kLogLimit)
        return;
    // Each code point takes at least one byte, so a log of at most 6000 bytes has returned above
    // without being counted. Of 6001 characters the first 1001 are measured in bytes and cut,
    // which leaves 5000 behind the dots.
    const std::size_t characters = CodePointCount(log);
    if (characters > kLogLimit)
        log = "..." + log.substr(CodePointPrefix(log, characters - kLogKeep).size());
}

TypeChange ClassifyTypeChange(int oldType, int newType)
{
    if (oldType == newType)
        return TypeChange::Same;
    const bool oldSimple = oldType == 3 || (oldType >= 11 && oldType <= 15);
    const bool newSimple = newType == 3 || (newType >= 11 && newType <= 15);
    // Upgrade is tested first, so a pair that meets both tests counts as one, for example two
    // different simple types that are both live. Among 1, 2 and 4 a step up is an upgrade and a
    // step down a downgrade.
    if ((oldSimple && IsLive(newType)) || (oldType == 1 && (newType == 2 || newType == 4)) ||
        (oldType == 2 && newType == 4))
        return TypeChange::Upgrade;
    if ((oldType == 2 && newType == 1) || (oldType == 4 && (newType == 1 || newType == 2)) ||
        (IsLive(oldType) && newSimple))
        return TypeChange::Downgrade;
    return TypeChange::Refused;
}

// Kinds the device already has are skipped, so a second call for the same type adds only what the
// first could not. When ids run out, or a record cannot be created or added, the loop stops;
// signals added until then stay and are counted.
int AddParametersForType(const CLogFileHolder& log, CFileStruct_DeviceRecord& device, int newType)
{
    std::vector<int> kinds{2};
    if (newType == 1 || newType == 2 || newType == 4)
        kinds.insert(kinds.end(), {3, 4, 5, 6, 7});
    if (newType == 4)
        kinds.push_back(8);
    int added = 0;
    for (int kind : kinds)
    {
        if (device.FindParameterByKind(nullptr, kind, nullptr))
            continue;
        const std::uint16_t id = log.GetFreeParameterId();
        if (id == kNoParameterId)
            break;
        CFileStruct_ParameterRecord* p = CreateParameterRecord(id, kind, 0);
        if (!p)
            break;
        if (!device.AddParameter(p))
        {
            delete p;
            break;
        }
        ++added;
    }
    return added;
}

CFileStruct_DeviceRecord* CopyDeviceWithoutParameters(const CFileStruct_DeviceRecord& source)
{
    constexpr std::size_t n = CFileStruct_DeviceRecord::kFixedSize;
    std::uint8_t bytes[n] = {};
    if (!source.CopyFixedPartTo(bytes, n))
        return nullptr;
    bytes[0] = static_cast<std::uint8_t>(n & 0xFF);
    bytes[1] = static_cast<std::uint8_t>(n >> 8);
    // The signals stay behind, so a count taken from the source would promise signals the copy
    // does not hold.
    std::memset(bytes + 352, 0, 4); // parameter count
    // Terminators behind the short (20) and long (120) names.
    std::memset(bytes + 4 + 2 * 20, 0, 2);
    std::memset(bytes + 46 + 2 * 120, 0, 2);
    auto copy = std::make_unique<CFileStruct_DeviceRecord>();
    if (!copy->CopyFixedPartFrom(bytes, n))
        return nullptr;
    return copy.release();
}

// The numbers of unknown and detected ports appear even at zero, their lists only when there is
// something to list. Closed ports are counted but not listed.
std::string FormatPortSearchSummary(const PortSearchResult& r)
{
    std::string s =
        text::Format(res::LoadString(2624), r.tested, r.closed.size(), r.openWithoutData.size());
    if (!r.openWithoutData.empty())
    {
        s += res::LoadString(2625);
        for (std::size_t i = 0; i < r.openWithoutData.size(); ++i)
        {
            if (i)
                s += ",";
            s += "  " + text::Format(res::LoadString(2617), r.openWithoutData[i]);
        }
    }
    s += text::Format(res::LoadString(2627), r.openUnknown.size());
    if (!r.openUnknown.empty())
        s += PortList(r.openUnknown, res::LoadString(2626).data());
    s += text::Format(res::LoadString(2628), r.detected.size());
    if (!r.detected.empty())
        s += PortList(r.detected, res::LoadString(2630).data());
    return s;
}

// ---- Slots ---------------------------------------------------------------------------------

CConnectionSlots::CConnectionSlots(CVMRAppCore& core)
    : sleep([](std::uint32_t ms) { platform::SleepMs(ms); }), m_core(core)
{
    cylinders.fill(4.0f);
}

CFileStruct_DeviceTemplateHeader* CConnectionSlots::CurrentList() const
{
    const CLogFileHolder* h = m_core.currentLog;
    return h && h->Header() ? h->Header()->DeviceTemplateHeader() : nullptr;
}

CFileStruct_DeviceTemplateHeader* CConnectionSlots::WorkingList() const
{
    const CLogFileHolder* h = m_core.connectionCopy;
    return h && h->Header() ? h->Header()->DeviceTemplateHeader() : nullptr;
}

CFileStruct_DeviceRecord* CConnectionSlots::Working(int r) const
{
    CFileStruct_DeviceTemplateHeader* list = WorkingList();
    return list && r >= 0 ? list->GetDevice(r) : nullptr;
}

int CConnectionSlots::WorkingCount() const
{
    CFileStruct_DeviceTemplateHeader* list = WorkingList();
    return list ? static_cast<int>(list->DeviceCount()) : 0;
}

// Slots are filled without gaps: live devices at places 0, 2 and 5 become slots 0, 1 and 2. The
// loop ends at 12 slots or at the first record that cannot be copied or added. That device keeps
// its port, because a port moves only after its copy is in the list.
int CConnectionSlots::BuildWorkingCopy()
{
    CFileStruct_DeviceTemplateHeader* current = CurrentList();
    CFileStruct_DeviceTemplateHeader* working = WorkingList();
    takenOver.fill(nullptr);
    if (!current || !working)
        return 0;
    working->DeleteAllDevices();
    int taken = 0;
    bool anyOn = false;
    const int n = static_cast<int>(current->DeviceCount());
    for (int i = 0; i < n && taken < kSlots; ++i)
    {
        CFileStruct_DeviceRecord* d = current->GetDevice(i);
        if (!IsSlotDevice(d))
            continue;
        CFileStruct_DeviceRecord* copy = CopyDeviceWithoutParameters(*d);
        if (!copy)
            break;
        if (!working->AddDevice(copy))
        {
            delete copy;
            break;
        }
        cylinders[static_cast<std::size_t>(taken)] = d->GetEngineCylinders();
        // The port goes with the copy; the current record keeps none meanwhile.
        PortHolder* holder = d->ReleasePortHolder();
        copy->SetPortHolder(holder);
        takenOver[static_cast<std::size_t>(taken)] = holder;
        d->SetConfigByte(-1);
        anyOn = anyOn || copy->State() == 1;
        ++taken;
    }
    // Without a live device, slot 0 gets a new type 4 record on COM 1, which the step below turns
    // on.
    if (taken == 0)
    {
        CFileStruct_DeviceRecord* r = m_core.connectionCopy->CreateDeviceRecord(4);
        if (r)
        {
            r->SetComPort(1);
            cylinders[0] = r->GetEngineCylinders();
            if (!working->AddDevice(r))
                delete r;
        }
    }
    // If no copy came with state 1, the first record is switched on, so the dialog does not start
    // with all slots off.
    if (!anyOn)
        if (CFileStruct_DeviceRecord* first = working->GetDevice(0))
            first->SetState(1);
    return 1;
}

CFileStruct_DeviceRecord* CConnectionSlots::AppendOffRecord()
{
    CFileStruct_DeviceTemplateHeader* working = WorkingList();
    if (!working)
        return nullptr;
    CFileStruct_DeviceRecord* r = m_core.connectionCopy->CreateDeviceRecord(4);
    if (!r)
        return nullptr;
    r->SetState(0);
    CFileStruct_DeviceRecord* kept = r;
    // The list owns the record once AddDevice succeeds; a refused one is freed here.
    if (!working->AddDevice(r))
    {
        delete r;
        return nullptr;
    }
    return kept;
}

int CConnectionSlots::ResizeWorkingCopy(int n)
{
    CFileStruct_DeviceTemplateHeader* working = WorkingList();
    if (!working || n < 0)
        return 0;
    while (WorkingCount() < n)
        if (!AppendOffRecord())
            return 0;
    while (WorkingCount() > n)
    {
        const int last = WorkingCount() - 1;
        // The cut record closes its port: it is no longer a holder to give back.
        if (ValidSlot(last))
            DropHolder(last);
        working->RemoveDevice(last);
    }
    return 1;
}

// The record gives up the holder first, and the takenOver entry is cleared before the holder is
// freed. A stale entry could later equal a new holder that happens to get the same address, and
// GiveBackPorts would take it for the original.
void CConnectionSlots::DropHolder(int r)
{
    CFileStruct_DeviceRecord* w = Working(r);
    if (!w)
        return;
    PortHolder* holder = w->ReleasePortHolder();
    if (holder && ValidSlot(r) && takenOver[static_cast<std::size_t>(r)] == holder)
        takenOver[static_cast<std::size_t>(r)] = nullptr;
    FreePortHolder(holder);
}

int CConnectionSlots::OpenSlotPort(CFileStruct_DeviceRecord& record)
{
    // Starts at -1, so an open that does not set the status counts as failed. Status and holder
    // are handled apart: a returned holder is kept and polled even if the status is not 0.
    int status = -1;
    PortHolder* holder = m_core.OpenDevicePort(record.ComPort(), record.TypeCode(), &status, 1, 0);
    record.SetPortStatus(status == 0 ? 0 : -1);
    if (holder)
    {
        record.SetPortHolder(holder);
        record.SetPollMode(1);
    }
    return status == 0 ? 0 : -1;
}

int CConnectionSlots::BeginPoll(int slotCount, CSampleCollector& collector)
{
    if (!m_core.connectionCopy || !m_core.connectionCopy->Header())
        return 0;
    const int count = std::clamp(slotCount, 0, kSlots);
    collector.SetDeviceCount(static_cast<std::uint32_t>(count));
    collector.SetSkipFlag(1);
    collector.BeginPass();
    // The product is taken as long long, since rand() times 30 can overflow an int. With RAND_MAX
    // 32767, a draw of 16384 gives 491520 / 32767 = 15 ms; the full 30 ms needs the highest draw.
    const int pause =
        static_cast<int>(static_cast<long long>(std::rand()) * kMaxPollPauseMs / RAND_MAX);
    if (sleep && pause > 0)
        sleep(static_cast<std::uint32_t>(pause));
    return 1;
}

int CConnectionSlots::SlotCounts(int r, const CSampleCollector& collector, int& state,
                                 int& portStatus, int& bytes, int& frames)
{
    CFileStruct_DeviceRecord* w = ValidSlot(r) ? Working(r) : nullptr;
    if (!w)
        return 0;
    state = w->State();
    portStatus = w->PortStatus();
    bytes = -1;
    int samples = -1;
    if (static_cast<std::uint32_t>(r) < collector.DeviceCount())
    {
        bytes = static_cast<int>(collector.DeviceBytesRead(static_cast<std::uint32_t>(r)));
        samples = static_cast<int>(collector.DeviceSampleCount(static_cast<std::uint32_t>(r)));
    }
    const int channels = GetDeviceChannelCount(w->TypeCode());
    // Integer division drops an incomplete frame: 13 samples over 6 channels are 2 frames. An
    // unread slot has -1 samples, which a single channel would turn into -1 frames, so the result
    // is held at 0.
    frames = channels > 0 ? samples / channels : 0;
    if (frames < 0)
        frames = 0;
    return 1;
}

// Call it after BeginPoll and in slot order from 0: the collector is not told the slot number,
// while SlotCounts reads its counters by it.
void CConnectionSlots::PollSlot(int r, CSampleCollector& collector)
{
    CFileStruct_DeviceRecord* w = Working(r);
    if (!w || !ValidSlot(r))
        return;
    const auto i = static_cast<std::size_t>(r);
    const int state = w->State();
    // A change closes the old port first, so that a new number or type is opened afresh just
    // below. A slot switched off loses its port here and gets none back, as only state 1 opens
    // one.
    if (typeChanged[i] || portChanged[i] || onOffChanged[i])
    {
        if (w->GetPortHolder())
        {
            w->SetPortStatus(-1);
            w->SetConfigByte(0);
            DropHolder(r);
        }
        typeChanged[i] = portChanged[i] = onOffChanged[i] = 0;
    }
    if (state == 1 && !w->GetPortHolder())
        OpenSlotPort(*w);
    collector.CollectFromDevice(w, 1);
}

SlotDescription CConnectionSlots::DescribeSlot(int r, int state, int portStatus, int bytes,
                                               int frames)
{
    SlotDescription d;
    if (!ValidSlot(r))
        return d;
    const auto i = static_cast<std::size_t>(r);
    CFileStruct_DeviceRecord* w = Working(r);
    const int com = w ? w->ComPort() : 0;
    if (state == 0)
    {
        d.lamp = SlotLamp::RedSteady;
        d.status = res::LoadString(2631);
        unknownData[i] = 0;
        return d;
    }
    // Received data outweighs the port status. SlotCounts gives an unread slot bytes of -1 but 0
    // frames, so it does not pass as receiving.
    if (bytes != 0 && frames != 0)
    {
        d.status = text::Format(res::LoadString(2632), bytes);
        openFailures[i] = 0;
        unknownData[i] = 0;
        d.lamp = SlotLamp::GreenBlinking;
    }
    else if (portStatus < 0)
    {
        d.lamp = SlotLamp::RedSteady;
        ++openFailures[i];
        CFileStruct_DeviceTemplateHeader* list = WorkingList();
        const int other = list ? list->FindOtherDeviceOnPort(r, com) : -1;
        d.status = other >= 0 ? text::Format(res::LoadString(2633), com, other + 1)
                              : text::Format(res::LoadString(2634), com);
        unknownData[i] = 0;
    }
    else if (portStatus == 0)
    {
        d.lamp = SlotLamp::GreenSteady;
        d.status = text::Format(res::LoadString(2635), com);
        unknownData[i] = 0;
    }
    else
    {
        d.lamp = SlotLamp::RedFastBlink;
        // The first such pass only sets the flag and leaves the status text empty; the text comes
        // from the second pass on, and a different outcome starts over.
        if (!unknownData[i])
            unknownData[i] = 1;
        else
            d.status = text::Format(res::LoadString(2636), com, bytes, frames);
    }
    // The count must pass 18, so the 19th failure reopens the port. Resetting it before the
    // attempt gives a port that still fails another 19 failures until the next one.
    if (openFailures[i] > kReopenAfterFailures)
    {
        openFailures[i] = 0;
        if (w && w->State() == 1)
        {
            d.log = text::Format(res::LoadString(2637), com);
            DropHolder(r);
            const int result = OpenSlotPort(*w);
            if (w->GetPortHolder())
                d.log += result == -1 ? res::LoadString(2638) : res::LoadString(2639);
        }
    }
    return d;
}

// Settling comes last because it decides by the holder: a device in state 1 gets mode 1 with the
// moved port and mode 4 without one, and in another state the moved port is closed. If both are
// the same record, only the settling is left to do.
void CConnectionSlots::HandOverPort(CFileStruct_DeviceRecord& device,
                                    CFileStruct_DeviceRecord& work)
{
    if (&device != &work)
    {
        device.SetPortHolder(work.ReleasePortHolder());
        device.SetPortStatus(work.PortStatus());
        work.SetConfigByte(-1);
    }
    SettleDevicePort(&device);
}

int CConnectionSlots::GiveBackPorts()
{
    CFileStruct_DeviceTemplateHeader* current = CurrentList();
    if (current)
    {
        const int n = std::min(static_cast<int>(current->DeviceCount()), kSlots);
        int j = 0;
        for (int b = 0; b < n; ++b)
        {
            CFileStruct_DeviceRecord* dev = current->GetDevice(b);
            CFileStruct_DeviceRecord* w = Working(j);
            if (!IsSlotDevice(dev) || !w)
                continue;
            const int mode = dev->PollMode();
            // A holder goes back only if the slot still has the very one it took over. After a
            // reopen the pointers differ, and mode 4 marks the port as one to open again.
            PortHolder* mine = takenOver[static_cast<std::size_t>(j)];
            if ((mode == 1 || mode == 4) && mine && w->GetPortHolder() == mine)
                dev->SetPortHolder(w->ReleasePortHolder());
            else if (mode == 1 || mode == 4)
                dev->SetPollMode(4);
            // Moves on only after a device that has a slot: with devices 0 and 2 live and 1 not,
            // slot 1 belongs to device 2.
            ++j;
        }
    }
    // Comes after the moves, since ports still in the working copy close with it.
    ClearWorkingCopy();
    return 1;
}

void CConnectionSlots::ClearWorkingCopy()
{
    takenOver.fill(nullptr);
    if (CFileStruct_DeviceTemplateHeader* working = WorkingList())
        working->DeleteAllDevices();
}

int CConnectionSlots::SearchPorts(const WordArray& ports,
                                  const std::function<void(const std::string&)>& log,
                                  PortSearchResult& result)
{
    result = PortSearchResult{};
    if (!m_core.connectionCopy)
        return 0;
    auto say = [&](const std::string& s)
    {
        if (log)
            log(s);
    };
    // Only ports that gave a holder become probes; the others appear in no class and not in the
    // tested count.
    std::vector<std::unique_ptr<CFileStruct_DeviceRecord>> probes;
    for (std::uint16_t com : ports)
    {
        if (com < 1 || com > 255)
            continue;
        std::unique_ptr<CFileStruct_DeviceRecord> r(m_core.connectionCopy->CreateDeviceRecord(4));
        if (!r)
            continue;
        r->SetComPort(com);
        int status = -1;
        PortHolder* holder = m_core.OpenDevicePort(com, 4, &status, 0, 1);
        // Kept as returned, not folded to 0 or -1 as in OpenSlotPort, because the classes below
        // tell positive values apart.
        r->SetPortStatus(status);
        if (!holder)
            continue;
        r->SetPortHolder(holder);
        r->SetPollMode(1);
        say(text::Format(status != -1 ? res::LoadString(2621) : res::LoadString(2620), com));
        probes.push_back(std::move(r));
    }
    say(std::string(res::LoadString(2622)));
    // All ports are open before this one pause, so its 150 ms serve them together.
    platform::SleepMs(kSearchSettleMs);

    CSampleCollector collector;
    collector.SetDeviceCount(static_cast<std::uint32_t>(std::max<std::size_t>(probes.size(), 1)));
    collector.SetSkipFlag(1);
    collector.BeginPass();
    for (auto& r : probes)
    {
        collector.CollectFromDevice(r.get(), 1);
        ++result.tested;
    }
    say(std::string(res::LoadString(2623)));
    for (std::size_t k = 0; k < probes.size(); ++k)
    {
        const auto pos = static_cast<std::uint32_t>(k);
        const auto com = static_cast<std::uint16_t>(probes[k]->ComPort());
        const std::int32_t status = probes[k]->PortStatus();
        // The probes were read in list order, so place k in the collector belongs to probe k. A
        // port that delivered samples is detected whatever its status.
        if (collector.DeviceBytesRead(pos) != 0 && collector.DeviceSampleCount(pos) != 0)
            result.detected.push_back(com);
        else if (status < 0)
            result.closed.push_back(com);
        else if (status == 0)
            result.openWithoutData.push_back(com);
        else
            result.openUnknown.push_back(com);
    }
    say(FormatPortSearchSummary(result));
    collector.SetDeviceCount(0);
    probes.clear();
    return 1;
}
