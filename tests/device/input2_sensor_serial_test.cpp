/*
 * Runs SetInput2SensorOnDevice as a whole, from the preset to the programmed device, and checks
 * what the user is told and what the record keeps. A recorder stands in for the user interface
 * during the call, and the simulated device is inspected once it streams again. Firmware that is
 * too old is turned away before any table block is stored.
 */
#include "CommandRig.h"
#include "device/DeviceCommandMode.h"
#include "device/Input2Presets.h"
#include "device/Input2Sensor.h"
#include "res/StringTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using testrig::Model;
using testrig::RecordRig;

struct Recorder : testrig::MessageRecorder
{
    std::vector<std::string> status;
    void SetStatusText(const std::string& text) override { status.push_back(text); }
};

// Registers the recorder for one scope. The destructor also runs when an ASSERT leaves the test
// early, and it unregisters before the recorder itself is destroyed, so no dangling pointer stays
// behind.
struct ScopedUi
{
    Recorder recorder;
    ScopedUi() { SetUserInterface(&recorder); }
    ~ScopedUi() { SetUserInterface(nullptr); }
};

std::string Text(unsigned id)
{
    return std::string(res::LoadString(id));
}

// A batch, marked by a non-null result pointer, hides the success message but not a failure.
TEST(Input2Sensor, ProgramsThePresetAndTellsTheUser)
{
    struct Case
    {
        const char* name;
        int group, index;
        bool batch;
        bool nackTable;
        int result;
        std::vector<std::pair<std::string, unsigned>> shown;
    };
    const std::string celsius = Text(2962);
    const Case cases[] = {
        {"air temperature in Celsius",
         2,
         1,
         false,
         false,
         1,
         {{Text(3104) + celsius, IUserInterface::kIconInformation}}},
        {"in a batch success is silent", 2, 1, true, false, 1, {}},
        {"refused table, also in a batch",
         2,
         1,
         true,
         true,
         0,
         {{Text(3105) + celsius, IUserInterface::kIconExclamation}}},
        {"no curve behind the preset",
         2,
         12,
         false,
         false,
         0,
         {{Text(3171), IUserInterface::kIconInformation}}},
        {"raw values show nothing on success", 0, 0, false, false, 1, {}},
    };
    int com = 150;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordRig rig(Model(4, 14), com++);
        rig.device.WithState(
            [&](sim::DeviceState& s)
            {
                s.config[0] = 0x08;
                // Block 2 is refused in the failing row; with -1 none is.
                s.nackTableBlock = c.nackTable ? 2 : -1;
            });
        ASSERT_TRUE(rig.Start(4, 14));
        // Created after Start, so it records only what follows.
        ScopedUi ui;
        CDeviceCommandMode mode;
        int batchResult = -1;
        Input2TableBuild built;
        EXPECT_EQ(SetInput2SensorOnDevice(mode, &rig.record, c.group, c.index,
                                          c.batch ? &batchResult : nullptr, &built),
                  c.result);
        EXPECT_EQ(ui.recorder.shown, c.shown);
        // -1 must survive where no pointer was passed.
        EXPECT_EQ(batchResult, c.batch ? c.result : -1);
        EXPECT_TRUE(rig.WaitStreaming(true, 10000)) << "command mode ends with the exit byte";
        const auto config = rig.device.WithState([](sim::DeviceState& s) { return s.config; });
        if (c.result)
        {
            EXPECT_EQ(ui.recorder.status, std::vector<std::string>{Text(2912)});
            EXPECT_EQ(config[0] & 0x18, 0x10) << "characteristic in use, no raw data";
            // The size is asserted first because the comparison below reads 256 bytes from the
            // record's block.
            ASSERT_EQ(rig.record.ConfigBlock().size(), 256u);
            EXPECT_TRUE(std::equal(config.begin(), config.end(), rig.record.ConfigBlock().begin()));
        }
        else
        {
            // After a failure the device's first configuration byte is unchanged and the record
            // has not taken over a block.
            EXPECT_EQ(config[0], 0x08);
            EXPECT_TRUE(rig.record.ConfigBlock().empty());
        }
    }
}

// Version 13 gets message 2944 and no status text, whereas version 14 is programmed in the test
// above. The device must still return to streaming.
TEST(Input2Sensor, OlderFirmwareIsNotSupported)
{
    RecordRig rig(Model(4, 13), 160);
    ASSERT_TRUE(rig.Start(4, 13));
    ScopedUi ui;
    CDeviceCommandMode mode;
    EXPECT_EQ(SetInput2SensorOnDevice(mode, &rig.record, 2, 1), 0);
    ASSERT_EQ(ui.recorder.shown.size(), 1u);
    EXPECT_EQ(ui.recorder.shown[0].first, Text(2944));
    EXPECT_TRUE(ui.recorder.status.empty());
    EXPECT_EQ(rig.device.WithState([](sim::DeviceState& s) { return s.tableBlocksStored; }), 0);
    EXPECT_TRUE(rig.WaitStreaming(true, 10000));
}

} // namespace
