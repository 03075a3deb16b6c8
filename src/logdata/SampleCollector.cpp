/*
 * Polls live devices in passes and joins their samples into one timed list. The collector owns one
 * buffer per device; a pass runs BeginPass, then CollectFromDevice once per record in device
 * order, then MergeDeviceSamples. A buffer reads frames from the port, decodes them into fixed
 * slots without a time and counts its frames, bytes and held samples. Times are given in the
 * merge, from the pass ticks, the UTC clock and the recording time, so the ticks have to be set
 * before it runs.
 */
#include "logdata/SampleCollector.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <new>

#include "common/TimeHelpers.h"
#include "device/PortHolder.h"
#include "device/SerialPort_Velmarist.h"
#include "logdata/Catalogue.h"
#include "logdata/FileStructDevice.h"
#include "logdata/LogFileHolder.h"
#include "platform/Clock.h"

CSampleCollector theSampleCollector;
CSampleCollector theConnectPollCollector;

namespace
{

// Which decoded value each channel takes: AFR, RPM, MAP, EGT, TPS, user inputs 1 and 2.
constexpr int kChannelValue[CDeviceSampleBuffer::kChannelCount] = {
    kValueAfr, kValueRpm, kValueMap, kValueEgt, kValueTps, kValueInput1, kValueInput2};

// One frame per 1/70 s when the pass has no measured duration.
constexpr double kFrameMs = 14.285714;

// Marks a slot as free by storing kNoParameterId. DecodeFrames stops clearing at the first slot
// with this mark, so free slots have to carry it.
void PresetSample(std::uint8_t* slot)
{
    SingleValueRecord r;
    r.parameterId = kNoParameterId;
    r.ToBytes(slot);
}

} // namespace

platform::SystemTime CurrentSystemTimeUtc()
{
    return platform::UtcTime();
}

// --- Device buffer ---------------------------------------------------------------------------

CDeviceSampleBuffer::CDeviceSampleBuffer()
{
    SetSampleType(kTypeSingleValue);
    SetSampleSize(SingleValueRecord::kSize);
    // The array is made once; its slots are written in place and its held part counted apart.
    std::vector<std::uint8_t> preset(static_cast<std::size_t>(kMaxSamples) *
                                     SingleValueRecord::kSize);
    for (int i = 0; i < kMaxSamples; ++i)
        PresetSample(preset.data() + static_cast<std::size_t>(i) * SingleValueRecord::kSize);
    SetSamples(kMaxSamples, preset.data(), 0);
    // With nothrow a lack of memory leaves m_frames null instead of throwing. SetDeviceCount tests
    // Frames() for this, and the reading methods return 0.
    m_frames.reset(new (std::nothrow) RealtimeFrame[kMaxFrames]);
}

CDeviceSampleBuffer::~CDeviceSampleBuffer() = default;

void DeleteDeviceSampleBuffer(CDeviceSampleBuffer* buffer)
{
    delete buffer;
}

// The limit is the array, not the held count: an index from HeldSampleCount() up to 1959 still
// returns what its slot contains. The record is a copy, so changing it does not reach the slot.
SingleValueRecord CDeviceSampleBuffer::HeldSample(std::uint32_t index) const
{
    const std::uint8_t* slot = GetSample(index);
    return slot ? SingleValueRecord::FromBytes(slot) : SingleValueRecord{};
}

// Clears the figures of a pass but leaves the slots, the frame kind and m_emptyReads. The last
// must survive, since ReadDevice counts it over several passes.
void CDeviceSampleBuffer::ResetCounts()
{
    m_bytesRead = 0;
    m_bytesLeft = 0;
    m_frameLength = 0;
    m_frameCount = 0;
    m_channelsPerFrame = 0;
    m_heldSamples = 0;
}

