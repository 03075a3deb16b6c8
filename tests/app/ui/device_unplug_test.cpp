// A meter pulled in the middle of a device command, in the running application with a second,
// healthy meter recording: the command ends within its time-outs and reports its failure, the
// healthy meter is not left in command mode, and its recording goes on.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "AppShellFixture.h"
#include "app/ui/MainFrame.h"
#include "logdata/FileStructDataHeader.h"

using namespace shell_test;

namespace
{

constexpr int kVictimCom = 80;
constexpr int kHealthyCom = 81;

class DeviceUnplugTest : public AppShellTest
{
protected:
    // The samples of the log that carry one of the healthy meter's parameter ids.
    std::uint32_t HealthySamples() { return DeviceSampleCount(m_core, 1, false); }
};

struct Case
{
    const char* name;
    int victimType;
    int command;            // base; the victim is device 0
    std::uint8_t trigger;   // the command byte the pull follows (0: half of the exchange)
    int bytesAfterTrigger;  // bytes of it and behind it that still reach the device
    unsigned message;       // the failure message (its start, for a text with a name behind)
};

} // namespace

TEST_F(DeviceUnplugTest, PulledMeterEndsTheCommandWithItsMessageAndTheOtherMeterRecordsOn)
{
    const std::vector<Case> cases = {
        {"register exchange (output wire, register path)", 2, 5401, 0, 0, 2660},
        {"256-byte block write (output wire, block path)", 4, 5401, 'q', 100, 2660},
        {"1024-byte table write (user input 2 preset)", 4, 8401, 'P', 300, 3105},
        {"alarm exchange (delete all alarms)", 2, 4901, 0, 0, 2655},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A type-2 meter of a firmware that has the output-wire register.
        sim::DeviceModel model;
        sim::ModelForType(c.victimType, model);
        if (c.victimType == 2)
            model.firmwareVersion = 13;
        sim::DeviceSimulator victim(model);
        sim::DeviceSimulator healthy(2);
        ASSERT_TRUE(victim.Attach(kVictimCom));
        ASSERT_TRUE(healthy.Attach(kHealthyCom));
        // The victim is device 0, the healthy meter device 1.
        WriteStartupDevices({{c.victimType, kVictimCom}, {2, kHealthyCom}});
        ASSERT_EQ(Start(), 1);
        CMainFrame* frame = m_app->GetMainWindow();
        ASSERT_TRUE(frame->OnCommand(2344)); // record
        ASSERT_TRUE(WaitFor([&] { return HealthySamples() > 20; }));

        // A first run with the meter in place gives the bytes the command sends.
        m_driver = [](ui::Dialog& d) { d.SendCommand(ui::IDOK); };
        victim.WithState([](sim::DeviceState& s) { s.received.clear(); });
        EXPECT_TRUE(frame->OnCommand(c.command));
        ASSERT_EQ(m_app->LastDeviceResult(), 1) << (Shown().empty() ? QString() : Shown()[0]).toStdString();
        const std::vector<std::uint8_t> sent =
            victim.WithState([](sim::DeviceState& s) { return s.received; });
        std::size_t pullAt = sent.size() / 2;
        if (c.trigger)
        {
            const auto at = std::find(sent.begin() + 3, sent.end(), c.trigger);
            ASSERT_NE(at, sent.end());
            pullAt = static_cast<std::size_t>(at - sent.begin()) +
                     static_cast<std::size_t>(c.bytesAfterTrigger);
            ASSERT_LT(pullAt, sent.size());
        }
        ASSERT_TRUE(WaitFor([&] { return Recording() && victim.IsStreaming(); }));

        // The same command, with the meter pulled after those bytes.
        m_boxes.Clear();
        victim.WithState([&](sim::DeviceState& s) { s.unplugAfterBytes = static_cast<int>(pullAt); });
        const std::uint32_t before = HealthySamples();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(frame->OnCommand(c.command));
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(victim.IsPlugged());
        EXPECT_EQ(m_app->LastDeviceResult(), 0);
        EXPECT_LT(took, std::chrono::seconds(10));
        const std::vector<QString> shown = Shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].startsWith(Text(c.message))) << shown[0].toStdString();
        EXPECT_EQ(m_core.modalCommandBusy.load(), 0);

        // The healthy meter streams and is recorded again.
        EXPECT_TRUE(healthy.IsStreaming());
        EXPECT_TRUE(Recording());
        EXPECT_TRUE(WaitFor([&] { return HealthySamples() > before + 30; }, 10000));
        EXPECT_TRUE(healthy.IsStreaming());

        m_app->ExitInstance();
        m_app.reset();
        StopRecordingThread(m_core);
    }
}
