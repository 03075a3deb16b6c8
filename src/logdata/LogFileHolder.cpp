/*
 * Creates and changes the record tree of one log, which hangs under m_header: CreateHeader or
 * SetHeader must supply that tree before the other operations do anything but report failure. New
 * parameter ids are worked out from the ids found in the device list, so records made here count
 * as taken once the caller has added them to it. The default screens are filled from the devices
 * and, where possible, from parameters that have samples. The free functions at the end give
 * parameters their names, ranges, colours and precision from the catalogue, and imported signals
 * keep their own names and scaling.
 */
#include "logdata/LogFileHolder.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "common/Utf.h"
#include "logdata/Catalogue.h"

namespace
{

// The position matters: CreateDeviceRecord pairs ids[i] with kind i of this table, and
// GetChannelParameterIds returns ids in this order. IsStandardKind tests the same set as a range,
// so the two must change together.
constexpr std::int32_t kStandardKinds[7] = {2, 3, 4, 5, 6, 7, 8};

bool IsStandardKind(std::int32_t kind)
{
    return kind >= 2 && kind <= 8;
}

// Catalogue text as record text, at most `chars` characters.
std::u16string CatalogueText(std::string_view utf8, std::size_t chars)
{
    std::u16string text = Utf8ToUtf16(utf8);
    // The cut is made after the conversion because the limit counts UTF-16 units, not bytes: a
    // degree sign is two bytes in UTF-8 but one unit here.
    if (text.size() > chars)
        text.resize(chars);
    return text;
}

// Every parameter id of every device, duplicates kept.
std::vector<std::uint16_t> AllParameterIds(const CFileStruct_DeviceTemplateHeader& devices)
{
    // Duplicates are kept on purpose of the count: GetFreeParameterId uses the size of this list
    // as the place where its search starts.
    std::vector<std::uint16_t> ids;
    for (int d = 0; d < static_cast<int>(devices.DeviceCount()); ++d)
    {
        const CFileStruct_DeviceRecord* device = devices.GetDevice(d);
        if (!device)
            continue;
        for (int p = 0; p < static_cast<int>(device->ParameterCount()); ++p)
            if (const CFileStruct_ParameterRecord* parameter = device->GetParameter(p))
                ids.push_back(parameter->ParameterId());
    }
    return ids;
}

// Counts parameters over the whole device list, slots with state -1 included; CreateDefaultScreens
// uses it to recognise a log with a single signal.
std::uint32_t CountParameters(const CFileStruct_DeviceTemplateHeader& devices)
{
    std::uint32_t n = 0;
    for (int d = 0; d < static_cast<int>(devices.DeviceCount()); ++d)
        if (const CFileStruct_DeviceRecord* device = devices.GetDevice(d))
            n += device->ParameterCount();
    return n;
}

// Writes the limits that are not locked: bit 1 of the lock bits holds the minimum, bit 2 the
// maximum. With lock bits 2 the minimum is replaced and the maximum stays; with 3 nothing changes.
void SetRangeLimits(CFileStruct_RenderDetailRecord& detail, float minimum, float maximum)
{
    CFileStruct_RangeRecord* range = detail.Range();
    if (!range)
        return;
    if (!(detail.RangeLockBits() & 1))
        range->SetMin(minimum);
    if (!(detail.RangeLockBits() & 2))
        range->SetMax(maximum);
}

} // namespace

// --- Holder ----------------------------------------------------------------------------------

CLogFileHolder::~CLogFileHolder() = default;

int CLogFileHolder::CreateHeader()
{
    // An existing log is not replaced; a caller that wants a new one must empty the holder first
    // with SetHeader(nullptr) or ReleaseHeader.
    if (m_header)
        return 0;
    auto* header = new (std::nothrow) CFileStruct_FileHeader;
    if (!header)
        return 0;
    // The header is handed to the holder after its five children are known to exist, so a failure
    // here leaves the holder empty and not with half a tree.
    if (!header->FeatureHeader() || !header->MarkerHeader() || !header->DeviceTemplateHeader() ||
        !header->VisHeader() || !header->DataHeader())
    {
        delete header;
        return 0;
    }
    m_header.reset(header);
    return 1;
}