int CDeviceSampleBuffer::ReadFrames(std::int32_t deviceType, PortHolder* holder)
{
    // Zeroed before the checks, so that a refused or failed read leaves 0 bytes and 0 frames and
    // not the figures of the read before.
    m_bytesRead = 0;
    m_bytesLeft = 0;
    m_frameLength = 0;
    m_frameCount = 0;
    if (!m_frames || !IsLiveDeviceType(deviceType) || !holder || !holder->port)
        return 0;
    SerialPort_Velmarist& port = *holder->port;
    int count = 0;
    // The kind of the last read goes in; the member is replaced only after the read succeeded.
    int kind = m_frameKind;
    if (!port.ReadFrames(kMaxFrames, count, kind, m_frames.get()))
        return 0;
    // Clamped to the array size, because the loops below index m_frames with this count.
    m_frameCount = std::clamp(count, 0, kMaxFrames);
    m_frameKind = kind;
    // Both start at the bytes consumed by the port. AppendFrameValues then takes one frame length
    // off m_bytesLeft for each frame it stores.
    m_bytesRead = m_bytesLeft = port.BytesConsumed();
    m_frameLength = kind == kFrameKindMedium ? 14 : kind == kFrameKindLong ? 17 : 13;
    m_lastConfigByte = -1;
    m_input2DecimalsNegative = m_input2DecimalsPositive = 0;
    m_negativeValid = m_positiveValid = 0;
    // The seventh channel, user input 2, exists only in long frames. An unknown kind gives 0
    // channels, which makes AppendFrameValues store nothing.
    m_channelsPerFrame = kind == kFrameKindLong                                  ? 7
                         : (kind == kFrameKindShort || kind == kFrameKindMedium) ? 6
                                                                                 : 0;
    if ((kind == kFrameKindMedium || kind == kFrameKindLong) && m_frameCount > 0)
    {
        // The last frame stands for the whole read; the configuration bits and decimals of earlier
        // frames are not looked at.
        const RealtimeFrame& last = m_frames[static_cast<std::size_t>(m_frameCount - 1)];
        m_lastConfigByte = last.bytes[FrameOffset::kConfigBits];
        if (kind == kFrameKindLong)
        {
            const std::uint8_t* input2 = last.bytes + FrameOffset::kInput2Low;
            const int decimals = GetInput2Decimals(input2);
            // Decimals are kept apart for negative and other values, so one read validates one of
            // the two and leaves the other as it is in the record.
            if (DecodeInput2Value(input2) < 0.0f)
            {
                m_input2DecimalsNegative = decimals;
                m_negativeValid = 1;
            }
            else
            {
                m_input2DecimalsPositive = decimals;
                m_positiveValid = 1;
            }
        }
    }
    return 1;
}

int CDeviceSampleBuffer::ReadDevice(CFileStruct_DeviceRecord* record, int decode)
{
    if (!m_frames || !record || !record->GetPortHolder())
        return 0;
    m_deviceType = record->TypeCode();
    if (!ReadFrames(m_deviceType, record->GetPortHolder()))
        return 0;
    // Counts successful reads in a row that brought no bytes. A read with bytes sets it back to 0
    // even without a frame in it, and a failed read has already returned above.
    m_emptyReads = m_bytesRead != 0 ? 0 : m_emptyReads + 1;
    // An empty read leaves m_lastConfigByte at -1. Passing that on at once would lose the record's
    // byte at each short gap, so the record keeps it for 20 empty reads and gets -1 at the 21st.
    if (m_frameCount > 0 || m_emptyReads > 20)
        record->SetConfigByte(m_lastConfigByte);
    // The change flag describes this read only: equal decimals set it back to 0.
    auto keep = [record](std::int8_t& stored, std::int32_t decimals)
    {
        const auto value = static_cast<std::int8_t>(decimals);
        record->Input2DecimalsChanged = stored != value ? 1 : 0;
        stored = value;
    };
    if (m_negativeValid)
        keep(record->Input2DecimalsNegative, m_input2DecimalsNegative);
    else if (m_positiveValid)
        keep(record->Input2DecimalsPositive, m_input2DecimalsPositive);
    if (decode)
        return DecodeFrames(record);
    return 1;
}

