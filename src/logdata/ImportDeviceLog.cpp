/*
 * Turns a recorded device byte stream into samples of the log by letting a serial port object read
 * the file in place of a live line. ImportOldDeviceLog finds where the records begin and seeks
 * there; ImportDeviceStreamLog then builds the port, adds a device and gives it the port through a
 * holder. Each pass of its loop reads a buffer from the device, stamps the samples with a running
 * time and appends them. The holder is taken back when the import ends, while the device stays in
 * the log.
 */
#include "logdata/ImportDeviceLog.h"

#include <algorithm>
#include <memory>
#include <new>

#include "app/UserInterface.h"
#include "device/PortHolder.h"
#include "device/SerialPort_Velmarist.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/ImportText.h"
#include "logdata/LogFileHolder.h"
#include "logdata/SampleCollector.h"
#include "platform/File.h"
#include "platform/SerialPortReplay.h"
#include "res/StringTable.h"

namespace
{

constexpr std::size_t kOldLogHeaderSize = 80;
constexpr std::size_t kOldLogMinimumSize = 64;
// The first room made for the samples is an estimate from the file length; beyond this it
// grows as samples come, so a huge file does not claim its whole estimate at once.
constexpr std::uint64_t kMaxInitialReserve = 4u * 1024 * 1024;

// Hands the replaying port the bytes of an open file from its current position.
class FileObjectReplaySource : public platform::ReplaySource
{
public:
    explicit FileObjectReplaySource(platform::File* file) : m_file(file) {}
    std::size_t ReadBytes(void* dest, std::size_t count) override
    {
        return m_file->Read(dest, count);
    }

private:
    platform::File* m_file;
};

// Takes the replay device's port holder away and frees it with its port, whatever way the
// import ends.
class PortHolderRelease
{
public:
    explicit PortHolderRelease(CFileStruct_DeviceRecord* device) : m_device(device) {}
    ~PortHolderRelease()
    {
        PortHolder* holder = m_device->ReleasePortHolder();
        DeletePortHolder(holder);
    }
    PortHolderRelease(const PortHolderRelease&) = delete;
    PortHolderRelease& operator=(const PortHolderRelease&) = delete;

private:
    CFileStruct_DeviceRecord* m_device;
};

float StepForFrameKind(int kind)
{
    switch (kind)
    {
    case kFrameKindMedium:
        return kReplayStepMediumMs;
    case kFrameKindLong:
        return kReplayStepLongMs;
    default:
        return kReplayStepShortMs;
    }
}

// Drops the fraction and holds at the largest 32-bit value, because converting a larger double to
// the integer type is undefined.
std::uint32_t TruncatedTime(double t)
{
    constexpr double kMax = 4294967295.0;
    return t >= kMax ? 0xFFFFFFFFu : static_cast<std::uint32_t>(t);
}

} // namespace

int ImportOldDeviceLog(CLogFileHolder* log, platform::File* file)
{
    if (!file || !file->IsOpen() || !file->SeekToBegin())
        return 0;
    std::uint8_t head[kOldLogHeaderSize] = {};
    std::size_t got = 0;
    // A read may return fewer bytes than asked, so it repeats until the header is full or the file
    // ends.
    while (got < sizeof head)
    {
        const std::size_t n = file->Read(head + got, sizeof head - got);
        if (n == 0)
            break;
        got += n;
    }
    if (got < kOldLogMinimumSize)
        return 0;
    const bool headerless = head[0] == 0x00 && head[1] == 0x01 && head[2] == 0x02;
    // The minimum keeps the seek inside a short file: one of 70 bytes that does not begin with 00
    // 01 02 is positioned at its end and replays nothing.
    const std::uint64_t start =
        headerless ? 0 : std::min<std::uint64_t>(kOldLogHeaderSize, file->Length());
    if (!file->Seek(start))
        return 0;
    return ImportDeviceStreamLog(file, log, kImportKindOldDeviceLog);
}

int ImportDeviceStreamLog(platform::File* file, CLogFileHolder* log, int importKind)
{
    if (!log || !log->Header() || !file || !file->IsOpen())
        return 0;
    CFileStruct_DeviceTemplateHeader* devices = log->Header()->DeviceTemplateHeader();
    CFileStruct_DataHeader* data = log->Header()->DataHeader();
    if (!devices || !data)
        return 0;
    if (importKind != kImportKindDeviceStream && importKind != kImportKindOldDeviceLog)
        return 0;
    const bool stream = importKind == kImportKindDeviceStream;

    // Declared before the port and the release guard, so that it outlives both; the port reads
    // through its address.
    FileObjectReplaySource source(file);
    std::unique_ptr<SerialPort_Velmarist> port(new (std::nothrow)
                                                   SerialPort_Velmarist(std::string_view("COM1")));
    if (!port)
        return 0;
    port->SetReplayFile(&source);
    port->SetSourceMode(stream ? SerialPort::kSourceRawFile : SerialPort::kSourceRecordFile);
    port->ResetReceiveBuffer();

    CFileStruct_DeviceRecord* device = log->CreateDeviceRecord(4);
    CFileStruct_DeviceRecord* added = device;
    if (!device || !devices->AddDevice(added))
    {
        delete device;
        return 0;
    }
    if (!devices->GetDevice(0))
        return 0;
    auto* holder = new (std::nothrow) PortHolder;
    if (!holder)
        return 0;
    // From here the holder owns the port. The guard below frees both on every later return, so it
    // is created as soon as the device has the holder.
    holder->port = port.release();
    holder->deviceType = 4;
    device->SetPortHolder(holder);
    const PortHolderRelease release(device);
    device->SetComPort(1);

    CDeviceSampleBuffer buffer;
    // Seven samples are reckoned for 17 stream bytes or for one 32-byte record: 1700 stream bytes
    // give 700, and so do 3200 record bytes.
    const std::uint64_t estimate = file->Length() * 7 / (stream ? 17 : 32);
    data->ClearSamples();
    data->SetSampleType(kTypeSingleValue);
    data->SetSampleSize(SingleValueRecord::kSize);
    if (!data->SetSamples(0, nullptr,
                          static_cast<std::uint32_t>(
                              std::clamp<std::uint64_t>(estimate, 10, kMaxInitialReserve))))
        return 0;

    // The time runs on in fixed steps per sample; summed in double, so that long logs neither
    // drift nor stall where a float could no longer take the step.
    double t = 0.0;
    std::uint8_t pass = 0;
    while (buffer.ReadDevice(device, 1))
    {
        // The 8-bit counter wraps from 255 to 0, which also divides by 20, so after pass 240 the
        // next progress comes 16 passes later.
        if (++pass % 20 == 0)
            ShowImportFileProgress(file);
        const double step = StepForFrameKind(buffer.FrameKind());
        const std::uint32_t held = buffer.HeldSampleCount();
        for (std::uint32_t i = 0; i < held; ++i)
        {
            std::uint8_t* slot = buffer.GetSample(i);
            if (!slot)
                break;
            SingleValueRecord r = SingleValueRecord::FromBytes(slot);
            // Only the stored time loses its fraction, t keeps it: short frames give 0, 2, 5, 7
            // from 0, 2.56, 5.12, 7.68.
            r.time = TruncatedTime(t);
            r.ToBytes(slot);
            t += step;
        }
        if (held > 0 && !data->AppendSamples(buffer.GetSample(0), held, 30 * held))
            return 0;
        buffer.ResetCounts();
    }
    return 1;
}