int CLogFileHolder::StripMarkersAndData()
{
    if (!m_header)
        return 0;
    // A missing marker header stays missing, whereas a missing data header is created below, since
    // the log is to be ready for new samples.
    if (CFileStruct_MarkerHeader* markers = m_header->MarkerHeader())
        markers->ResetRecord();
    if (CFileStruct_DataHeader* data = m_header->DataHeader())
        data->ResetRecord();
    else
        m_header->EnsureDataHeader();
    return 1;
}

int CLogFileHolder::FindParameterById(CFileStruct_ParameterRecord** out, std::uint16_t id) const
{
    if (!out || !m_header || !m_header->DeviceTemplateHeader())
        return 0;
    return m_header->DeviceTemplateHeader()->FindParameterById(id, out);
}

int CLogFileHolder::CollectDevicesOfGroup(WordArray* outIndexes,
                                          std::vector<CFileStruct_DeviceRecord*>* outRecords,
                                          int group) const
{
    // Device type codes, indexed by group - 1. Group 3 is group 2 with type 1 added.
    static const WordArray kGroups[3] = {
        {2, 4},
        {2, 3, 4, 11, 12, 13, 14, 15},
        {1, 2, 3, 4, 11, 12, 13, 14, 15},
    };
    if (group < 1 || group > 3 || !outIndexes || !outRecords || !m_header ||
        !m_header->DeviceTemplateHeader())
        return 0;
    // The state filter: of the device states used here (-1, 0 and 1), a device must have state 1
    // to be collected.
    const WordArray connected = {1};
    return m_header->DeviceTemplateHeader()->CollectDevices(outRecords, outIndexes,
                                                            &kGroups[group - 1], &connected);
}

int CLogFileHolder::CloseDevicePorts()
{
    if (!m_header || !m_header->DeviceTemplateHeader())
        return 0;
    return m_header->DeviceTemplateHeader()->CloseDevicePorts();
}

std::uint16_t CLogFileHolder::GetFreeParameterId() const
{
    if (!m_header || !m_header->DeviceTemplateHeader())
        return kNoParameterId;
    const std::vector<std::uint16_t> ids = AllParameterIds(*m_header->DeviceTemplateHeader());
    // More ids than 0 to 8101 can hold would start the search beyond the range. Duplicates count
    // too, so this can be reached while single ids are still free.
    if (ids.size() > kMaxParameterId)
        return kNoParameterId;
    std::vector<bool> used(kMaxParameterId + 1, false);
    // Ids above 8101 may come with a log; they have no flag in the table and are skipped, though
    // they did count towards the start of the search.
    for (std::uint16_t id : ids)
        if (id <= kMaxParameterId)
            used[id] = true;
    // Starts at the number of ids, not at 0, so lower gaps are passed over: with 0, 1 and 5 in use
    // it starts at 3 and returns 3; with 1, 2 and 3 it finds 3 taken and returns 4, although 0 is
    // free.
    for (std::size_t id = ids.size(); id <= kMaxParameterId; ++id)
        if (!used[id])
            return static_cast<std::uint16_t>(id);
    return kNoParameterId;
}

// Chooses ids without reserving them: until the new device is in the device list, a second call
// gives the same seven.
int CLogFileHolder::AllocateDeviceParameterIds(std::uint16_t ids[7]) const
{
    if (!ids || !m_header || !m_header->DeviceTemplateHeader())
        return 0;
    std::vector<bool> used(kMaxParameterId + 1, false);
    for (std::uint16_t id : AllParameterIds(*m_header->DeviceTemplateHeader()))
        if (id <= kMaxParameterId)
            used[id] = true;
    const std::uint16_t base = GetFreeParameterId();
    // No id from GetFreeParameterId means none from its starting point upwards; lower gaps may
    // remain, so the search goes on from 0. The test on start + 6 below also keeps the end of the
    // checked run inside the table of 8102 flags.
    const std::size_t start = base == kNoParameterId ? 0 : base;
    // The run the ids have always been given as, when nothing of it is taken.
    if (start + 6 <= kMaxParameterId &&
        std::none_of(used.begin() + static_cast<std::ptrdiff_t>(start),
                     used.begin() + static_cast<std::ptrdiff_t>(start + 7),
                     [](bool u) { return u; }))
    {
        for (int i = 0; i < 7; ++i)
            ids[i] = static_cast<std::uint16_t>(start + static_cast<std::size_t>(i));
        return 1;
    }
    // Gaps: the next free ids, searching on from the free id and then from the bottom.
    int found = 0;
    // Visits each of the 8102 ids at most once, so the ids found are distinct. The modulo wraps
    // the search: from 8100 it tries 8100, 8101, 0, 1 and so on. When fewer than seven are free,
    // the array is left partly filled and the result is 0.
    for (std::size_t step = 0; step <= kMaxParameterId && found < 7; ++step)
    {
        const std::size_t id = (start + step) % (kMaxParameterId + 1);
        if (!used[id])
            ids[found++] = static_cast<std::uint16_t>(id);
    }
    return found == 7 ? 1 : 0;
}