int CDeviceSampleBuffer::DecodeFrames(const CFileStruct_DeviceRecord* record)
{
    // Without new frames the slots and the held count stay as they are. BeginPass must therefore
    // have zeroed the held count, or an idle device would have its old samples merged again.
    if (m_frameCount <= 0)
        return 1;
    if (!IsLiveDeviceType(m_deviceType) || SampleType() != kTypeSingleValue ||
        SampleSize() != SingleValueRecord::kSize || !m_frames)
        return 0;
    // Used slots lie together from slot 0, so clearing can end at the first free one: after 10
    // frames of 6 channels it clears 60 slots and stops at the 61st.
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(kMaxSamples); ++i)
    {
        std::uint8_t* slot = GetSample(i);
        if (!slot || SingleValueRecord::FromBytes(slot).parameterId == kNoParameterId)
            break;
        PresetSample(slot);
    }
    // The slots were just cleared: what they held is gone, so nothing counts as held.
    m_heldSamples = 0;
    // Has to come before the frame loop, since AppendFrameValues copies these ids into the
    // samples. Loading them at each decode lets a changed signal setup take effect with the next
    // frames.
    LoadParameterIds(record);
    for (int f = 0; f < m_frameCount; ++f)
    {
        float values[kDecodedValueCount] = {};
        DecodeRealtimeFrame(m_frames[static_cast<std::size_t>(f)], m_rpmFactor, values);
        AppendFrameValues(values);
    }
    return 1;
}

int CDeviceSampleBuffer::AppendFrameValues(const float* values)
{
    const int c = std::clamp(m_channelsPerFrame, 0, kChannelCount);
    if (!values || c == 0)
        return 1;
    // A full array starts again at slot 0, and the frames stored before leave the counts so that
    // these match the slots. One read fits without this: 280 frames of 7 channels make exactly
    // 1960 samples. With 1960 held and 7 channels, 280 frames are taken off m_frameCount.
    if (m_heldSamples + static_cast<std::uint32_t>(c) > static_cast<std::uint32_t>(kMaxSamples))
    {
        m_frameCount -= static_cast<std::int32_t>(m_heldSamples / static_cast<std::uint32_t>(c));
        m_bytesRead = m_bytesLeft;
        m_heldSamples = 0;
    }
    for (int ch = 0; ch < c; ++ch)
    {
        SingleValueRecord r;
        r.parameterId = m_channelIds[ch];
        r.value = values[kChannelValue[ch]];
        if (std::uint8_t* slot = GetSample(m_heldSamples + static_cast<std::uint32_t>(ch)))
            r.ToBytes(slot);
    }
    m_bytesLeft -= m_frameLength;
    m_heldSamples += static_cast<std::uint32_t>(c);
    return 1;
}

int CDeviceSampleBuffer::LoadParameterIds(const CFileStruct_DeviceRecord* record)
{
    // With the skip flag the record is not touched and the samples carry id 0.
    if (m_skip)
        std::fill(std::begin(m_channelIds), std::end(m_channelIds), 0);
    else
        GetChannelParameterIds(m_channelIds, record, kChannelCount);
    return 1;
}

// --- Collector -------------------------------------------------------------------------------

CSampleCollector::CSampleCollector()
{
    SetSampleType(kTypeSingleValue);
    SetSampleSize(SingleValueRecord::kSize);
}

CSampleCollector::~CSampleCollector()
{
    // The vector holds plain owning pointers, so the buffers must be deleted here; a count of 0
    // does that.
    SetDeviceCount(0);
}

// The per-device figures go together with the buffers, so that the getters, which check against
// the vector sizes, return 0 or null afterwards and no stale values.
void CSampleCollector::FreeDevices()
{
    for (CDeviceSampleBuffer* b : m_buffers)
        DeleteDeviceSampleBuffer(b);
    m_buffers.clear();
    m_bytesRead.clear();
    m_frameCounts.clear();
    m_channelsPerFrame.clear();
    m_sampleCounts.clear();
    m_deviceCount = 0;
    m_devicePosition = 0;
}

