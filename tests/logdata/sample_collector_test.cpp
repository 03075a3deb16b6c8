/*
 * Checks how the collector turns replayed serial frames into one time-stamped list of samples. A
 * test builds a Rig, which holds a log, a collector and fixed clocks, then adds ReplayDevice
 * records whose ports read prepared bytes. The calls follow one order: SetDeviceCount makes a slot
 * per device, BeginPass goes back to the first slot, CollectFromDevice fills the next one, and
 * MergeDeviceSamples spreads the frames over the duration of the pass. The ticks are set by hand
 * before the merge, so the expected times are exact numbers instead of measured ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "device/PortHolder.h"
#include "device/SerialPort_Velmarist.h"
#include "logdata/Catalogue.h"
#include "logdata/LogFileHolder.h"
#include "logdata/SampleCollector.h"
#include "platform/SerialPortReplay.h"
#include "sim/DeviceSimulator.h"

namespace
{

// The recording start of the tests and "now", 5 s later (UTC).
platform::SystemTime StartTime()
{
    platform::SystemTime t;
    t.year = 2024;
    t.month = 3;
    t.day = 9;
    t.hour = 10;
    t.minute = 20;
    t.second = 30;
    t.milliseconds = 250;
    return t;
}

platform::SystemTime FiveSecondsLater()
{
    platform::SystemTime t = StartTime();
    t.second = 35;
    return t;
}

// March 9 to May 8 is 22 + 30 + 8 = 60 days, or 5,184,000,000 ms. That is more than the
// 4,294,967,295 an unsigned 32-bit time can hold.
platform::SystemTime SixtyDaysLater()
{
    platform::SystemTime t = StartTime();
    t.month = 5;
    t.day = 8;
    return t;
}

// Raw readings as a frame carries them, before decoding scales them: 133 tenths become 13.3, 255
// on the first input becomes 5.0, and 1337 with one decimal becomes 133.7. Whoever changes a
// reading here has to change its entry in kExpected too.
sim::Measurements Values()
{
    sim::Measurements m;
    m.afrTenths = 133;
    m.egt = 812;
    m.rpmPeriod = 2604;
    m.mapTenths = 125;
    m.tps = 17;
    m.input1 = 255;
    m.configBits = 0x02;
    m.input2 = 1337;
    m.input2Format = 0x02;
    return m;
}

// The channel values the frames above decode to, in channel order.
const float kExpected[7] = {13.3f, 884.794922f, 12.5f, 812.0f, 17.0f, 5.0f, 133.7f};

// A device record whose port replays `frames` frames of the given length (one more frame
// follows so that the last one can be told apart).
struct ReplayDevice
{
    // The port gets only a raw pointer to this source, so it has to live as long as the port is
    // read.
    std::unique_ptr<platform::MemoryReplaySource> source;
    CFileStruct_DeviceRecord* record = nullptr; // owned by the log

    // Type 4 goes with 17-byte frames of 7 channels, type 2 with 14-byte frames of 6. With the
    // default piece size of 0, one CollectFromDevice yields all `frames` frames in these tests; a
    // larger size limits what a single read delivers.
    ReplayDevice(CLogFileHolder& log, int type, int frames, int frameLength,
                 const sim::Measurements& values = Values(), std::size_t pieceSize = 0)
    {
        std::vector<std::uint8_t> bytes;
        for (int i = 0; i <= frames; ++i)
        {
            const std::vector<std::uint8_t> f = sim::EncodeFrame(values, frameLength);
            bytes.insert(bytes.end(), f.begin(), f.end());
        }
        source = std::make_unique<platform::MemoryReplaySource>(bytes, pieceSize);
        auto* port = new SerialPort_Velmarist("COM1");
        port->ResetReceiveBuffer();
        port->SetSourceMode(SerialPort::kSourceRawFile);
        port->SetReplayFile(source.get());
        record = log.CreateDeviceRecord(type);
        log.Header()->DeviceTemplateHeader()->AddDevice(record);
        record->SetPortHolder(new PortHolder{port, type});
    }
};

// The two fixed clocks put a pass 5 s after the recording start, which is where the 5000 in the
// expected times comes from.
struct Rig
{
    // Declared before the collector, so the log and its records are destroyed after it.
    CLogFileHolder log;
    CSampleCollector collector;

    Rig()
    {
        // Devices are added below the header, so it has to exist before a ReplayDevice is built.
        log.CreateHeader();
        collector.SetUtcSource(&FiveSecondsLater);
        PackedDateTime stamp;
        const platform::SystemTime start = StartTime();
        PackDateTime(&start, &stamp);
        collector.SetRecordingTime(stamp);
    }

    // Copies the merged samples out by index, in merged order; no samples give an empty vector.
    std::vector<SingleValueRecord> Merged()
    {
        std::vector<SingleValueRecord> out;
        for (std::uint32_t i = 0; i < collector.SampleCount(); ++i)
        {
            SingleValueRecord r;
            collector.GetSampleRecord(i, &r);
            out.push_back(r);
        }
        return out;
    }
};

} // namespace

TEST(SampleCollector, FramesAreSpreadOverThePassAtTheMiddleOfTheirShare)
{
    Rig rig;
    // Six frames (and the one that closes them) delivered 68 bytes per read.
    ReplayDevice dev(rig.log, 4, 6, 17, Values(), 68);
    ASSERT_EQ(rig.collector.SetDeviceCount(1), 1u);
    rig.collector.BeginPass();
    // The 68 bytes hold four 17-byte frames, but nothing follows the fourth yet, so it has to
    // wait. That leaves 3 frames x 7 channels = 21 samples.
    ASSERT_EQ(rig.collector.CollectFromDevice(dev.record, 1), 1);
    EXPECT_EQ(rig.collector.DeviceFrameCount(0), 3u);
    EXPECT_EQ(rig.collector.DeviceChannelsPerFrame(0), 7u);
    EXPECT_EQ(rig.collector.DeviceSampleCount(0), 21u);
    EXPECT_EQ(rig.collector.DeviceBytesRead(0), 68u);
    EXPECT_EQ(dev.record->PortStatus(), 68);
    EXPECT_EQ(dev.record->ConfigByte(), 2);
    EXPECT_EQ(dev.record->Input2DecimalsPositive, 1);
    EXPECT_EQ(dev.record->Input2DecimalsChanged, 1);
    EXPECT_EQ(rig.collector.GetTotalSampleCount(), 21u);

    rig.collector.SetPassStartTick(1000);
    rig.collector.SetLastTick(1030); // 30 ms: r = 10
    rig.collector.MergeDeviceSamples();
    EXPECT_EQ(rig.collector.Elapsed(), 30u);
    const std::vector<SingleValueRecord> merged = rig.Merged();
    ASSERT_EQ(merged.size(), 21u);
    // A frame's time is the end of its share, less half the share, less 0.5, truncated. With r =
    // 10 the first is 10 - 5 - 0.5 = 4.5, giving 4, and the others follow 10 ms apart.
    const std::uint32_t frameTimes[3] = {4, 14, 24};
    for (std::size_t i = 0; i < merged.size(); ++i)
    {
        SCOPED_TRACE(i);
        const std::size_t ch = i % 7;
        EXPECT_EQ(merged[i].size, 12);
        // The channels of a frame are set 1 ms apart: sample 8 is channel 1 of the second frame,
        // so its time is 5000 + 14 + 1 = 5015.
        EXPECT_EQ(merged[i].time, 5000u + frameTimes[i / 7] + ch);
        EXPECT_EQ(merged[i].parameterId,
                  dev.record->GetParameter(static_cast<int>(ch))->ParameterId());
        EXPECT_NEAR(merged[i].value, kExpected[ch], 1e-3);
    }

    // The same decimals again: stored, but not changed.
    rig.collector.BeginPass();
    // The 51 bytes left are three frames. With the one that waited they make four, and the last
    // again only closes the one before it, so the count is 3 once more.
    EXPECT_EQ(rig.collector.CollectFromDevice(dev.record, 1), 1);
    EXPECT_EQ(rig.collector.DeviceFrameCount(0), 3u);
    EXPECT_EQ(dev.record->Input2DecimalsPositive, 1);
    EXPECT_EQ(dev.record->Input2DecimalsChanged, 0);
}

// Ticks that give no duration make the merge derive one from the frame count at 70 frames per
// second. The shares are then cut from the truncated 99 ms: r = 99 / 7 = 14.142857.
TEST(SampleCollector, PassWithoutDurationCountsSeventyFramesPerSecond)
{
    Rig rig;
    ReplayDevice dev(rig.log, 2, 7, 14);
    ASSERT_EQ(rig.collector.SetDeviceCount(1), 1u);
    rig.collector.BeginPass();
    ASSERT_EQ(rig.collector.CollectFromDevice(dev.record, 1), 1);
    EXPECT_EQ(rig.collector.DeviceChannelsPerFrame(0), 6u);
    ASSERT_EQ(rig.collector.DeviceSampleCount(0), 42u);
    rig.collector.SetPassStartTick(500);
    rig.collector.SetLastTick(500);
    rig.collector.MergeDeviceSamples();
    EXPECT_EQ(rig.collector.Elapsed(), 99u); // 7 x 14.285714, truncated
    const std::vector<SingleValueRecord> merged = rig.Merged();
    ASSERT_EQ(merged.size(), 42u);
    EXPECT_EQ(merged[0].time, 5000u + 6u); // 14.142857 - 7.071429 - 0.5
    // Index 6 is the first sample of the second frame, as a frame has 6 channels: 28.285714 -
    // 7.071429 - 0.5 = 20.71, truncated to 20.
    EXPECT_EQ(merged[6].time, 5000u + 20u);
    // The six samples of a frame span 5 ms, so this distance keeps successive frames of one device
    // from overlapping.
    for (std::size_t f = 1; f < 7; ++f)
        EXPECT_GT(merged[f * 6].time, merged[(f - 1) * 6].time + 6);
    EXPECT_LE(merged.back().time, 5000u + 99u);

    // Ticks that ran backwards count the same way.
    rig.collector.SetPassStartTick(600);
    // Taken as an unsigned difference, 500 - 600 would be a huge duration; the result of 99 shows
    // that it is not used as one.
    rig.collector.SetLastTick(500);
    rig.collector.MergeDeviceSamples();
    EXPECT_EQ(rig.collector.Elapsed(), 99u);
}

// Whole frames are interleaved, not single samples. The frame of a at 9 runs to 15, then b starts
// at 9 again and c follows at 14, so sample times can step back in the merged list while frame
// times stay in order.
TEST(SampleCollector, DevicesInterleaveByFrameTimeTheFirstWinningATie)
{
    Rig rig;
    ReplayDevice a(rig.log, 4, 3, 17);
    ReplayDevice b(rig.log, 4, 3, 17);
    ReplayDevice c(rig.log, 2, 6, 14); // twice the frames: two per frame of the others
    ASSERT_EQ(rig.collector.SetDeviceCount(3), 3u);
    rig.collector.BeginPass();
    ASSERT_EQ(rig.collector.CollectFromDevice(a.record, 1), 1);
    ASSERT_EQ(rig.collector.CollectFromDevice(b.record, 1), 1);
    ASSERT_EQ(rig.collector.CollectFromDevice(c.record, 1), 1);
    // The three slots are used up, so a fourth call finds none until BeginPass starts at the first
    // again.
    EXPECT_EQ(rig.collector.CollectFromDevice(a.record, 1), 0); // all collected
    rig.collector.SetPassStartTick(0);
    rig.collector.SetLastTick(60);
    rig.collector.MergeDeviceSamples();
    const std::vector<SingleValueRecord> merged = rig.Merged();
    ASSERT_EQ(merged.size(), 21u + 21u + 36u);
    // a and b: r = 20, frames at 9, 29, 49; c: r = 10, frames at 4, 14, 24, 34, 44, 54.
    struct Block
    {
        const ReplayDevice* device;
        std::uint32_t time;
    };
    const Block order[] = {{&c, 4},  {&a, 9},  {&b, 9},  {&c, 14}, {&c, 24}, {&a, 29},
                           {&b, 29}, {&c, 34}, {&c, 44}, {&a, 49}, {&b, 49}, {&c, 54}};
    std::size_t i = 0;
    for (const Block& blk : order)
    {
        const int n = blk.device->record->TypeCode() == 4 ? 7 : 6;
        for (int ch = 0; ch < n; ++ch, ++i)
        {
            ASSERT_LT(i, merged.size());
            EXPECT_EQ(merged[i].time, 5000u + blk.time + static_cast<std::uint32_t>(ch)) << i;
            EXPECT_EQ(merged[i].parameterId, blk.device->record->GetParameter(ch)->ParameterId())
                << i;
        }
    }
    EXPECT_EQ(i, merged.size());
}

// Slots are given out in the order of the CollectFromDevice calls, not in the order of the log. A
// skipped device still uses up its slot: noPort takes slot 0 without samples and dev gets slot 1,
// although dev was added to the log first.
TEST(SampleCollector, DevicesWithoutPortAreSkippedUntilTheyHaveOne)
{
    Rig rig;
    ReplayDevice dev(rig.log, 4, 3, 17);
    CFileStruct_DeviceRecord* noPort = rig.log.CreateDeviceRecord(2);
    rig.log.Header()->DeviceTemplateHeader()->AddDevice(noPort);
    ASSERT_EQ(rig.collector.SetDeviceCount(2), 2u);
    rig.collector.BeginPass();
    EXPECT_EQ(rig.collector.CollectFromDevice(noPort, 1), 0);
    // The value -1 marks the port as lost. It stays until it is set to something else, which is
    // why a holder added later does not bring the device back by itself.
    EXPECT_EQ(noPort->PortStatus(), -1);
    EXPECT_EQ(rig.collector.DevicePosition(), 1);
    EXPECT_EQ(rig.collector.CollectFromDevice(dev.record, 1), 1);
    EXPECT_EQ(rig.collector.DeviceSampleCount(0), 0u);
    EXPECT_EQ(rig.collector.DeviceSampleCount(1), 21u);
    EXPECT_EQ(rig.collector.CollectFromDevice(nullptr, 1), 0);

    // A holder alone is not enough while the port counts as lost.
    auto* port = new SerialPort_Velmarist("COM2");
    noPort->SetPortHolder(new PortHolder{port, 2});
    rig.collector.BeginPass();
    EXPECT_EQ(rig.collector.CollectFromDevice(noPort, 1), 0);
    EXPECT_EQ(rig.collector.DevicePosition(), 1);
    EXPECT_EQ(rig.collector.CollectFromDevice(dev.record, 1), 1);
    // A read that fails leaves zero counts.
    noPort->SetPortStatus(0);
    rig.collector.BeginPass();
    EXPECT_EQ(rig.collector.CollectFromDevice(noPort, 1), 1);
    EXPECT_EQ(rig.collector.DeviceSampleCount(0), 0u);
    EXPECT_EQ(rig.collector.DeviceBytesRead(0), 0u);
    EXPECT_EQ(noPort->PortStatus(), 0);
}

// The flag changes ids and merging, not reading: all 21 samples are held with id 0, and the merge
// takes none of them. Ids are already in place before the merge, so the flag has to be set before
// collecting.
TEST(SampleCollector, SkipFlagGivesNoIdsAndNoMergedSamples)
{
    Rig rig;
    ReplayDevice dev(rig.log, 4, 3, 17);
    ASSERT_EQ(rig.collector.SetDeviceCount(1), 1u);
    rig.collector.SetSkipFlag(1);
    rig.collector.BeginPass();
    ASSERT_EQ(rig.collector.CollectFromDevice(dev.record, 1), 1);
    const CDeviceSampleBuffer* buffer = rig.collector.GetDeviceBuffer(0);
    ASSERT_EQ(buffer->HeldSampleCount(), 21u);
    for (std::uint32_t i = 0; i < 21; ++i)
        EXPECT_EQ(buffer->HeldSample(i).parameterId, 0);
    rig.collector.SetLastTick(30);
    rig.collector.MergeDeviceSamples();
    EXPECT_EQ(rig.collector.SampleCount(), 0u);
}

// Ids are found through the kinds of the parameters. Channel 5 loses its id as well, although
// parameter 5 is left alone. Unlike samples read under the skip flag, these are still merged, 2 x
// 7 = 14 of them, so the position in the list still tells the channel.
TEST(SampleCollector, MissingKindsGiveSamplesWithoutId)
{
    Rig rig;
    ReplayDevice dev(rig.log, 4, 2, 17);
    // No user input 2, no throttle: channels 4-6 carry no id.
    dev.record->GetParameter(6)->SetKind(30);
    dev.record->GetParameter(4)->SetKind(31);
    ASSERT_EQ(rig.collector.SetDeviceCount(1), 1u);
    rig.collector.BeginPass();
    ASSERT_EQ(rig.collector.CollectFromDevice(dev.record, 1), 1);
    rig.collector.SetLastTick(20);
    rig.collector.MergeDeviceSamples();
    const std::vector<SingleValueRecord> merged = rig.Merged();
    ASSERT_EQ(merged.size(), 14u);
    for (std::size_t i = 0; i < merged.size(); ++i)
    {
        const std::size_t ch = i % 7;
        if (ch < 4)
            EXPECT_EQ(merged[i].parameterId,
                      dev.record->GetParameter(static_cast<int>(ch))->ParameterId());
        else
            EXPECT_EQ(merged[i].parameterId, kNoParameterId);
    }
}

// A count of 257 is refused with 0 and changes nothing. A count of 0 also returns 0 but does drop
// the buffers, so the return value cannot tell the two apart; DeviceCount can.
TEST(SampleCollector, DeviceCountKeepsOrRemakesTheBuffers)
{
    Rig rig;
    ReplayDevice dev(rig.log, 4, 3, 17);
    EXPECT_EQ(rig.collector.SetDeviceCount(257), 0u);
    EXPECT_EQ(rig.collector.DeviceCount(), 0u);
    ASSERT_EQ(rig.collector.SetDeviceCount(2), 2u);
    rig.collector.BeginPass();
    ASSERT_EQ(rig.collector.CollectFromDevice(dev.record, 1), 1);
    // Kept to show by its address that an equal count reuses the buffer. It must not be used after
    // the count changes, because the buffers are then made anew.
    CDeviceSampleBuffer* first = rig.collector.GetDeviceBuffer(0);
    // Room for 280 frames of 7 channels.
    EXPECT_EQ(first->Capacity(), 1960u);
    // The same count keeps the buffers and what they hold.
    EXPECT_EQ(rig.collector.SetDeviceCount(2), 2u);
    EXPECT_EQ(rig.collector.GetDeviceBuffer(0), first);
    EXPECT_EQ(first->HeldSampleCount(), 21u);
    EXPECT_EQ(rig.collector.DeviceSampleCount(0), 21u);
    EXPECT_EQ(rig.collector.SetDeviceCount(257), 0u);
    EXPECT_EQ(rig.collector.DeviceCount(), 2u);
    // Another count makes them anew, empty.
    EXPECT_EQ(rig.collector.SetDeviceCount(3), 3u);
    EXPECT_EQ(rig.collector.DeviceSampleCount(0), 0u);
    EXPECT_EQ(rig.collector.GetDeviceBuffer(0)->HeldSampleCount(), 0u);
    EXPECT_EQ(rig.collector.SetDeviceCount(0), 0u);
    EXPECT_EQ(rig.collector.GetDeviceBuffer(0), nullptr);
    EXPECT_EQ(rig.collector.MaxDeviceSampleCount(), 0u);
    rig.collector.MergeDeviceSamples();
    EXPECT_EQ(rig.collector.SampleCount(), 0u);
}

// When the distance to the recording start does not fit the 32-bit time, the samples are still
// merged, but their time is plain 0, without the frame and channel offsets.
TEST(SampleCollector, RecordingStartTooFarAwayLeavesTimesZero)
{
    Rig rig;
    rig.collector.SetUtcSource(&SixtyDaysLater);
    ReplayDevice dev(rig.log, 4, 3, 17);
    ASSERT_EQ(rig.collector.SetDeviceCount(1), 1u);
    rig.collector.BeginPass();
    ASSERT_EQ(rig.collector.CollectFromDevice(dev.record, 1), 1);
    rig.collector.SetLastTick(30);
    rig.collector.MergeDeviceSamples();
    const std::vector<SingleValueRecord> merged = rig.Merged();
    ASSERT_EQ(merged.size(), 21u);
    for (const SingleValueRecord& r : merged)
        EXPECT_EQ(r.time, 0u);

    // An empty recording start takes the current time: the pass starts at 0.
    Rig fresh;
    fresh.collector.SetRecordingTime(PackedDateTime{});
    ReplayDevice dev2(fresh.log, 4, 3, 17);
    ASSERT_EQ(fresh.collector.SetDeviceCount(1), 1u);
    fresh.collector.BeginPass();
    ASSERT_EQ(fresh.collector.CollectFromDevice(dev2.record, 1), 1);
    // The pass start tick was not set and stands at 0, so 30 means a 30 ms pass, with shares of 10
    // ms and the first frame at 4.
    fresh.collector.SetLastTick(30);
    fresh.collector.MergeDeviceSamples();
    const platform::SystemTime now = FiveSecondsLater();
    PackedDateTime expected;
    PackDateTime(&now, &expected);
    EXPECT_EQ(fresh.collector.RecordingTime(), expected);
    EXPECT_EQ(fresh.Merged().front().time, 4u);
}

TEST(SampleCollector, BufferNeverHoldsMoreThanItsArray)
{
    Rig rig;
    ReplayDevice dev(rig.log, 4, 3, 17);
    CDeviceSampleBuffer buffer;
    // AppendFrameValues is not told the device, so a read has to come first to settle which
    // channels a frame has.
    ASSERT_EQ(buffer.ReadDevice(dev.record, 1), 1);
    ASSERT_EQ(buffer.HeldSampleCount(), 21u);
    // Each value is its index plus 1, so a stored sample shows which decoded value it came from:
    // 4.0 is index 3.
    const float values[kDecodedValueCount] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Enough frames to pass the limit once but not twice: a second restart would take another 280
    // frames after the first.
    for (int i = 0; i < 300; ++i)
    {
        buffer.AppendFrameValues(values);
        ASSERT_LE(buffer.HeldSampleCount(), 1960u);
    }
    // 21 + 277 x 7 = 1960 filled it; the next frame started it over.
    EXPECT_EQ(buffer.HeldSampleCount(), 23u * 7u);
    const SingleValueRecord r = buffer.HeldSample(1);
    EXPECT_EQ(r.value, 4.0f);                    // RPM channel takes decoded value 3
    EXPECT_EQ(buffer.HeldSample(3).value, 3.0f); // EGT channel takes value 2
}
