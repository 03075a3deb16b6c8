#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "device/PortHolder.h"
#include "device/SerialPort_Velmarist.h"
#include "logdata/Catalogue.h"
#include "logdata/LogFileHolder.h"
#include "logdata/SampleCollector.h"
#include "platform/Clock.h"
#include "sim/DeviceSimulator.h"

namespace
{

using Clock = std::chrono::steady_clock;

sim::Measurements Values(int afrTenths)
{
    sim::Measurements m;
    m.afrTenths = afrTenths;
    m.egt = 650;
    m.rpmPeriod = 2604;
    m.mapTenths = -42;
    m.tps = 40;
    m.input1 = 51; // 1 V
    m.configBits = 0x01;
    m.input2 = -250;
    m.input2Format = 0x03;
    return m;
}

// A simulated device and the log's record of it, connected through a port holder.
struct LiveDevice
{
    sim::DeviceSimulator device;
    CFileStruct_DeviceRecord* record = nullptr; // owned by the log
    int com;

    LiveDevice(CLogFileHolder& log, int type, int comNumber, const sim::Measurements& values)
        : device(type), com(comNumber)
    {
        device.SetValues(values);
        record = log.CreateDeviceRecord(type);
        log.Header()->DeviceTemplateHeader()->AddDevice(record);
    }
    bool Connect()
    {
        if (!device.Attach(com))
            return false;
        auto* port = new SerialPort_Velmarist("COM" + std::to_string(com));
        record->SetPortHolder(new PortHolder{port, record->TypeCode()});
        return port->Reopen() == 1;
    }
};

// Passes as the recording thread makes them, until `done` holds or the time is over; the
// merged samples of all passes in order.
template <typename Done>
std::vector<SingleValueRecord> RunPasses(CSampleCollector& collector,
                                         const std::vector<CFileStruct_DeviceRecord*>& records,
                                         Done done, int timeoutMs = 20000)
{
    std::vector<SingleValueRecord> all;
    collector.SetDeviceCount(static_cast<std::uint32_t>(records.size()));
    collector.SetPassStartTick(platform::TickCount());
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done(all) && Clock::now() < end)
    {
        collector.SetLastTick(platform::TickCount());
        collector.BeginPass();
        for (CFileStruct_DeviceRecord* r : records)
            collector.CollectFromDevice(r, 1);
        collector.MergeDeviceSamples();
        for (std::uint32_t i = 0; i < collector.SampleCount(); ++i)
        {
            SingleValueRecord s;
            collector.GetSampleRecord(i, &s);
            all.push_back(s);
        }
        collector.SetPassStartTick(platform::TickCount());
        std::this_thread::sleep_for(std::chrono::milliseconds(7));
    }
    return all;
}

std::size_t CountId(const std::vector<SingleValueRecord>& samples, std::uint16_t id)
{
    std::size_t n = 0;
    for (const SingleValueRecord& s : samples)
        n += s.parameterId == id ? 1 : 0;
    return n;
}

} // namespace

TEST(SampleCollectorSerial, LiveDevicesGiveTimedSamplesOfEveryChannel)
{
    sim::TestComPortDir();
    CLogFileHolder log;
    ASSERT_EQ(log.CreateHeader(), 1);
    LiveDevice wide(log, 4, 81, Values(133));   // 17-byte frames, seven channels
    LiveDevice narrow(log, 2, 82, Values(147)); // 14-byte frames, six channels
    ASSERT_TRUE(wide.Connect());
    ASSERT_TRUE(narrow.Connect());

    CSampleCollector collector;
    const std::uint16_t wideAfr = wide.record->GetParameter(0)->ParameterId();
    const std::uint16_t narrowAfr = narrow.record->GetParameter(0)->ParameterId();
    const std::vector<SingleValueRecord> all =
        RunPasses(collector, {wide.record, narrow.record},
                  [&](const std::vector<SingleValueRecord>& s)
                  { return CountId(s, wideAfr) >= 20 && CountId(s, narrowAfr) >= 20; });
    ASSERT_GE(CountId(all, wideAfr), 20u);
    ASSERT_GE(CountId(all, narrowAfr), 20u);

    // Every sample belongs to one of the devices' channels and carries its value.
    const float wideValues[7] = {13.3f, 884.794922f, -4.2f, 650.0f, 40.0f, 1.0f, -2.5f};
    const float narrowValues[6] = {14.7f, 884.794922f, -4.2f, 650.0f, 40.0f, 1.0f};
    for (const SingleValueRecord& s : all)
    {
        int ch = -1;
        bool isWide = false;
        for (int i = 0; i < 7; ++i)
        {
            if (wide.record->GetParameter(i)->ParameterId() == s.parameterId)
            {
                ch = i;
                isWide = true;
            }
            if (i < 6 && narrow.record->GetParameter(i)->ParameterId() == s.parameterId)
                ch = i;
        }
        ASSERT_GE(ch, 0) << "id " << s.parameterId;
        EXPECT_NEAR(s.value, isWide ? wideValues[ch] : narrowValues[ch], 0.02f) << ch;
    }
    // The six-channel device sends no user input 2.
    EXPECT_EQ(CountId(all, narrow.record->GetParameter(6)->ParameterId()), 0u);
    // The recording start was taken at the first merge; times never run backwards across
    // frames of one device.
    EXPECT_FALSE(IsDateTimeEmpty(collector.RecordingTime()));
    std::uint32_t lastWide = 0;
    for (const SingleValueRecord& s : all)
        if (s.parameterId == wideAfr)
        {
            EXPECT_GE(s.time, lastWide);
            lastWide = s.time;
        }
    EXPECT_EQ(wide.record->ConfigByte(), 1);
    EXPECT_EQ(narrow.record->ConfigByte(), 1);
    EXPECT_EQ(wide.record->Input2DecimalsNegative, 2);
    EXPECT_GE(wide.record->PortStatus(), 0);
}

TEST(SampleCollectorSerial, SilentDeviceLosesItsConfigurationByteAfterTwentyEmptyReads)
{
    sim::TestComPortDir();
    CLogFileHolder log;
    ASSERT_EQ(log.CreateHeader(), 1);
    LiveDevice dev(log, 4, 83, Values(120));
    ASSERT_TRUE(dev.Connect());
    CSampleCollector collector;
    const std::uint16_t afr = dev.record->GetParameter(0)->ParameterId();
    RunPasses(collector, {dev.record},
              [&](const std::vector<SingleValueRecord>& s) { return CountId(s, afr) >= 3; });
    ASSERT_EQ(dev.record->ConfigByte(), 1);

    // The device stops streaming; once the bytes in flight are read, the reads come back
    // empty, and after more than twenty of them the configuration byte is unknown.
    dev.device.WithState([](sim::DeviceState& s) { s.streaming = false; });
    int passes = 0;
    RunPasses(collector, {dev.record},
              [&](const std::vector<SingleValueRecord>&)
              {
                  ++passes;
                  return dev.record->ConfigByte() == -1;
              });
    EXPECT_EQ(dev.record->ConfigByte(), -1);
    EXPECT_GT(passes, 20);
    EXPECT_GT(collector.GetDeviceBuffer(0)->EmptyReads(), 20);

    // Pulled: reads fail, the pass goes on with zero counts.
    dev.device.Unplug();
    collector.BeginPass();
    EXPECT_EQ(collector.CollectFromDevice(dev.record, 1), 1);
    EXPECT_EQ(collector.DeviceSampleCount(0), 0u);
    collector.MergeDeviceSamples();
    EXPECT_EQ(collector.SampleCount(), 0u);
}