std::uint32_t CSampleCollector::SetDeviceCount(std::uint32_t count)
{
    if (count == m_deviceCount)
        return count;
    // Refused before FreeDevices, so a count above 256 leaves the present buffers and their count
    // in place.
    if (count > kMaxDevices)
        return 0;
    FreeDevices();
    if (count == 0)
        return 0;
    try
    {
        m_bytesRead.assign(count, 0);
        m_frameCounts.assign(count, 0);
        m_channelsPerFrame.assign(count, 0);
        m_sampleCounts.assign(count, 0);
        // With the room reserved, push_back cannot throw between new and the storing of the
        // pointer, which would leak the buffer.
        m_buffers.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            auto* b = new CDeviceSampleBuffer;
            m_buffers.push_back(b);
            // A buffer can be constructed and still lack its frame array or have too few slots.
            // One such buffer gives up the whole set.
            if (!b->Frames() ||
                b->Capacity() != static_cast<std::uint32_t>(CDeviceSampleBuffer::kMaxSamples))
            {
                FreeDevices();
                return 0;
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        FreeDevices();
        return 0;
    }
    m_deviceCount = count;
    return count;
}

// Must run before the first CollectFromDevice of a pass: after a full pass the position stands
// behind the last device, and further calls would return 0.
int CSampleCollector::BeginPass()
{
    m_devicePosition = 0;
    std::fill(m_bytesRead.begin(), m_bytesRead.end(), 0);
    std::fill(m_frameCounts.begin(), m_frameCounts.end(), 0);
    std::fill(m_channelsPerFrame.begin(), m_channelsPerFrame.end(), 0);
    std::fill(m_sampleCounts.begin(), m_sampleCounts.end(), 0);
    ResetDeviceBuffers();
    return 1;
}

void CSampleCollector::ResetDeviceBuffers()
{
    for (CDeviceSampleBuffer* b : m_buffers)
        if (b)
            b->ResetCounts();
}

int CSampleCollector::CollectFromDevice(CFileStruct_DeviceRecord* record, int decode)
{
    // A null record leaves the position alone, while the skipped devices below move it on, so that
    // the next record still meets its own buffer.
    if (!record || m_devicePosition < 0 ||
        static_cast<std::uint32_t>(m_devicePosition) >= m_deviceCount)
        return 0;
    const auto pos = static_cast<std::size_t>(m_devicePosition);
    if (!record->GetPortHolder())
    {
        record->SetPortStatus(-1);
        ++m_devicePosition;
        return 0;
    }
    // Status -1 means a lost port. This method does not read such a device again by itself; the
    // status has to be changed elsewhere first.
    if (record->PortStatus() == -1)
    {
        ++m_devicePosition;
        return 0;
    }
    CDeviceSampleBuffer* b = m_buffers[pos];
    b->SetSkipFlag(m_skip);
    // A failed port read goes on from here too: ReadFrames has zeroed bytes and frames, so the
    // record gets status 0, not -1, and is tried again in the next pass.
    b->ReadDevice(record, decode);
    m_bytesRead[pos] = static_cast<std::uint32_t>(std::max(b->BytesRead(), 0));
    m_sampleCounts[pos] = b->HeldSampleCount();
    m_frameCounts[pos] = static_cast<std::uint32_t>(std::max(b->FrameCount(), 0));
    m_channelsPerFrame[pos] = static_cast<std::uint32_t>(std::max(b->ChannelsPerFrame(), 0));
    record->SetPortStatus(b->BytesRead());
    ++m_devicePosition;
    return 1;
}

std::uint32_t CSampleCollector::GetTotalSampleCount() const
{
    // Summed in 64 bits and capped, so that a large total cannot wrap round to a small one.
    std::uint64_t sum = 0;
    for (std::uint32_t n : m_sampleCounts)
        sum += n;
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max()));
}

