#pragma once
// The sample collector: turns what the devices sent since the last look into 12-byte samples
// with millisecond times since the recording start, merged over all devices into one list
// ordered by time. Each device has a buffer that reads its real-time frames through its port,
// decodes them and holds up to 1960 samples. A collector belongs to one thread at a time; it
// reads only the device records it is handed and knows nothing of the application.
#include <cstdint>
#include <memory>
#include <vector>

#include "device/RealtimeFrame.h"
#include "logdata/FileStructDataHeader.h"
#include "platform/SystemTime.h"

class CFileStruct_DeviceRecord;
struct PortHolder;

// The current UTC time as a calendar record.
platform::SystemTime CurrentSystemTimeUtc();

class CDeviceSampleBuffer : public CFileStruct_DataHeader
{
public:
    static constexpr int kMaxSamples = 1960;
    static constexpr int kMaxFrames = 280;
    static constexpr int kChannelCount = 7;

    CDeviceSampleBuffer();
    ~CDeviceSampleBuffer() override;

    // Reads the record's port and, with decode set, turns the frames into samples; 1, or 0 when
    // nothing could be read or decoding failed. Keeps the record's configuration byte and
    // user-input-2 decimals up to date.
    int ReadDevice(CFileStruct_DeviceRecord* record, int decode);
    // Reads up to 280 frames of a live device type through the holder's port; 0 when the type
    // is not live, the port is missing or its read failed.
    int ReadFrames(std::int32_t deviceType, PortHolder* holder);
    // The frames of the last read as samples (time 0, the channels' parameter ids); 1, 0 for a
    // buffer that does not hold 12-byte samples or a device type that is not live.
    int DecodeFrames(const CFileStruct_DeviceRecord* record);
    // One frame's eight decoded values as channels-per-frame samples behind the held ones. 1.
    int AppendFrameValues(const float* values);
    // The channels' parameter ids from the device's signals (all 0 with the skip flag). 1.
    int LoadParameterIds(const CFileStruct_DeviceRecord* record);
    // Bytes read, bytes left, frame length, frame count, channels per frame and held samples 0.
    void ResetCounts();

    // Held samples of the last decode (slots 0 .. count-1 of the sample array). The array
    // itself always has 1960 slots.
    std::uint32_t HeldSampleCount() const { return m_heldSamples; }
    // Slot i of the sample array; a zeroed record past the array.
    SingleValueRecord HeldSample(std::uint32_t index) const;

    std::int32_t SkipFlag() const { return m_skip; }
    void SetSkipFlag(std::int32_t skip) { m_skip = skip; }
    std::int32_t BytesRead() const { return m_bytesRead; }
    std::int32_t FrameCount() const { return m_frameCount; }
    const RealtimeFrame* Frames() const { return m_frames.get(); }
    std::int32_t FrameKind() const { return m_frameKind; }
    float RpmFactor() const { return m_rpmFactor; }
    std::int32_t DeviceType() const { return m_deviceType; }
    const std::uint16_t* ChannelParameterIds() const { return m_channelIds; }
    std::int32_t ChannelsPerFrame() const { return m_channelsPerFrame; }
    std::int32_t LastConfigByte() const { return m_lastConfigByte; }
    std::int32_t FrameLength() const { return m_frameLength; }
    std::int32_t BytesLeft() const { return m_bytesLeft; }
    std::int32_t EmptyReads() const { return m_emptyReads; }

private:
    std::int32_t m_skip = 0;
    std::int32_t m_bytesRead = 0;
    std::int32_t m_frameCount = 0;
    std::unique_ptr<RealtimeFrame[]> m_frames;
    std::int32_t m_frameKind = 0;
    float m_rpmFactor = 1.0f;
    std::int32_t m_deviceType = 0;
    std::int32_t m_channelCount = kChannelCount;
    std::uint16_t m_channelIds[kChannelCount] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                                 0xFFFF, 0xFFFF, 0xFFFF};
    std::int32_t m_channelsPerFrame = 0;
    std::int32_t m_lastConfigByte = -1;
    std::int32_t m_frameLength = 0;
    std::int32_t m_bytesLeft = 0;
    std::int32_t m_input2DecimalsNegative = 0;
    std::int32_t m_input2DecimalsPositive = 0;
    std::int32_t m_negativeValid = 0;
    std::int32_t m_positiveValid = 0;
    std::int32_t m_emptyReads = 0;
    std::uint32_t m_heldSamples = 0;
};