int CLogFileHolder::HasForeignSamples(WordArray* knownIds, WordArray* foreignIds) const
{
    if (!knownIds || !foreignIds || !m_header || !m_header->DataHeader() ||
        !m_header->DeviceTemplateHeader())
        return 0;
    const CFileStruct_DataHeader& data = *m_header->DataHeader();
    // ResampleForeignSamples steps through the samples in units of 12 bytes and relies on this
    // check of type and size. When it fails, the two id arrays have not been filled.
    if (data.SampleCount() == 0 || data.SampleType() != kTypeSingleValue ||
        data.SampleSize() != SingleValueRecord::kSize)
        return 0;
    m_header->DeviceTemplateHeader()->ClassifyParameterIds(knownIds, foreignIds);
    for (std::uint16_t id : *foreignIds)
        if (data.HasParameterId(id))
            return 1;
    return 0;
}

int CLogFileHolder::ResampleForeignSamples()
{
    WordArray known;
    WordArray foreign;
    // A log without foreign samples needs no stretching, which counts as success.
    if (!HasForeignSamples(&known, &foreign))
        return 1;
    CFileStruct_DataHeader& data = *m_header->DataHeader();
    const std::uint32_t n = data.SampleCount();

    // Per-pass state of each foreign id: the time and index of its last sample (0: none).
    std::vector<std::int32_t> slotOfId(0x10000, -1);
    // The table covers the full 16-bit range, so an id read from a sample can index it unchecked;
    // -1 marks an id that is not foreign.
    for (std::size_t i = 0; i < foreign.size(); ++i)
        slotOfId[foreign[i]] = static_cast<std::int32_t>(i);
    std::vector<std::uint32_t> lastTime(foreign.size());
    std::vector<std::uint32_t> lastIndex(foreign.size());

    const std::uint8_t* samples = data.GetSample(0);
    auto sampleAt = [&](std::uint32_t i)
    { return SingleValueRecord::FromBytes(samples + static_cast<std::size_t>(i) * 12); };

    std::vector<std::uint8_t> out;
    std::uint64_t outCount = 0;
    auto copy = [&](std::uint32_t first, std::uint32_t end, std::uint64_t times)
    {
        const std::uint8_t* from = samples + static_cast<std::size_t>(first) * 12;
        const std::size_t bytes = static_cast<std::size_t>(end - first) * 12;
        if (times == 1)
        {
            out.insert(out.end(), from, from + bytes);
            return;
        }
        // Copies of one sample stand next to each other (a a b b, not a b a b) and keep its time
        // stamp, so times that did not decrease before do not decrease afterwards.
        for (std::uint32_t i = first; i < end; ++i)
        {
            const std::uint8_t* s = samples + static_cast<std::size_t>(i) * 12;
            for (std::uint64_t k = 0; k < times; ++k)
                out.insert(out.end(), s, s + 12);
        }
    };

    try
    {
        std::uint32_t passStart = 0;
        std::uint32_t lastCopied = 0;
        bool firstPass = true;
        bool stretched = false;
        // Copies planned: (first, end, times), carried out once the total is known to fit.
        struct Run
        {
            std::uint32_t first, end;
            std::uint64_t times;
        };
        std::vector<Run> runs;

        // Each pass looks for one slow stretch from passStart on and plans it as runs. Nothing is
        // copied yet, so the exits with 0 inside the loop leave the log as it was.
        while (passStart < n)
        {
            std::fill(lastTime.begin(), lastTime.end(), 0);
            std::fill(lastIndex.begin(), lastIndex.end(), 0);
            std::int64_t begin = -1;
            std::int64_t end = -1;
            std::uint32_t lastRatedTime = 0;
            // Searches for the start and end of a slow stretch, judged at the samples of foreign
            // ids; samples with other ids count through their index alone.
            for (std::uint32_t i = passStart; i < n; ++i)
            {
                const SingleValueRecord s = sampleAt(i);
                const std::int32_t slot = slotOfId[s.parameterId];
                if (slot < 0)
                    continue;
                const std::uint32_t prevTime = lastTime[static_cast<std::size_t>(slot)];
                const std::uint32_t prevIndex = lastIndex[static_cast<std::size_t>(slot)];
                lastTime[static_cast<std::size_t>(slot)] = s.time;
                lastIndex[static_cast<std::size_t>(slot)] = i;
                // The last time and index are updated before this test, so a sample whose time
                // went back becomes the new base for its id. Skipping equal or falling times also
                // keeps the division below from a zero or wrapped difference.
                if (prevTime == 0 || prevTime >= s.time)
                    continue;
                // Times are in milliseconds. The index distance counts the samples of all signals
                // between two samples of this id, so this is the rate of the whole stream: 10
                // samples apart and 500 ms apart gives 20 per second.
                const double rate = static_cast<double>(i - prevIndex) /
                                    (static_cast<double>(s.time - prevTime) / 1000.0);
                lastRatedTime = s.time;
                // Two thresholds keep a rate that wavers from splitting a stretch: it opens below
                // 40 per second and closes at 60 or more, so 45 changes nothing either way.
                if (rate < 40.0 && begin < 0)
                    begin = i;
                else if (rate >= 60.0 && begin >= 0)
                {
                    end = i;
                    break;
                }
            }
            // No slow stretch is left; whatever was not yet planned is copied once by the final
            // run.
            if (begin < 0)
                break;
            // A stretch that does not speed up again reaches to the last sample.
            if (end < 0)
                end = n;
            // A rate needs two samples of the same id, so a log that is slow from the beginning is
            // noticed some samples late. A start at index 40 is moved back to 0, one at index 100
            // is kept.
            if (firstPass && begin < 72)
                begin = 0;
            firstPass = false;

            // Signed 64-bit, so that a start time later than the last rated time gives a negative
            // span and not a huge one.
            const std::int64_t span =
                static_cast<std::int64_t>(lastRatedTime) -
                static_cast<std::int64_t>(sampleAt(static_cast<std::uint32_t>(begin)).time);
            // A stretch without a positive duration has no rate and is given up. lastCopied is not
            // moved, so its samples still go out once, with the next prefix or the final run.
            if (span <= 0 || end <= begin)
            {
                passStart = static_cast<std::uint32_t>(end) + 1;
                if (end >= n)
                    break;
                continue;
            }
            const double stretchRate =
                static_cast<double>(end - begin) / (static_cast<double>(span) / 1000.0);
            // Rounded down so that a stretch slower than 60 is not pushed past it: 250 samples in
            // 10 s are 25 per second, 60 / 25 = 2.4 gives 2 copies and thus 50 per second. Above
            // 60 the result is 0, which is raised to 1 below so that no sample is lost.
            const double factor = std::floor(60.0 / stretchRate);
            // Bounded before it becomes a count: a stretch that would go past the cap stops
            // the whole post-processing.
            const std::uint64_t length = static_cast<std::uint64_t>(end - begin);
            const std::uint64_t budget =
                kMaxResampledSamples - std::min(outCount, kMaxResampledSamples);
            // Checked before the conversion to an integer, which is undefined for a value that
            // does not fit. The negated form also catches a value that is not a number.
            if (!(factor < static_cast<double>(kMaxResampledSamples) + 1.0))
                return 0;
            const std::uint64_t times =
                std::max<std::uint64_t>(1, static_cast<std::uint64_t>(factor));
            const std::uint64_t prefix = static_cast<std::uint64_t>(begin) - lastCopied;
            // Compares by division so that times * length cannot overflow; length is at least 1
            // because end > begin held above. With a prefix of 100 and 3 copies of 1,000 samples,
            // 3,100 must fit into the budget.
            if (prefix > budget || times > (budget - prefix) / length)
                return 0;
            // The samples between the previous stretch and this one go out once. The runs must
            // join without gap or overlap, which lastCopied ensures.
            runs.push_back({lastCopied, static_cast<std::uint32_t>(begin), 1});
            runs.push_back(
                {static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end), times});
            outCount += prefix + times * length;
            stretched = true;
            lastCopied = static_cast<std::uint32_t>(end);
            if (end >= n)
                break;
            // The sample at end is not rated again but is still copied, since lastCopied points at
            // it and not behind it.
            passStart = static_cast<std::uint32_t>(end) + 1;
        }
        // Without a stretch the samples are already right, and rewriting them is spared.
        if (!stretched)
            return 1;
        if (n - lastCopied > kMaxResampledSamples - std::min(outCount, kMaxResampledSamples))
            return 0;
        // The tail behind the last stretch; it is empty when that stretch reached the end of the
        // log.
        runs.push_back({lastCopied, n, 1});
        outCount += n - lastCopied;
        out.reserve(static_cast<std::size_t>(outCount) * 12);
        for (const Run& r : runs)
            copy(r.first, r.end, r.times);
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }

    // The old samples are dropped after the new ones are complete in out, since the copying reads
    // from them; samples must not be used from here on.
    data.ClearSamples();
    return data.SetSamples(static_cast<std::uint32_t>(outCount), out.data(), 0);
}