CSampleCollector* CSampleCollector::MergeDeviceSamples()
{
    SetSampleType(kTypeSingleValue);
    SetSampleSize(SingleValueRecord::kSize);
    // Room for every held sample; the merged list is appended in place. The array of the last
    // pass is reused while it is large enough, so that a pass allocates nothing.
    std::uint64_t total = 0;
    for (const CDeviceSampleBuffer* b : m_buffers)
        if (b)
            total += b->HeldSampleCount();
    if (!EmptySamplesKeepingRoom(static_cast<std::uint32_t>(total)))
        ClearSamples();
    // The old list was emptied above, so a pass without samples or with the skip flag gives an
    // empty list and not the previous one.
    if (m_deviceCount == 0 || m_skip || total == 0)
        return this;

    std::uint32_t maxFrames = 0;
    for (const CDeviceSampleBuffer* b : m_buffers)
        if (b)
            maxFrames =
                std::max(maxFrames, static_cast<std::uint32_t>(std::max(b->FrameCount(), 0)));
    // A last tick below the start tick, as after a wrap of the counter, counts as no duration. The
    // frame count then serves instead: 10 frames are taken as 142 ms.
    m_elapsed = m_lastTick >= m_passStartTick ? m_lastTick - m_passStartTick : 0;
    if (m_elapsed == 0)
        m_elapsed = static_cast<std::uint32_t>(static_cast<double>(maxFrames) * kFrameMs);

    const platform::SystemTime now = m_utcSource ? m_utcSource() : CurrentSystemTimeUtc();
    // The first merge dates a recording that has no time yet; later passes measure from this
    // stamp.
    if (IsDateTimeEmpty(RecordingTime()))
    {
        PackedDateTime stamp;
        PackDateTime(&now, &stamp);
        SetRecordingTime(stamp);
    }
    platform::SystemTime start;
    const PackedDateTime stamp = RecordingTime();
    UnpackDateTime(&stamp, &start);
    std::int64_t base = SystemTimeDifferenceMs(now, start);
    // The floor belongs to one recording. Kept across a new start time, it would make the new log
    // begin where the old one ended.
    if (!(m_floorStart == stamp))
    {
        m_floorStart = stamp;
        m_timeFloor = 0;
    }
    // If a pass at 1000 ms lasted 100 ms, the floor is 1100, and a next pass at 1060 starts at
    // 1100. A negative base, with the clock before the recording start, is left alone and leads to
    // time 0 in the samples.
    if (base >= 0 && base < m_timeFloor)
        base = m_timeFloor;
    // Times are written only when the whole pass fits into 32 bits of milliseconds.
    const bool timed = base >= 0 && static_cast<std::uint64_t>(base) + m_elapsed +
                                            CDeviceSampleBuffer::kChannelCount <=
                                        std::numeric_limits<std::uint32_t>::max();

    // The merge's cursor in one device buffer: samples still to copy, the next frame, and the
    // milliseconds from frame to frame.
    struct Source
    {
        const CDeviceSampleBuffer* buffer;
        std::uint32_t left;
        std::uint32_t frame;
        std::uint32_t channels;
        float step;
    };
    std::vector<Source> sources;
    for (const CDeviceSampleBuffer* b : m_buffers)
    {
        if (!b || b->ChannelsPerFrame() <= 0 || b->SampleType() != kTypeSingleValue ||
            b->SampleSize() != SingleValueRecord::kSize || b->HeldSampleCount() == 0)
            continue;
        // At least 1, because the step below divides by it.
        const std::uint32_t frames = static_cast<std::uint32_t>(std::max(b->FrameCount(), 1));
        sources.push_back({b, b->HeldSampleCount(), 0,
                           static_cast<std::uint32_t>(b->ChannelsPerFrame()),
                           static_cast<float>(m_elapsed) / static_cast<float>(frames)});
    }

    // The base already respects the old floor here, so within one recording the floor cannot move
    // back.
    if (base >= 0)
        m_timeFloor = base + m_elapsed;
    std::uint8_t bytes[CDeviceSampleBuffer::kChannelCount * SingleValueRecord::kSize];
    for (;;)
    {
        // Each round finds the device whose next frame is earliest and copies that whole frame. On
        // equal times the strict comparison lets the earlier device in the list win.
        Source* best = nullptr;
        std::uint32_t bestTime = 0;
        for (Source& s : sources)
        {
            if (s.left == 0)
                continue;
            const float r = s.step;
            // Places a frame in the middle of its interval, less half a millisecond. With 100 ms
            // and 4 frames the step is 25, and the frames fall at 12, 37, 62 and 87 ms.
            const float t = static_cast<float>(s.frame + 1) * r - r * 0.5f - 0.5f;
            // The limits come before the cast, as converting a float outside the integer's range
            // is undefined. A step below 1 ms makes the first frame's time negative.
            const std::uint32_t at = t <= 0.0f ? 0
                                     : t >= 4294967295.0f
                                         ? std::numeric_limits<std::uint32_t>::max()
                                         : static_cast<std::uint32_t>(t);
            if (!best || at < bestTime)
            {
                best = &s;
                bestTime = at;
            }
        }
        if (!best)
            break;
        const std::uint32_t n = std::min(best->left, best->channels);
        if (n == 0)
            break;
        // Slots hold frame after frame, so with 6 channels the frame with index 3 begins at slot
        // 18.
        const std::uint32_t first = best->frame * best->channels;
        for (std::uint32_t i = 0; i < n; ++i)
        {
            SingleValueRecord r = best->buffer->HeldSample(first + i);
            r.size = SingleValueRecord::kSize;
            // Channels of a frame are set 1 ms apart: six channels of a frame at 37 ms get 37 to
            // 42 past the base. The channel count in the 32-bit check above leaves room for this.
            r.time = timed ? static_cast<std::uint32_t>(base) + bestTime + i : 0;
            r.ToBytes(bytes + static_cast<std::size_t>(i) * SingleValueRecord::kSize);
        }
        AppendSamples(bytes, n, 0);
        best->left -= n;
        ++best->frame;
    }
    return this;
}

