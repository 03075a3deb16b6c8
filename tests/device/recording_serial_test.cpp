#include "app/AppCore.h"
#include "device/RecordingThreads.h"
#include "logdata/Catalogue.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/LogFileHolder.h"
#include "platform/Clock.h"
#include "sim/DeviceSimulator.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace
{

struct DeviceSetup
{
    int type;
    int com;
    sim::Measurements values;
};

sim::Measurements Values(int afrTenths, int egt, int tps, int mapTenths)
{
    sim::Measurements m;
    m.afrTenths = afrTenths;
    m.egt = egt;
    m.tps = tps;
    m.mapTenths = mapTenths;
    m.rpmPeriod = 1000;
    m.input1 = 51;
    return m;
}

// The parameter ids of a device's channels by kind (2 AFR, 4 MAP, 5 EGT, 6 TPS).
std::uint16_t IdOfKind(const CFileStruct_DeviceRecord& d, int kind)
{
    std::uint16_t id = 0xFFFF;
    d.FindParameterByKind(&id, kind, nullptr);
    return id;
}

std::vector<SingleValueRecord> Samples(CFileStruct_DataHeader& data)
{
    std::vector<SingleValueRecord> out;
    data.Lock();
    const std::uint32_t n = data.SampleCount();
    out.resize(n);
    for (std::uint32_t i = 0; i < n; ++i)
        data.GetSampleRecord(i, &out[i]);
    data.Unlock();
    return out;
}

std::size_t CountId(const std::vector<SingleValueRecord>& samples, std::uint16_t id)
{
    std::size_t n = 0;
    for (const auto& s : samples)
        n += s.parameterId == id;
    return n;
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const std::uint32_t start = platform::TickCount();
    while (platform::TicksSince(start, platform::TickCount()) <
           static_cast<std::uint32_t>(timeoutMs))
    {
        if (condition())
            return true;
        platform::SleepMs(20);
    }
    return condition();
}

class RecordingSerialTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim::TestComPortDir();
        m_app.currentLog = new CLogFileHolder;
        ASSERT_EQ(m_app.currentLog->CreateHeader(), 1);
        m_file = m_app.currentLog->Header();
        ASSERT_NE(m_file->DeviceTemplateHeader(), nullptr);
        StoreRunState(*m_file->DeviceTemplateHeader(), kRunStateRun);
    }
    void TearDown() override { StopRecordingThread(m_app); }

    // Simulators and device records (poll mode 4: the thread opens their ports).
    void AddDevices(const std::vector<DeviceSetup>& setups)
    {
        for (const DeviceSetup& s : setups)
        {
            auto device = std::make_unique<sim::DeviceSimulator>(s.type);
            ASSERT_TRUE(device->Attach(s.com));
            device->SetValues(s.values);
            m_sims.push_back(std::move(device));
            CFileStruct_DeviceRecord* d = m_app.currentLog->CreateDeviceRecord(s.type);
            ASSERT_NE(d, nullptr);
            d->SetComPort(s.com);
            d->SetPollMode(4);
            m_records.push_back(d);
            ASSERT_EQ(m_file->DeviceTemplateHeader()->AddDevice(d), 1);
        }
    }
    CFileStruct_DataHeader& Data() { return *m_file->DataHeader(); }
    bool AllRecording(const std::vector<std::size_t>& devices, std::size_t atLeast, int timeoutMs)
    {
        return WaitUntil(
            [&]
            {
                const auto samples = Samples(Data());
                for (std::size_t i : devices)
                    if (CountId(samples, IdOfKind(*m_records[i], 2)) < atLeast)
                        return false;
                return true;
            },
            timeoutMs);
    }

    CVMRAppCore m_app;
    CFileStruct_FileHeader* m_file = nullptr;
    std::vector<std::unique_ptr<sim::DeviceSimulator>> m_sims;
    std::vector<CFileStruct_DeviceRecord*> m_records;
};