int CLogFileHolder::AddDeviceControlsToScreen(const CFileStruct_DeviceRecord* device,
                                              CFileStruct_ScreenRecord* screen, int limit,
                                              int samplesOnly) const
{
    if (!device || !screen)
        return 0;
    const CFileStruct_DataHeader* data = m_header ? m_header->DataHeader() : nullptr;
    const bool hasSamples = data && data->SampleCount() != 0;
    for (int i = 0; i < static_cast<int>(device->ParameterCount()); ++i)
    {
        // The limit is for the whole screen, controls of earlier calls included, so several
        // devices can share it. Reaching it is not a failure.
        if (limit > 0 && screen->ControlCount() >= static_cast<std::uint32_t>(limit))
            break;
        const CFileStruct_ParameterRecord* parameter = device->GetParameter(i);
        if (!parameter || !parameter->Shown())
            continue;
        if (samplesOnly && (!hasSamples || !data->HasParameterId(parameter->ParameterId())))
            continue;
        auto* control = new (std::nothrow) CFileStruct_VisCtrlRecord;
        if (!control)
            return 0;
        // Once added, the control belongs to the screen, which is why the failure of AddItem
        // further down does not delete it.
        if (!screen->AddControl(control))
        {
            delete control;
            return 0;
        }
        // The type is taken from the screen, so the caller must call SetScreenType before this
        // method.
        control->SetControlType(screen->ScreenType() == 2 ? kVisCtrlGauge : kVisCtrlPlot);
        control->SetItemSize(VisCtrlParameterItem::kSize);
        VisCtrlParameterItem item;
        item.parameterId = parameter->ParameterId();
        if (!control->AddItem(&item))
            return 0;
    }
    return 1;
}