std::uint32_t CSampleCollector::DeviceBytesRead(std::uint32_t index) const
{
    return index < m_bytesRead.size() ? m_bytesRead[index] : 0;
}

std::uint32_t CSampleCollector::DeviceFrameCount(std::uint32_t index) const
{
    return index < m_frameCounts.size() ? m_frameCounts[index] : 0;
}

std::uint32_t CSampleCollector::DeviceChannelsPerFrame(std::uint32_t index) const
{
    return index < m_channelsPerFrame.size() ? m_channelsPerFrame[index] : 0;
}

std::uint32_t CSampleCollector::DeviceSampleCount(std::uint32_t index) const
{
    return index < m_sampleCounts.size() ? m_sampleCounts[index] : 0;
}

std::uint32_t CSampleCollector::MaxDeviceSampleCount() const
{
    std::uint32_t m = 0;
    for (std::uint32_t n : m_sampleCounts)
        m = std::max(m, n);
    return m;
}

// The collector keeps ownership. SetDeviceCount with a different valid count deletes the buffer,
// so the pointer must not be kept beyond that.
CDeviceSampleBuffer* CSampleCollector::GetDeviceBuffer(std::uint32_t index) const
{
    return index < m_buffers.size() ? m_buffers[index] : nullptr;
}

std::uint32_t GetCollectorMaxDeviceSamples()
{
    return theSampleCollector.MaxDeviceSampleCount();
}

int ResetCollectorClock()
{
    // One reading serves both ticks. The duration is then 0, and a merge before the next
    // SetLastTick goes by the frame count.
    const std::uint32_t now = platform::TickCount();
    theSampleCollector.SetPassStartTick(now);
    theSampleCollector.SetLastTick(now);
    return 1;
}
