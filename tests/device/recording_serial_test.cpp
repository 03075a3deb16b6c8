/*
 * Runs the recording thread against simulated meters and checks what lands in the log. The fixture
 * builds an app with a log in run state Run; AddDevices attaches simulators to test ports and adds
 * matching device records, kept at the same index in m_sims and m_records. The thread then opens
 * the ports and appends samples while the test polls copies of them. Tests stop the thread before
 * they compare final contents, and TearDown stops it when a test ended early. The tests use
 * distinct port numbers.
 */
#include "app/AppCore.h"
#include "common/TimeHelpers.h"
#include "device/RecordingThreads.h"
#include "logdata/Catalogue.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/LogFileHolder.h"
#include "logdata/SampleCollector.h"
#include "platform/Clock.h"
#include "sim/DeviceSimulator.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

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
    // Pressure and AFR are given in tenths, so 147 stands for 14.7. The RPM period and the first
    // user input are the same for all meters.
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
    // 0xFFFF serves as the mark for a kind that was not found.
    std::uint16_t id = 0xFFFF;
    d.FindParameterByKind(&id, kind, nullptr);
    return id;
}

std::vector<SingleValueRecord> Samples(CFileStruct_DataHeader& data)
{
    std::vector<SingleValueRecord> out;
    // The count and the records are read under one lock, so they belong together while the thread
    // goes on appending. Callers then work on the copy without holding the thread up.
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
    // One last look, for a condition that came true during the final sleep. The timeout is not
    // exact, since the time the condition itself takes comes on top.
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
        // Set before a thread exists. With this state the thread records as soon as it has
        // devices.
        StoreRunState(*m_file->DeviceTemplateHeader(), kRunStateRun);
    }
    // Also runs after a failed ASSERT, so the thread is gone before the simulators and the app it
    // works on are destroyed. After a normal stop this is a second, harmless call.
    void TearDown() override { StopRecordingThread(m_app); }

    // Simulators and device records (poll mode 4: the thread opens their ports).
    void AddDevices(const std::vector<DeviceSetup>& setups)
    {
        for (const DeviceSetup& s : setups)
        {
            // The simulator is attached and has its values before the device record reaches the
            // log, so the first frame recorded already carries the expected numbers.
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
    // Waits until each listed device has at least that many AFR samples. A frame gives one such
    // sample, so this counts frames. The number covers the whole log, not just what arrives during
    // the call; a test that wants more has to add to what is already there.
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
    // Stopping ends the thread but leaves the run state of the log alone.
    EXPECT_EQ(LoadRunState(*m_file->DeviceTemplateHeader()), kRunStateRun);
    EXPECT_FALSE(IsDateTimeEmpty(Data().RecordingTime()));
    // The ports remain in the in-use list after the stop.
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
        // latest is the highest time so far, and a sample may lie at most 7 ms behind it: after
        // 1000, a time of 993 passes and 992 fails. This allows for the spread within one frame
        // but not for a device written in a late block.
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
                // Values such as 13.1 have no exact float, hence a tolerance. It is far below the
                // tenth by which neighbouring readings differ, so a sample booked under another
                // device's id would fail here.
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
    // Lets bytes that were already read reach the log, so that the count taken next is final for
    // the pulled meter.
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
    // Checked after the others have gained more than 20 frames each, so the thread was surely
    // running while this count stood still.
    EXPECT_EQ(CountId(Samples(Data()), pulledId), pulledBefore);

    ASSERT_TRUE(m_sims[1]->Plug());
    const std::uint32_t plugged = platform::TickCount();
    EXPECT_TRUE(
        WaitUntil([&] { return CountId(Samples(Data()), pulledId) > pulledBefore + 10; }, 30000));
    // Taken before the stop, so the time needed to end the thread is not part of it. The limit
    // below is 15 seconds.
    const std::uint32_t back = platform::TicksSince(plugged, platform::TickCount());
    EXPECT_EQ(StopRecordingThread(m_app), 1);

    // Reopened within about one reconnect window (generous for a loaded machine).
    EXPECT_LT(back, 10u * m_app.recordingTimings.reconnectWindowMs);
    const auto after = Samples(Data());
    ASSERT_GE(after.size(), before.size());
    // The earlier copy must be an exact beginning of the later one. A reconnect may append to the
    // log but not reorder, drop or change samples already in it.
    for (std::size_t i = 0; i < before.size(); ++i)
    {
        ASSERT_EQ(after[i].time, before[i].time) << i;
        ASSERT_EQ(after[i].parameterId, before[i].parameterId) << i;
        ASSERT_EQ(after[i].value, before[i].value) << i;
    }
}

TEST_F(RecordingSerialTest, EveryFrameTheMetersSendWhileRecordingIsInTheLog)
{
    AddDevices({{1, 225, Values(131, 400, 10, 50)},
                {2, 226, Values(147, 650, 20, 1000)},
                {4, 227, Values(162, 900, 30, 2000)}});
    ASSERT_EQ(StartRecordingThread(m_app), 1);
    ASSERT_TRUE(AllRecording({0, 1, 2}, 10, 30000));

    auto stream = [&](bool on)
    {
        for (auto& sim : m_sims)
            sim->WithState([on](sim::DeviceState& s) { s.streaming = on; });
    };
    // Frames in the log and frames on the line, per meter (every frame gives one AFR sample).
    auto logged = [&]
    {
        const auto samples = Samples(Data());
        std::vector<std::size_t> n;
        for (CFileStruct_DeviceRecord* d : m_records)
            n.push_back(CountId(samples, IdOfKind(*d, 2)));
        return n;
    };
    auto written = [&]
    {
        std::vector<std::uint64_t> n;
        for (auto& sim : m_sims)
            n.push_back(sim->FramesWritten());
        return n;
    };
    // The meters fall silent; once the log has held still for a while, all that was sent is in.
    auto settle = [&]
    {
        stream(false);
        // Any growth of the log starts the 300 ms anew, so the wait ends only after a full quiet
        // stretch. A fixed sleep could end while bytes were still on their way.
        std::uint32_t count = Data().SampleCount();
        std::uint32_t stillSince = platform::TickCount();
        while (platform::TicksSince(stillSince, platform::TickCount()) < 300)
        {
            platform::SleepMs(20);
            if (Data().SampleCount() != count)
            {
                count = Data().SampleCount();
                stillSince = platform::TickCount();
            }
        }
    };

    settle();
    // Both counts are taken while the line is quiet. Comparing differences leaves out what was
    // sent before this point, such as frames written before the thread had opened the port.
    const auto logged0 = logged();
    const auto written0 = written();
    stream(true);
    // The goal is a total, so the 60 new frames are added to what meter 1 has in the log already.
    ASSERT_TRUE(AllRecording({0, 1, 2}, logged0[1] + 60, 30000));
    settle();
    const auto logged1 = logged();
    const auto written1 = written();
    for (std::size_t k = 0; k < m_sims.size(); ++k)
    {
        EXPECT_GE(written1[k] - written0[k], 60u) << k;
        EXPECT_EQ(logged1[k] - logged0[k], written1[k] - written0[k]) << k;
    }

    // Stopped while the meters send: what was sent before the stop is in the log but for the
    // frames in flight (sent after the last read), and nothing is there that came after it.
    stream(true);
    ASSERT_TRUE(AllRecording({0, 1, 2}, logged1[1] + 30, 30000));
    // The order matters: the count before the stop gives the lower bound and the count after it
    // the upper one. The simulators keep sending meanwhile, so the true number lies between them.
    const auto writtenAtStop = written();
    ASSERT_EQ(StopRecordingThread(m_app), 1);
    const auto writtenAfterStop = written();
    const auto logged2 = logged();
    for (std::size_t k = 0; k < m_sims.size(); ++k)
    {
        const std::uint64_t kept = logged2[k] - logged1[k];
        EXPECT_LE(kept, writtenAfterStop[k] - written1[k]) << k;
        // At most two frames per meter may be missing: with 35 sent before the stop, 33 must be in
        // the log. Adding 2 on the left avoids an unsigned subtraction that could wrap below 0.
        EXPECT_GE(kept + 2, writtenAtStop[k] - written1[k]) << k;
    }
}

TEST_F(RecordingSerialTest, HealthyMeterKeepsWallClockTimesAcrossAnotherMetersReconnect)
{
    m_app.recordingTimings.reconnectWindowMs = 1000;
    AddDevices({{2, 228, Values(140, 300, 5, 10)}, {4, 229, Values(150, 500, 15, 20)}});
    // The pulled meter's port driver keeps a long backlog while nobody reads it.
    m_sims[1]->WithState([](sim::DeviceState& s) { s.backlogLimit = 1 << 20; });
    // The recording's start is known here, so that sample times can be held against the clock.
    PackedDateTime start;
    const platform::SystemTime startTime = CurrentSystemTimeUtc();
    PackDateTime(&startTime, &start);
    Data().SetRecordingTime(start);
    platform::SystemTime startUnpacked;
    // The start is packed and unpacked again, so the clock is compared with the very value the log
    // holds, including any precision lost in packing.
    UnpackDateTime(&start, &startUnpacked);
    auto wall = [&]
    { return SystemTimeDifferenceMs(CurrentSystemTimeUtc(), startUnpacked); };

    ASSERT_EQ(StartRecordingThread(m_app), 1);
    ASSERT_TRUE(AllRecording({0, 1}, 10, 30000));
    const std::uint16_t healthy = IdOfKind(*m_records[0], 2);
    const std::uint16_t pulled = IdOfKind(*m_records[1], 2);

    std::size_t seen = Samples(Data()).size();
    std::int64_t before = wall();
    std::int64_t mostAhead = 0, mostBehind = 0;
    std::size_t healthySeen = 0;
    // Each new sample of the healthy meter came in after the previous look and before this
    // one; its time must lie there, give or take 30 ms.
    auto watch = [&](std::uint32_t ms, const std::function<bool()>& until)
    {
        const std::uint32_t from = platform::TickCount();
        while (platform::TicksSince(from, platform::TickCount()) < ms)
        {
            // Read before the samples are copied, so it is not later than the copy. A sample that
            // arrives in between may seem slightly ahead, which the 30 ms allow for. With looks at
            // 4990 and 5000, a time of 5020 is 20 ahead and passes, while 4950 is 40 behind and
            // fails.
            const std::int64_t look = wall();
            const auto samples = Samples(Data());
            for (std::size_t i = seen; i < samples.size(); ++i)
            {
                if (samples[i].parameterId != healthy)
                    continue;
                ++healthySeen;
                const std::int64_t t = samples[i].time;
                mostAhead = std::max(mostAhead, t - look);
                mostBehind = std::max(mostBehind, before - t);
            }
            seen = samples.size();
            // The next round measures from this look, not from the end of the copying, so a sample
            // logged meanwhile does not count as behind.
            before = look;
            // An empty function means watching for the full time; the result is then false and
            // says nothing.
            if (until && until())
                return true;
            platform::SleepMs(5);
        }
        return false;
    };

    const std::size_t pulledBefore = CountId(Samples(Data()), pulled);
    m_sims[1]->Unplug();
    // Plugged back, but out of the logger's sight until its stream has piled up on the port
    // (sent at full speed, as seconds of it would have queued).
    const std::uint64_t writtenAtPlug = m_sims[1]->FramesWritten();
    m_sims[1]->WithState([](sim::DeviceState& s) { s.paced = false; });
    ASSERT_TRUE(m_sims[1]->Plug());
    ::unlink(m_sims[1]->LinkPath().c_str());
    m_sims[1]->WaitFor([&](const sim::DeviceState& s)
                       { return s.framesWritten >= writtenAtPlug + 400; },
                       1000);
    // Back to normal speed before the link returns, so the logger meets one old pile followed by
    // an ordinary stream.
    m_sims[1]->WithState([](sim::DeviceState& s) { s.paced = true; });
    const std::uint64_t piled = m_sims[1]->FramesWritten() - writtenAtPlug;
    ASSERT_EQ(::symlink(m_sims[1]->SlavePath().c_str(), m_sims[1]->LinkPath().c_str()), 0);
    EXPECT_TRUE(watch(20000, [&] { return CountId(Samples(Data()), pulled) > pulledBefore + 20; }));
    // Goes on watching after the return, as working off the backlog could still shift the healthy
    // meter's times.
    watch(1500, {});
    EXPECT_EQ(StopRecordingThread(m_app), 1);

    // Without this check the two limits below would also hold if no healthy sample had been seen,
    // since both extremes start at 0.
    EXPECT_GT(healthySeen, 100u);
    EXPECT_GT(piled, 240u); // more than one read of the port takes
    EXPECT_LE(mostAhead, 30);
    EXPECT_LE(mostBehind, 30);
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
    // The wanted count includes the first recording: with 60 samples from it, 60 / 6 + 10 asks for
    // 20 AFR samples in all.
    ASSERT_TRUE(AllRecording({0}, first.size() / 6 + 10, 30000));
    ASSERT_EQ(StopRecordingThread(m_app), 1);
    // The restart keeps the first start time, since the times of the samples already stored are
    // relative to it.
    EXPECT_EQ(Data().RecordingTime(), stamp);
    const auto all = Samples(Data());
    ASSERT_GT(all.size(), first.size());
    // The second recording's samples lie behind the first ones, past the pause.
    EXPECT_GE(all[first.size()].time, first.back().time + 250);
}

TEST_F(RecordingSerialTest, ThreadWaitsWithoutDevicesAndStopsWhenAsked)
{
    // Three reasons to wait: running with an empty device list, paused, and no device list at all.
    // In none of them may the thread give up or write a sample.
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
            // Removes the device list that came with the new header. The data header is made
            // again, because the checks below read it.
            file->DeleteChildHeaders();
            ASSERT_EQ(file->EnsureDataHeader(), 1);
        }
        ASSERT_EQ(StartRecordingThread(app), 1);
        platform::SleepMs(800);
        // Still 1 after 800 ms, so the thread is waiting and has not ended by itself.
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
    // The size is the 12 that recording uses, so the type alone must make the thread refuse the
    // log.
    Data().SetSampleSize(12);
    ASSERT_EQ(StartRecordingThread(m_app), 1);
    // Starting still succeeds, as it is the thread itself that finds the mismatch and ends.
    // Stopping one that has already ended gives 1 as well.
    EXPECT_TRUE(WaitUntil([&] { return m_app.recordingThreadCount.load() == 0; }, 10000));
    EXPECT_EQ(StopRecordingThread(m_app), 1);
}

TEST_F(RecordingSerialTest, BusyPortTableDelaysButDoesNotDropADevice)
{
    AddDevices({{4, 241, Values(133, 222, 9, 7)}});
    // The test holds the table before the thread starts, so the thread cannot get at it to open
    // the port. It has to try again later and keep the device, which the samples after Unlock
    // prove.
    ASSERT_EQ(m_app.portTable.TryLock(), 1);
    ASSERT_EQ(StartRecordingThread(m_app), 1);
    platform::SleepMs(500);
    EXPECT_EQ(Data().SampleCount(), 0u);
    m_app.portTable.Unlock();
    EXPECT_TRUE(AllRecording({0}, 10, 30000));
    EXPECT_EQ(StopRecordingThread(m_app), 1);
}

} // namespace