int CLogFileHolder::CreateDefaultScreens(int mode)
{
    CFileStruct_DeviceTemplateHeader* devices =
        m_header ? m_header->DeviceTemplateHeader() : nullptr;
    if (!devices)
        return 0;
    // Done before the device count is looked at, so mode 2 sets the run state even when the method
    // then returns 0 for an empty list.
    if (mode == 2)
        devices->SetRunState(1);
    const int count = static_cast<int>(devices->DeviceCount());
    if (count == 0)
        return 0;

    CFileStruct_DeviceRecord* mainDevice = nullptr;
    for (int i = 0; i < count; ++i)
    {
        // Slots with state -1, such as those from CreateImportDeviceRecord, do not become the main
        // device and are not prepared for recording.
        CFileStruct_DeviceRecord* d = devices->GetDevice(i);
        if (!d || d->State() == -1)
            continue;
        if (!mainDevice)
            mainDevice = d;
        // The main device is the first slot in use, but in mode 2 the loop must still reach the
        // others to set their poll mode.
        if (mode != 2)
            continue;
        // A live device gets poll mode 1 with a port holder and 4 without; other types get 0 and
        // lose the connected state.
        if (IsLiveDeviceType(d->TypeCode()))
            d->SetPollMode(d->GetPortHolder() ? 1 : 4);
        else
        {
            d->SetPollMode(0);
            if (d->State() == 1)
                d->SetState(0);
        }
    }
    if (!mainDevice || !m_header->EnsureVisHeader())
        return 0;
    CFileStruct_VisHeader& vis = *m_header->VisHeader();

    // The channel count is asked for a live type; a log whose main device is of another type is
    // laid out as for type 2.
    const int mainType = IsLiveDeviceType(mainDevice->TypeCode()) ? mainDevice->TypeCode() : 2;
    const int plotLimit = 2 * GetDeviceChannelCount(mainType);
    bool made = false;

    WordArray found;
    // A plot screen that exists already is neither changed here nor moved; a new one is added at
    // the end and swapped with the screen at index 0.
    if (vis.CollectScreensOfType(&found, 1) == 0)
    {
        CFileStruct_ScreenRecord* screen = CreateScreenRecord();
        if (screen)
        {
            screen->SetScreenType(1);
            // The result is ignored: a screen with fewer controls, or none, is still added and can
            // be filled by the later steps.
            AddDeviceControlsToScreen(mainDevice, screen, plotLimit, 1);
            if (vis.AddScreen(screen))
            {
                made = true;
                if (vis.ScreenCount() > 1)
                    vis.SwapScreens(0, static_cast<int>(vis.ScreenCount()) - 1);
            }
            else
                delete screen;
        }
    }

    // Six gauges by default, but one when the only device is of type 3 or 11 to 15, or has a
    // single parameter.
    int dashLimit = 6;
    if (count == 1)
    {
        const int t = mainDevice->TypeCode();
        if (t == 3 || (t >= 11 && t <= 15) || CountParameters(*devices) == 1)
            dashLimit = 1;
    }

    found.clear();
    if (vis.CollectScreensOfType(&found, 2) == 0)
    {
        CFileStruct_ScreenRecord* screen = CreateScreenRecord();
        if (screen)
        {
            screen->SetScreenType(2);
            AddDeviceControlsToScreen(mainDevice, screen, dashLimit, 0);
            if (vis.AddScreen(screen))
            {
                made = true;
                // With exactly two screens the new one already stands at index 1, so the swap is
                // needed from three on.
                if (vis.ScreenCount() > 2)
                    vis.SwapScreens(1, static_cast<int>(vis.ScreenCount()) - 1);
            }
            else
                delete screen;
        }
    }

    // Either may be null; AddDeviceControlsToScreen returns 0 for a null screen without doing
    // anything, so the loops below pass them on unchecked.
    CFileStruct_ScreenRecord* first = vis.GetScreen(0);
    CFileStruct_ScreenRecord* second = vis.GetScreen(1);
    if (made && count > 1)
        for (int i = 1; i < count; ++i)
        {
            const CFileStruct_DeviceRecord* d = devices->GetDevice(i);
            if (!d || d->State() == -1)
                continue;
            AddDeviceControlsToScreen(d, first, plotLimit, 1);
            AddDeviceControlsToScreen(d, second, dashLimit, 1);
        }

    // Both conditions are settled before the loop, so filling for one device does not stop the
    // next from adding its share; the limits end the filling.
    const bool firstEmpty = first && first->ControlCount() == 0;
    const bool secondShort =
        second && second->ControlCount() < static_cast<std::uint32_t>(dashLimit);
    if (firstEmpty || secondShort)
        for (int i = 0; i < count; ++i)
        {
            const CFileStruct_DeviceRecord* d = devices->GetDevice(i);
            if (!d || d->State() == -1)
                continue;
            // The last argument is 0 here: when too few parameters had samples, those without
            // samples are used as well, for instance in a log that is still empty.
            if (secondShort)
                AddDeviceControlsToScreen(d, second, dashLimit, 0);
            if (firstEmpty)
                AddDeviceControlsToScreen(d, first, plotLimit, 0);
        }
    return 1;
}

