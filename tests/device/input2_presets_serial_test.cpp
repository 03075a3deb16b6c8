/*
 * Programs input 2 tables into a simulated device over a serial port and reads them back through
 * the conversion. BuildInput2Table makes the table, ProgramInput2TableIntoDevice sends it and
 * returns the resulting configuration block, and ConvertInput2Value later fetches the table into a
 * cache. Programming follows a successful MakeInitialContact, and the device has to be streaming
 * again afterwards, whether the table was taken or refused.
 */
#include "device/Input2Presets.h"
#include "device/SerialPort_Velmarist.h"
#include "logdata/SensorCurve.h"
#include "sim/DeviceSimulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace
{

// device is declared before port, so the port is destroyed first and the simulated device outlives
// it.
struct Rig
{
    sim::DeviceSimulator device{4};
    SerialPort_Velmarist port;
    int com;
    // The port name uses the argument because port is initialised before com, which has no value
    // yet at that point.
    explicit Rig(int comNumber) : port("COM" + std::to_string(comNumber)), com(comNumber) {}
    // The port is opened only if the simulator could attach to the same number.
    bool Start() { return device.Attach(com) && port.Reopen() == 1; }
};

// Gives 1 for zero or negative decimals and 100 for 2.
double Power10(int decimals)
{
    double p = 1.0;
    for (int i = 0; i < decimals; ++i)
        p *= 10.0;
    return p;
}

TEST(Input2Device, ProgramsAPresetAndReadsItBack)
{
    // 3.5 bar boost sensor: bar x 100 above 0, mmHg below, negatives allowed.
    Rig rig(71);
    rig.device.WithState(
        [](sim::DeviceState& s)
        {
            s.config[0] = 0x09; // raw data on, resistance sensor
            s.config[5] = 0x5C; // a byte the programming must keep
        });
    ASSERT_TRUE(rig.Start());
    ASSERT_EQ(rig.port.MakeInitialContact(nullptr), 1);

    Input2TableBuild table;
    ASSERT_EQ(BuildInput2Table(1, 2, table), 1);
    std::array<std::uint8_t, 256> config{};
    ASSERT_EQ(ProgramInput2TableIntoDevice(rig.port, table, config.data()), 1);

    // Both arrays are copied in one WithState call, so they show the same moment.
    const auto kept = rig.device.WithState([](sim::DeviceState& s)
                                           { return std::make_pair(s.config, s.input2Table); });
    // 0x09 loses bits 0x01 and 0x08 and gains 0x10.
    EXPECT_EQ(kept.first[0], 0x10); // voltage sensor, no raw data, characteristic in use
    EXPECT_EQ(kept.first[5], 0x5C);
    // The page entries sit from byte 32 of the block on, the two format bytes at 80 and 81.
    EXPECT_TRUE(std::equal(table.pageInfo.begin(), table.pageInfo.end(), kept.first.begin() + 32));
    EXPECT_EQ(kept.first[80],
              SerialPort_Velmarist::Input2FormatByte(table.decimals[0], table.multiplier[0]));
    EXPECT_EQ(kept.first[81],
              SerialPort_Velmarist::Input2FormatByte(table.decimals[1], table.multiplier[1]));
    EXPECT_TRUE(std::equal(table.lowBytes.begin(), table.lowBytes.end(), kept.second.begin()));
    EXPECT_TRUE(std::equal(config.begin(), config.end(), kept.first.begin()));
    ASSERT_TRUE(rig.device.WaitFor([](const sim::DeviceState& s) { return s.streaming; }, 10000))
        << "the exit byte ends command mode";

    // Read back through the conversion: raw 0 is the vacuum end, raw 1023 the top of the curve.
    CSensorCurve curve;
    // 6 is the curve preset behind group 1, index 2.
    const std::vector<std::int16_t> values = curve.BuildTable(6);
    Input2TableCache cache;
    int ascending = 0;
    struct Probe
    {
        int raw;
    };
    for (Probe p : {Probe{0}, Probe{300}, Probe{512}, Probe{1023}})
    {
        SCOPED_TRACE(p.raw);
        float value = static_cast<float>(p.raw);
        ASSERT_EQ(ConvertInput2Value(&cache, &rig.port, ascending, value, kInput2RawToValue), 1);
        const int v = values[static_cast<std::size_t>(p.raw)];
        const int decimals = v < 0 ? curve.DecimalsNegative() : curve.DecimalsPositive();
        // Allows half a unit of the last decimal plus float error: with two decimals, 0.005 +
        // 0.0001.
        EXPECT_NEAR(value, v / Power10(decimals), 0.5 / Power10(decimals) + 1e-4);
        EXPECT_EQ(ascending, 1);
    }
    EXPECT_TRUE(cache.filled);
    // A second lookup comes from the cache: the device is not asked again.
    const int contacts = rig.device.WithState([](sim::DeviceState& s) { return s.contacts; });
    float value = cache.values[700];
    ASSERT_EQ(ConvertInput2Value(&cache, &rig.port, ascending, value, kInput2ValueToRaw), 1);
    // Neighbouring positions may hold the same value, so the way back may end below 700 as long as
    // the entry there is equal.
    EXPECT_LE(value, 700.0f);
    EXPECT_EQ(cache.values[static_cast<std::size_t>(value)], cache.values[700]);
    EXPECT_EQ(rig.device.WithState([](sim::DeviceState& s) { return s.contacts; }), contacts);
}

// The configuration block must stay unwritten after a refused block, or its page entries would
// describe a table the device never took completely.
TEST(Input2Device, RefusedTableBlockFailsAndStillEndsCommandMode)
{
    Rig rig(72);
    rig.device.WithState([](sim::DeviceState& s) { s.nackTableBlock = 3; });
    ASSERT_TRUE(rig.Start());
    ASSERT_EQ(rig.port.MakeInitialContact(nullptr), 1);
    Input2TableBuild table;
    ASSERT_EQ(BuildInput2Table(2, 1, table), 1);
    std::array<std::uint8_t, 256> config{};
    EXPECT_EQ(ProgramInput2TableIntoDevice(rig.port, table, config.data()), 0);
    EXPECT_TRUE(rig.device.WaitFor([](const sim::DeviceState& s) { return s.streaming; }, 10000));
    EXPECT_EQ(rig.device.WithState([](sim::DeviceState& s) { return s.configWrites; }), 0);
}

// The failed conversion leaves the input at 10.0 and the cache empty and unfilled, so no partial
// table can pass for a complete one.
TEST(Input2Device, SilentDeviceGivesNoTableAndClearsTheCache)
{
    Rig rig(73);
    rig.device.WithState([](sim::DeviceState& s) { s.keepStreaming = true; });
    ASSERT_TRUE(rig.Start());
    Input2TableCache cache;
    int ascending = 0;
    float value = 10.0f;
    EXPECT_EQ(ConvertInput2Value(&cache, &rig.port, ascending, value, kInput2RawToValue), 0);
    EXPECT_FALSE(cache.filled);
    EXPECT_TRUE(cache.values.empty());
    EXPECT_FLOAT_EQ(value, 10.0f);
}

} // namespace