TEST_F(RecordingSerialTest, RecordsSeveralDevicesIntoTheLogAndSavesIt)
{
    const std::vector<DeviceSetup> setups = {{1, 211, Values(131, 400, 10, 50)},
                                             {2, 212, Values(147, 650, 20, 1000)},
                                             {4, 213, Values(162, 900, 30, 2000)}};
    AddDevices(setups);
    ASSERT_EQ(StartRecordingThread(m_app), 1);
    EXPECT_EQ(StartRecordingThread(m_app), 0); // never a second recording thread
    ASSERT_TRUE(AllRecording({0, 1, 2}, 20, 30000));
    EXPECT_EQ(StopRecordingThread(m_app), 1);
    EXPECT_EQ(m_app.recordingThreadCount.load(), 0);
    EXPECT_EQ(LoadRunState(*m_file->DeviceTemplateHeader()), kRunStateRun);
    EXPECT_FALSE(IsDateTimeEmpty(Data().RecordingTime()));
    for (CFileStruct_DeviceRecord* d : m_records)
        EXPECT_EQ(FindWord(m_app.portTable.inUseList, static_cast<std::uint16_t>(d->ComPort())) >=
                      0,
                  true);

    TempDir dir;
    ASSERT_EQ(WriteLogFile(*m_file, dir.File("rec.vmr")), 1);
    CFileStruct_FileHeader back;
    ASSERT_EQ(ReadLogFile(back, dir.File("rec.vmr")), 1);
    ASSERT_NE(back.DataHeader(), nullptr);
    const auto samples = Samples(*back.DataHeader());
    ASSERT_EQ(samples.size(), Data().SampleCount());
    // Every signal's samples run forward in time; across devices the frames interleave by
    // time, a frame's samples standing one millisecond apart (at most 7 per frame).
    std::map<std::uint16_t, std::uint32_t> lastOfId;
    std::uint32_t latest = 0;
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        const SingleValueRecord& s = samples[i];
        ASSERT_GE(s.time, lastOfId[s.parameterId]) << i;
        ASSERT_GE(s.time + 7, latest) << i;
        lastOfId[s.parameterId] = s.time;
        latest = std::max(latest, s.time);
    }

    for (std::size_t k = 0; k < setups.size(); ++k)
    {
        const CFileStruct_DeviceRecord& d = *m_records[k];
        const sim::Measurements& v = setups[k].values;
        const std::map<int, float> expected = {{2, v.afrTenths / 10.0f},
                                               {4, v.mapTenths / 10.0f},
                                               {5, static_cast<float>(v.egt)},
                                               {6, static_cast<float>(v.tps)}};
        for (const auto& [kind, value] : expected)
        {
            const std::uint16_t id = IdOfKind(d, kind);
            ASSERT_NE(id, 0xFFFF);
            std::size_t seen = 0;
            for (const auto& s : samples)
            {
                if (s.parameterId != id)
                    continue;
                ++seen;
                ASSERT_NEAR(s.value, value, 1e-3) << "type " << setups[k].type << " kind " << kind;
            }
            EXPECT_GE(seen, 20u) << "type " << setups[k].type << " kind " << kind;
        }
    }
    // Only the devices' own ids occur.
    WordArray known;
    for (CFileStruct_DeviceRecord* d : m_records)
        d->CollectParameterIds(&known);
    for (const auto& s : samples)
        ASSERT_GE(FindWord(known, s.parameterId), 0) << s.parameterId;
}

TEST_F(RecordingSerialTest, PulledDeviceIsReopenedAndNothingRecordedIsLost)
{
    m_app.recordingTimings.reconnectWindowMs = 1500;
    AddDevices({{2, 221, Values(140, 300, 5, 10)},
                {4, 222, Values(150, 500, 15, 20)},
                {1, 223, Values(160, 700, 25, 30)}});
    ASSERT_EQ(StartRecordingThread(m_app), 1);
    ASSERT_TRUE(AllRecording({0, 1, 2}, 10, 30000));

    const std::uint16_t pulledId = IdOfKind(*m_records[1], 2);
    m_sims[1]->Unplug();
    platform::SleepMs(200);
    const auto before = Samples(Data());
    const std::size_t pulledBefore = CountId(before, pulledId);
    // The others go on recording while it is away.
    const std::size_t other0 = CountId(before, IdOfKind(*m_records[0], 2));
    const std::size_t other2 = CountId(before, IdOfKind(*m_records[2], 2));
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            const auto now = Samples(Data());
            return CountId(now, IdOfKind(*m_records[0], 2)) > other0 + 20 &&
                   CountId(now, IdOfKind(*m_records[2], 2)) > other2 + 20;
        },
        20000));
    EXPECT_EQ(CountId(Samples(Data()), pulledId), pulledBefore);

    ASSERT_TRUE(m_sims[1]->Plug());
    const std::uint32_t plugged = platform::TickCount();
    EXPECT_TRUE(
        WaitUntil([&] { return CountId(Samples(Data()), pulledId) > pulledBefore + 10; }, 30000));
    const std::uint32_t back = platform::TicksSince(plugged, platform::TickCount());
    EXPECT_EQ(StopRecordingThread(m_app), 1);

    // Reopened within about one reconnect window (generous for a loaded machine).
    EXPECT_LT(back, 10u * m_app.recordingTimings.reconnectWindowMs);
    const auto after = Samples(Data());
    ASSERT_GE(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
    {
        ASSERT_EQ(after[i].time, before[i].time) << i;
        ASSERT_EQ(after[i].parameterId, before[i].parameterId) << i;
        ASSERT_EQ(after[i].value, before[i].value) << i;
    }
}