// The device belongs to the caller and is not yet in the log. It must be added before the next
// call, or both devices get the same parameter ids.
CFileStruct_DeviceRecord* CLogFileHolder::CreateDeviceRecord(std::int32_t typeCode) const
{
    std::uint16_t ids[7];
    if (!AllocateDeviceParameterIds(ids))
        return nullptr;
    auto* device = new (std::nothrow) CFileStruct_DeviceRecord;
    if (!device)
        return nullptr;
    device->SetTypeCode(typeCode);
    device->SetVersion(typeCode == 1 ? 1 : 0);
    device->SetRevision(0);
    device->SetShortName(CatalogueText(GetDeviceShortName(typeCode), 20));
    device->SetLongName(CatalogueText(GetDeviceLongName(typeCode), 120));
    device->SetState(1);
    for (int i = 0; i < 7; ++i)
    {
        CFileStruct_ParameterRecord* parameter =
            CreateParameterRecord(ids[i], kStandardKinds[i], 0);
        // Until AddParameter succeeds the parameter is still owned here, so both records are
        // freed; deleting a null parameter does nothing.
        if (!parameter || !device->AddParameter(parameter))
        {
            delete parameter;
            delete device;
            return nullptr;
        }
    }
    return device;
}

CFileStruct_DeviceRecord* CLogFileHolder::CreateImportDeviceRecord()
{
    auto* device = new (std::nothrow) CFileStruct_DeviceRecord;
    if (!device)
        return nullptr;
    device->SetTypeCode(10);
    device->SetShortName(CatalogueText(GetDeviceShortName(10), 20));
    device->SetLongName(CatalogueText(GetDeviceLongName(10), 120));
    // State -1 keeps the slot out of the main device choice and the default screens.
    device->SetState(-1);
    return device;
}