void DeleteDeviceSampleBuffer(CDeviceSampleBuffer* buffer);

class CSampleCollector : public CFileStruct_DataHeader
{
public:
    static constexpr std::uint32_t kMaxDevices = 256;
    using UtcSource = platform::SystemTime (*)();

    CSampleCollector();
    ~CSampleCollector() override;
    CSampleCollector(const CSampleCollector&) = delete;
    CSampleCollector& operator=(const CSampleCollector&) = delete;

    // Makes count device buffers (the same count keeps them and their contents); the count, 0
    // for more than 256, for 0 or when memory failed (then no buffers are left).
    std::uint32_t SetDeviceCount(std::uint32_t count);
    // Device position 0, per-device counts 0, device buffers emptied. 1.
    int BeginPass();
    void ResetDeviceBuffers();
    // Reads the next device of the pass into its buffer; 1 when it was read, 0 when skipped
    // (no record, no port holder, port lost, or every device of the pass collected).
    int CollectFromDevice(CFileStruct_DeviceRecord* record, int decode);
    // The collector's samples become the device buffers' samples ordered by time. Returns the
    // collector.
    CSampleCollector* MergeDeviceSamples();
    std::uint32_t GetTotalSampleCount() const;

    std::uint32_t PassStartTick() const { return m_passStartTick; }
    void SetPassStartTick(std::uint32_t tick) { m_passStartTick = tick; }
    std::uint32_t LastTick() const { return m_lastTick; }
    void SetLastTick(std::uint32_t tick) { m_lastTick = tick; }
    std::uint32_t Elapsed() const { return m_elapsed; }
    std::int32_t DevicePosition() const { return m_devicePosition; }
    std::uint32_t DeviceCount() const { return m_deviceCount; }
    std::int32_t SkipFlag() const { return m_skip; }
    void SetSkipFlag(std::int32_t skip) { m_skip = skip; }

    // Per-device figures of this pass; 0 for an index out of range.
    std::uint32_t DeviceBytesRead(std::uint32_t index) const;
    std::uint32_t DeviceFrameCount(std::uint32_t index) const;
    std::uint32_t DeviceChannelsPerFrame(std::uint32_t index) const;
    std::uint32_t DeviceSampleCount(std::uint32_t index) const;
    std::uint32_t MaxDeviceSampleCount() const;
    CDeviceSampleBuffer* GetDeviceBuffer(std::uint32_t index) const;

    // Where the current UTC time comes from (tests); null restores the system clock.
    void SetUtcSource(UtcSource source) { m_utcSource = source; }

private:
    void FreeDevices();

    std::uint32_t m_passStartTick = 0;
    std::uint32_t m_lastTick = 0;
    std::uint32_t m_elapsed = 0;
    // Where the last pass's times ended, for the recording that began at m_floorStart: a pass
    // that comes sooner after the last than the last one's elapsed time starts there instead,
    // so that times never run backwards in the log.
    std::int64_t m_timeFloor = 0;
    PackedDateTime m_floorStart{};
    std::int32_t m_devicePosition = 0;
    std::uint32_t m_deviceCount = 0;
    std::int32_t m_skip = 0;
    std::vector<std::uint32_t> m_bytesRead;
    std::vector<std::uint32_t> m_frameCounts;
    std::vector<std::uint32_t> m_channelsPerFrame;
    std::vector<std::uint32_t> m_sampleCounts;
    std::vector<CDeviceSampleBuffer*> m_buffers;
    UtcSource m_utcSource = nullptr;
};

// The collector of the recording thread and the one of the connection dialog's polling.
extern CSampleCollector theSampleCollector;
extern CSampleCollector theConnectPollCollector;

// The largest per-device sample count of theSampleCollector's pass; 0 without devices.
std::uint32_t GetCollectorMaxDeviceSamples();
// theSampleCollector's pass start tick and last tick become now. 1.
int ResetCollectorClock();
