// Garbled and hostile meters beside a healthy one, in the running application: one streams
// random bytes, one floods its port faster than 9600 baud allows, one answers every command with
// noise. The window keeps answering, the healthy meter loses no frame, and memory stays bounded.
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "AppShellFixture.h"
#include "app/ui/MainFrame.h"
#include "logdata/FileStructDataHeader.h"
#include "sim/RecordingSoak.h"

using namespace shell_test;

namespace
{

constexpr int kHealthyCom = 90;
constexpr int kHostileCom = 91;

class HostileDeviceTest : public AppShellTest
{
protected:
    void SetUp() override
    {
        AppShellTest::SetUp();
        ASSERT_TRUE(m_healthy.Attach(kHealthyCom));
        ASSERT_TRUE(m_hostile.Attach(kHostileCom));
        WriteStartupDevices({{2, kHealthyCom}, {2, kHostileCom}});
        ASSERT_EQ(Start(), 1);
        ASSERT_TRUE(m_app->GetMainWindow()->OnCommand(2344));
        ASSERT_TRUE(WaitFor([&] { return HealthyFrames() > 20; }));
    }

    // The healthy meter's frames in the log: its samples of the air/fuel ratio.
    std::uint32_t HealthyFrames() { return DeviceSampleCount(m_core, 0, true); }

    std::uint64_t TotalSamples()
    {
        CFileStruct_FileHeader* file = m_core.currentLog ? m_core.currentLog->Header() : nullptr;
        return file ? file->DataHeader()->SampleCount() : 0;
    }

    // Runs the event loop for `ms`, with a 20 ms timer; the longest gap between its ticks.
    qint64 LongestStall(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        qint64 longest = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout,
                         [&]
                         {
                             const qint64 now = clock.elapsed();
                             longest = std::max(longest, now - last);
                             last = now;
                         });
        tick.start(20);
        WaitFor([] { return false; }, ms);
        return std::max(longest, clock.elapsed() - last);
    }

    sim::DeviceSimulator m_healthy{2};
    sim::DeviceSimulator m_hostile{2};
};

} // namespace

TEST_F(HostileDeviceTest, RandomBytesOrAFloodOnOnePortCostTheOtherMeterNoFrame)
{
    struct Case
    {
        const char* name;
        void (*fault)(sim::DeviceState&);
    };
    const Case cases[] = {
        {"random bytes", [](sim::DeviceState& s) { s.noiseStream = true; }},
        {"a flood faster than 9600 baud", [](sim::DeviceState& s) { s.paced = false; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_hostile.WithState(c.fault);
        const double memoryBefore = sim::ResidentMemoryKb();
        const std::uint64_t samplesBefore = TotalSamples();
        const std::uint64_t sentBefore = m_healthy.FramesSent();
        const std::uint32_t heldBefore = HealthyFrames();
        // The window answers all along: no stall beyond a few refreshes.
        EXPECT_LT(LongestStall(3000), 400);
        ASSERT_TRUE(m_app->GetMainWindow()->OnCommand(2347)); // stop
        ASSERT_FALSE(Recording());
        const std::uint64_t sent = m_healthy.FramesSent() - sentBefore;
        const std::uint32_t held = HealthyFrames() - heldBefore;
        // Every frame sent in the window is held, give or take those on the line at its ends.
        EXPECT_GT(sent, 150u);
        EXPECT_LE(held, sent + 3);
        EXPECT_GE(held + 3, sent);
        // What memory grows by is the samples recorded (the flood's are real frames, kept as
        // any others) and the display's values of them, nothing that piles up elsewhere: the
        // display holds a float per value in its columns and caches, growing by doubling.
        const double sampleKb =
            static_cast<double>(TotalSamples() - samplesBefore) * SingleValueRecord::kSize / 1024;
        EXPECT_LT(sim::ResidentMemoryKb() - memoryBefore, 4 * sampleKb + 16 * 1024) << sampleKb;
        m_hostile.WithState(
            [](sim::DeviceState& s)
            {
                s.noiseStream = false;
                s.paced = true;
            });
        ASSERT_TRUE(m_app->GetMainWindow()->OnCommand(2346)); // start again
        ASSERT_TRUE(WaitFor([&] { return Recording() && HealthyFrames() > heldBefore + held + 20; }));
    }
}

TEST_F(HostileDeviceTest, NoiseAnsweringEveryCommandFailsTheCommandAndTheOtherMeterRecordsOn)
{
    m_hostile.WithState([](sim::DeviceState& s) { s.noiseReplies = true; });
    // The output wire (registers) and deleting the alarms, both of device 1.
    for (const int command : {5401 + 1, 4901 + 1})
    {
        SCOPED_TRACE(command);
        m_boxes.Clear();
        const std::uint32_t before = HealthyFrames();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(m_app->GetMainWindow()->OnCommand(command));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(m_app->LastDeviceResult(), 0);
        EXPECT_EQ(m_boxes.Shown().size(), 1u);
        EXPECT_EQ(m_core.modalCommandBusy.load(), 0);
        EXPECT_TRUE(m_healthy.IsStreaming());
        EXPECT_TRUE(Recording());
        EXPECT_TRUE(WaitFor([&] { return HealthyFrames() > before + 30; }, 10000));
    }
}