// --- Record factories and display defaults ---------------------------------------------------

CFileStruct_ParameterRecord* CreateParameterRecord(std::uint16_t id, std::int32_t kind, int metric)
{
    // This also rejects kNoParameterId, so the result of GetFreeParameterId can be passed in
    // without a check of its own.
    if (id > kMaxParameterId)
        return nullptr;
    auto* parameter = new (std::nothrow) CFileStruct_ParameterRecord;
    if (!parameter)
        return nullptr;
    CFileStruct_RenderDetailRecord* detail = parameter->RenderDetail();
    if (!detail || !detail->Range())
    {
        delete parameter;
        return nullptr;
    }
    parameter->SetKind(kind);
    parameter->SetParameterId(id);
    parameter->SetShortName(CatalogueText(GetParameterShortName(kind), 20));
    parameter->SetLongName(CatalogueText(GetParameterLongName(kind), 120));
    parameter->SetShown(1);
    FillRenderDetailDefaults(kind, metric, detail);
    // The unit code is set by FillRenderDetailDefaults, so that call must come first. Kind 8 looks
    // up its range under code 10 instead of its unit code.
    const int rangeCode = kind == 8 ? 10 : detail->UnitCode();
    float minimum = 0.0f;
    float maximum = 0.0f;
    // The maximum is the first argument and the minimum the last; both are references, and the
    // zeros above remain where the call does not write them.
    GetDefaultRange(maximum, metric, rangeCode, minimum);
    detail->Range()->SetMin(minimum);
    detail->Range()->SetMax(maximum);
    return parameter;
}

CFileStruct_ScreenRecord* CreateScreenRecord()
{
    return new (std::nothrow) CFileStruct_ScreenRecord;
}

std::uint32_t DefaultKindColor(std::int32_t kind)
{
    // The lowest byte is red: 0x00FFFF is yellow, 0xFFFF00 cyan and 0x0099FF orange. Kinds not
    // listed, 4 and 9 among them, are white.
    switch (kind)
    {
    case 2:
        return 0x00FF00;
    case 3:
        return 0xC08000;
    case 5:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
        return 0x00FFFF;
    case 6:
        return 0xFF00FF;
    case 7:
        return 0xFFFF00;
    case 8:
        return 0x0099FF;
    default:
        return 0xFFFFFF;
    }
}

