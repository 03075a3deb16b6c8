// Feeds arbitrary bytes as the real-time streams of up to three devices through the frame
// finder, the decoder and the sample collector, as the recording thread reads them: the first
// bytes pick the device count, each device's type and the size of the pieces its port delivers;
// the rest is dealt out to the devices in turn. Every pass must leave each device's buffer within
// its slots, and the merged samples complete, in the order of their frames' times and of known parameters.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "device/PortHolder.h"
#include "device/SerialPort_Velmarist.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/LogFileHolder.h"
#include "logdata/SampleCollector.h"
#include "platform/SerialPortReplay.h"

namespace
{
platform::SystemTime FixedUtc()
{
    platform::SystemTime t;
    t.year = 2024;
    t.month = 3;
    t.day = 9;
    t.hour = 10;
    t.minute = 20;
    t.second = 35;
    return t;
}

constexpr int kLiveTypes[] = {1, 2, 3, 4, 11, 12, 13, 14, 15};
// Frames come in the order of their times; a frame's samples lie 1 ms apart behind its time, so
// a sample may be up to this much earlier than one of the frame before.
constexpr std::uint32_t kMaxFrameSpreadMs = CDeviceSampleBuffer::kChannelCount - 1;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const int devices = 1 + data[0] % 3;
    if (size < static_cast<std::size_t>(1 + 2 * devices))
        return 0;
    std::vector<std::vector<std::uint8_t>> streams(static_cast<std::size_t>(devices));
    const std::size_t head = static_cast<std::size_t>(1 + 2 * devices);
    for (std::size_t i = head; i < size; ++i)
        streams[(i - head) / 64 % static_cast<std::size_t>(devices)].push_back(data[i]);

    CLogFileHolder log;
    if (!log.CreateHeader())
        return 0;
    std::vector<std::unique_ptr<platform::MemoryReplaySource>> sources;
    std::vector<CFileStruct_DeviceRecord*> records;
    for (int d = 0; d < devices; ++d)
    {
        const std::uint8_t typeByte = data[1 + 2 * d];
        const std::uint8_t pieceByte = data[2 + 2 * d];
        const int type = kLiveTypes[typeByte % (sizeof kLiveTypes / sizeof kLiveTypes[0])];
        sources.push_back(std::make_unique<platform::MemoryReplaySource>(
            streams[static_cast<std::size_t>(d)], pieceByte == 0 ? 0 : pieceByte * 4u));
        auto* port = new SerialPort_Velmarist("COM1");
        port->ResetReceiveBuffer();
        port->SetSourceMode(SerialPort::kSourceRawFile);
        port->SetReplayFile(sources.back().get());
        CFileStruct_DeviceRecord* record = log.CreateDeviceRecord(type);
        if (!record)
        {
            delete port;
            return 0;
        }
        log.Header()->DeviceTemplateHeader()->AddDevice(record);
        record->SetPortHolder(new PortHolder{port, type});
        records.push_back(record);
    }
    WordArray known;
    for (CFileStruct_DeviceRecord* r : records)
        r->CollectParameterIds(&known);

    CSampleCollector collector;
    collector.SetUtcSource(&FixedUtc);
    if (collector.SetDeviceCount(static_cast<std::uint32_t>(devices)) == 0)
        return 0;
    // Enough passes to read every stream to its end in its pieces.
    const std::size_t passes = 2 + size / 4;
    for (std::size_t pass = 0; pass < passes; ++pass)
    {
        collector.BeginPass();
        std::uint32_t held = 0;
        for (CFileStruct_DeviceRecord* r : records)
            collector.CollectFromDevice(r, 1);
        for (int d = 0; d < devices; ++d)
        {
            const CDeviceSampleBuffer* b = collector.GetDeviceBuffer(static_cast<std::uint32_t>(d));
            if (!b || b->HeldSampleCount() > CDeviceSampleBuffer::kMaxSamples ||
                b->FrameCount() > CDeviceSampleBuffer::kMaxFrames)
                std::abort();
            held += b->HeldSampleCount();
        }
        collector.MergeDeviceSamples();
        if (collector.SampleCount() != held)
            std::abort();
        std::uint32_t latest = 0;
        for (std::uint32_t i = 0; i < collector.SampleCount(); ++i)
        {
            SingleValueRecord s;
            if (!collector.GetSampleRecord(i, &s) || s.size != SingleValueRecord::kSize ||
                !std::isfinite(s.value) || s.time + kMaxFrameSpreadMs < latest)
                std::abort();
            bool found = false;
            for (std::uint16_t id : known)
                found = found || id == s.parameterId;
            if (!found)
                std::abort();
            latest = std::max(latest, s.time);
        }
    }
    for (CFileStruct_DeviceRecord* r : records)
    {
        PortHolder* holder = r->ReleasePortHolder();
        DeletePortHolder(holder);
    }
    return 0;
}