TEST_F(RecordingSerialTest, StoppedAndRestartedRecordingContinuesTheTimeAxis)
{
    AddDevices({{2, 231, Values(145, 100, 1, 5)}});
    ASSERT_EQ(StartRecordingThread(m_app), 1);
    ASSERT_TRUE(AllRecording({0}, 10, 30000));
    ASSERT_EQ(StopRecordingThread(m_app), 1);
    const PackedDateTime stamp = Data().RecordingTime();
    const auto first = Samples(Data());
    ASSERT_FALSE(first.empty());
    platform::SleepMs(300);

    ASSERT_EQ(StartRecordingThread(m_app), 1);
    ASSERT_TRUE(AllRecording({0}, first.size() / 6 + 10, 30000));
    ASSERT_EQ(StopRecordingThread(m_app), 1);
    EXPECT_EQ(Data().RecordingTime(), stamp);
    const auto all = Samples(Data());
    ASSERT_GT(all.size(), first.size());
    // The second recording's samples lie behind the first ones, past the pause.
    EXPECT_GE(all[first.size()].time, first.back().time + 250);
}

TEST_F(RecordingSerialTest, ThreadWaitsWithoutDevicesAndStopsWhenAsked)
{
    const struct
    {
        bool withDeviceList;
        std::int32_t runState;
    } cases[] = {{true, kRunStateRun}, {true, kRunStatePause}, {false, kRunStateRun}};
    for (const auto& c : cases)
    {
        CVMRAppCore app;
        app.currentLog = new CLogFileHolder;
        ASSERT_EQ(app.currentLog->CreateHeader(), 1);
        CFileStruct_FileHeader* file = app.currentLog->Header();
        if (c.withDeviceList)
            StoreRunState(*file->DeviceTemplateHeader(), c.runState);
        else
        {
            file->DeleteChildHeaders();
            ASSERT_EQ(file->EnsureDataHeader(), 1);
        }
        ASSERT_EQ(StartRecordingThread(app), 1);
        platform::SleepMs(800);
        EXPECT_EQ(app.recordingThreadCount.load(), 1);
        EXPECT_EQ(StopRecordingThread(app), 1);
        EXPECT_EQ(app.recordingThreadCount.load(), 0);
        EXPECT_EQ(file->DataHeader()->SampleCount(), 0u);
        // The sample kind was settled when the thread began.
        EXPECT_EQ(file->DataHeader()->SampleType(), 23u);
        EXPECT_EQ(file->DataHeader()->SampleSize(), 12u);
    }
}

TEST_F(RecordingSerialTest, LogWithOtherSamplesEndsTheThreadAtOnce)
{
    Data().SetSampleType(7);
    Data().SetSampleSize(12);
    ASSERT_EQ(StartRecordingThread(m_app), 1);
    EXPECT_TRUE(WaitUntil([&] { return m_app.recordingThreadCount.load() == 0; }, 10000));
    EXPECT_EQ(StopRecordingThread(m_app), 1);
}

TEST_F(RecordingSerialTest, BusyPortTableDelaysButDoesNotDropADevice)
{
    AddDevices({{4, 241, Values(133, 222, 9, 7)}});
    ASSERT_EQ(m_app.portTable.TryLock(), 1);
    ASSERT_EQ(StartRecordingThread(m_app), 1);
    platform::SleepMs(500);
    EXPECT_EQ(Data().SampleCount(), 0u);
    m_app.portTable.Unlock();
    EXPECT_TRUE(AllRecording({0}, 10, 30000));
    EXPECT_EQ(StopRecordingThread(m_app), 1);
}

} // namespace