int FillRenderDetailDefaults(std::int32_t kind, int metric, CFileStruct_RenderDetailRecord* detail)
{
    if (!detail || !detail->FixedPart())
        return 0;
    // Of the eight pens the first is drawn wider, and further down it alone gets the colour of the
    // kind.
    for (int i = 0; i < 8; ++i)
        detail->SetPenWidth(i, i == 0 ? 2 : 1);
    detail->SetScaleFactor(1.0f);
    detail->SetSmoothingCount(0);
    detail->SetConversionFlags(0);

    const std::string_view shortName = GetParameterShortName(kind);
    const std::string_view longName = GetParameterLongName(kind);
    const std::string_view unitName = GetParameterUnitName(kind, metric);
    // An empty catalogue text leaves what the detail already holds, so a kind without a name does
    // not wipe an existing one.
    if (!shortName.empty())
        detail->SetShortName(CatalogueText(shortName, 20));
    if (!longName.empty())
        detail->SetLongName(CatalogueText(longName, 120));
    if (!unitName.empty())
        detail->SetUnitName(CatalogueText(unitName, 20));

    detail->SetUnitCode(GetDefaultUnitCode(metric, kind));
    int positive = 2;
    int negative = 2;
    // Both values are set again on failure, in case the call changed one of them before it gave
    // up.
    if (!GetDefaultDecimals(kind, positive, negative, metric))
        positive = negative = 2;
    detail->SetDecimalsPositive(static_cast<std::int8_t>(positive));
    detail->SetDecimalsNegative(static_cast<std::int8_t>(negative));

    for (int i = 0; i < 8; ++i)
        detail->SetColors(i, 0xFFFFFF);
    detail->SetColors(0, DefaultKindColor(kind));

    if (kind == 2)
        detail->SetSmoothingCount(4);
    else if (kind == 3)
    {
        detail->SetScaleFactor(0.5f);
        detail->SetSmoothingCount(11);
    }
    return 1;
}

int FillImportedRenderDefaults(const CFileStruct_ParameterRecord* parameter,
                               CFileStruct_RenderDetailRecord* detail)
{
    if (!parameter || !detail)
        return 0;
    if (IsStandardKind(parameter->Kind()))
        return 1;
    // Saved because FillRenderDetailDefaults resets both, and the imported values depend on the
    // signal's own scaling; they are put back at the end.
    const std::int32_t flags = detail->ConversionFlags();
    const float scale = detail->ScaleFactor();

    const std::u16string shortName = parameter->ShortName();
    int airTemperature = 0;
    // The kind is sought by name, then by short name, and falls back to the parameter's own kind.
    // It selects the defaults; the parameter record itself is not changed.
    int kind = ParameterKindFromName(shortName);
    if (kind == 0)
        kind = ParameterKindFromShortName(shortName, &airTemperature);
    if (kind == 0)
        kind = parameter->Kind();
    FillRenderDetailDefaults(kind, 0, detail);

    if (!NameHasModelTag(shortName))
    {
        detail->SetSmoothingCount(11);
        if (detail->Range())
        {
            // The present limits go in as starting values, and SetRangeLimits then leaves a locked
            // limit as it is.
            float minimum = detail->Range()->Min();
            float maximum = detail->Range()->Max();
            GetDefaultRange(maximum, 0, detail->UnitCode(), minimum);
            SetRangeLimits(*detail, minimum, maximum);
        }
        // Must follow the general range, which it replaces with 0 to 200, again except for locked
        // limits.
        if (airTemperature)
        {
            SetRangeLimits(*detail, 0.0f, 200.0f);
            detail->SetUnitCode(4);
        }
    }
    // The signal's own names replace the catalogue names written above; an empty one lets the
    // catalogue name stand.
    if (!shortName.empty())
        detail->SetShortName(shortName);
    const std::u16string longName = parameter->LongName();
    if (!longName.empty())
        detail->SetLongName(longName);

    detail->SetConversionFlags(flags);
    detail->SetScaleFactor(scale);
    return 1;
}

int GetChannelParameterIds(std::uint16_t* outIds, const CFileStruct_DeviceRecord* device, int count)
{
    if (!outIds || count <= 0)
        return 0;
    // Filled before the device is checked, so the caller finds defined values even when the result
    // is 0. Entries beyond the seventh stay 0xFFFF.
    std::fill(outIds, outIds + count, kNoParameterId);
    if (!device)
        return 0;
    const int kinds = std::min(count, 7);
    // Stops at the first missing kind: for a device with kinds 2, 3 and 5 and a count of 4, the
    // result is 0 with the ids of 2 and 3 followed by two times 0xFFFF, although kind 5 exists.
    for (int i = 0; i < kinds; ++i)
        if (!device->FindParameterByKind(&outIds[i], kStandardKinds[i], nullptr))
        {
            outIds[i] = kNoParameterId;
            return 0;
        }
    return 1;
}
