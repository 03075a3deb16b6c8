/*
 * Exercises the commands that read or change settings on a connected device: live configuration
 * bits, calibration, switch point, options, factory defaults, menu checks and pressure display.
 * Most tests start an OpsRig, plant state in the simulated device, call one operation and then
 * compare its result with the messages shown, the bytes sent and the values stored. Many cases
 * make the device ignore stores or use a version that lacks a feature, since failures must be
 * reported and the device must usually go back to streaming. The menu test needs no started device
 * and looks only at the recorded menu changes.
 */
#include "device/OpsRig.h"

#include <gtest/gtest.h>

#include <algorithm>

using opsrig::Bytes;
using opsrig::OpsRig;
using opsrig::Seq;
using testrig::Model;
using testrig::Printable;

namespace
{

int g_com = 200;
constexpr unsigned kInfo = IUserInterface::kIconInformation;
constexpr unsigned kWarn = IUserInterface::kIconExclamation;

// Compares only the end of the traffic, for tests where the bytes sent before it are not of
// interest. The size test must come first, or the subtraction would step before the start of a
// shorter sequence.
bool EndsWith(const Bytes& all, const Bytes& tail)
{
    return all.size() >= tail.size() &&
           std::equal(tail.begin(), tail.end(),
                      all.end() - static_cast<std::ptrdiff_t>(tail.size()));
}

// The part has to occur as one unbroken run, so matching bytes scattered through the traffic do
// not count.
bool Contains(const Bytes& all, const Bytes& part)
{
    return std::search(all.begin(), all.end(), part.begin(), part.end()) != all.end();
}

} // namespace

TEST(LiveConfigByte, TakesTheBitsOfTheNewestFrame)
{
    struct Case
    {
        int type;
        int frameLength;
        int bits;
        std::int32_t expected;
    };
    const Case cases[] = {
        {2, 14, 0x03, 0x03},
        {2, 14, 0x01, 0x01},
        {4, 17, 0x02, 0x02},
        {1, 13, 0x03, 255}, // a 13-byte frame carries no configuration bits
    };
    for (const Case& c : cases)
    {
        sim::DeviceModel model = Model(c.type, 9);
        // The length is overridden before the rig takes the model, so the frames have the size of
        // the case whatever the type would give.
        model.frameLength = c.frameLength;
        OpsRig rig(model, ++g_com);
        ASSERT_TRUE(rig.Start(c.type, 9));
        // The bits change after the start, so a value left from the first frames would not pass.
        rig.device.WithState([&](sim::DeviceState& s) { s.values.configBits = c.bits; });
        EXPECT_EQ(ReadLiveConfigByte(rig.record, 1), 1);
        EXPECT_EQ(rig.record->ConfigByte(), c.expected) << "type " << c.type;
    }
}

TEST(LiveConfigByte, NoFrameIsUnknownAndNoPortFails)
{
    OpsRig rig(Model(2, 9), ++g_com);
    ASSERT_TRUE(rig.Start(2, 9));
    // A known value is planted first, to show that a read without a frame replaces it with 255 and
    // does not keep the stale 1.
    rig.record->SetConfigByte(1);
    ASSERT_EQ(rig.Port()->MakeInitialContact(nullptr), 1); // the device stops sending
    EXPECT_EQ(ReadLiveConfigByte(rig.record, 1), 1);
    EXPECT_EQ(rig.record->ConfigByte(), 255);

    // Having no port, or no record at all, returns 0. That differs from the open but silent port
    // above, which returns 1 with an unknown value.
    CFileStruct_DeviceRecord bare;
    EXPECT_EQ(ReadLiveConfigByte(&bare, 0), 0);
    EXPECT_EQ(ReadLiveConfigByte(nullptr, 0), 0);
}

TEST(LiveConfigByte, LongFramesUpdateTheInput2Decimals)
{
    OpsRig rig(Model(4, 14), ++g_com);
    ASSERT_TRUE(rig.Start(4, 14));
    rig.device.WithState(
        [](sim::DeviceState& s)
        {
            s.values.input2 = -250;
            s.values.input2Format = 0x83; // decimals code 3: two decimals
        });
    // Starting from 0 makes the first read a real change, from 0 to 2, which raises the changed
    // flag. The second read finds 2 again and must lower the flag.
    rig.record->Input2DecimalsNegative = 0;
    ASSERT_EQ(ReadLiveConfigByte(rig.record, 1), 1);
    EXPECT_EQ(rig.record->Input2DecimalsNegative, 2);
    EXPECT_EQ(rig.record->Input2DecimalsChanged, 1);
    ASSERT_EQ(ReadLiveConfigByte(rig.record, 1), 1);
    EXPECT_EQ(rig.record->Input2DecimalsChanged, 0);
}

TEST(OneShotCommand, EndsWithTheEndByteOfTheType)
{
    struct Case
    {
        int type, version;
        std::uint8_t end;
    };
    // The end byte is added by the call and not by the caller: '7' for types 2 and 3 here, '0' for
    // type 4.
    for (const Case c : {Case{2, 9, '7'}, Case{4, 14, '0'}, Case{3, 6, '7'}})
    {
        OpsRig rig(Model(c.type, c.version), ++g_com);
        ASSERT_TRUE(rig.Start(c.type, c.version));
        const std::uint8_t bytes[2] = {'4', '6'};
        EXPECT_EQ(SendOneShotCommand(rig.record, bytes, 2), 1);
        EXPECT_EQ(rig.SentAfterContactSettled(), Seq({'4', '6', c.end})) << "type " << c.type;
        EXPECT_TRUE(rig.WaitStreaming());
        // Both configuration bits are set afterwards, so the device carried out the two bytes and
        // did not merely receive them.
        EXPECT_EQ(rig.device.WithState([](sim::DeviceState& s) { return s.values.configBits; }), 3);
    }
    CFileStruct_DeviceRecord bare;
    const std::uint8_t b = '4';
    EXPECT_EQ(SendOneShotCommand(&bare, &b, 1), 0);
}

TEST(PressureCalibration, RepliesMessagesAndBatch)
{
    struct Case
    {
        int calibrate;
        bool sensorMissing;
        int batch;
        int result;
        // Zero occurs only for a success inside a batch, which must stay silent. A missing sensor
        // shows its message in a batch as well.
        int message; // 0: none
        unsigned icon;
    };
    const Case cases[] = {
        {1, false, 0, 1, 2610, kInfo}, {0, false, 0, 1, 2611, kInfo}, {1, true, 0, 0, 2612, kWarn},
        {1, true, 1, 0, 2612, kWarn},  {1, false, 1, 1, 0, kInfo},
    };
    for (const Case& c : cases)
    {
        OpsRig rig(Model(2, 9), ++g_com);
        ASSERT_TRUE(rig.Start(2, 9));
        rig.device.WithState([&](sim::DeviceState& s)
                             { s.pressureSensorMissing = c.sensorMissing; });
        rig.app.batchFlag = c.batch;
        // The 7 is neither possible result, so a batch run passes only if the call writes its own
        // result here.
        rig.app.batchResult = 7;
        EXPECT_EQ(rig.ops.CalibratePressureSensor(0, c.calibrate), c.result);
        // The engine warning comes first, only outside a batch.
        EXPECT_EQ(rig.ui.Showed(2514, IUserInterface::kIconStop), c.batch == 0);
        if (c.message)
        {
            EXPECT_TRUE(rig.ui.Showed(static_cast<unsigned>(c.message), c.icon));
        }
        else
        {
            // Nothing at all may be shown, and that includes the engine warning.
            EXPECT_EQ(rig.ui.shown.size(), 0u);
        }
        if (c.batch)
        {
            EXPECT_EQ(rig.app.batchResult, c.result);
        }
        EXPECT_TRUE(rig.WaitStreaming());
    }
}

TEST(PressureCalibration, UnsupportedDeviceMarksTheMenus)
{
    // Version 5 is too old for calibration, while version 9 above accepts it. The refusal must
    // come before any calibration reaches the device, hence the count of 0 below.
    OpsRig rig(Model(2, 5), ++g_com);
    ASSERT_TRUE(rig.Start(2, 5));
    EXPECT_EQ(rig.ops.CalibratePressureSensor(0, 1), 0);
    EXPECT_TRUE(rig.ui.Showed(2513, kWarn));
    EXPECT_EQ(rig.ui.menusDirty, 1);
    EXPECT_EQ(rig.device.WithState([](sim::DeviceState& s) { return s.calibrations; }), 0);
    EXPECT_TRUE(rig.WaitStreaming());
}

TEST(SwitchPoint, ResetReadsTheStandardValueBack)
{
    struct Case
    {
        bool storesIgnored;
        int result;
        unsigned message;
        unsigned icon;
    };
    for (const Case c : {Case{false, 1, 2651, kInfo}, Case{true, 0, 2608, kWarn}})
    {
        OpsRig rig(Model(2, 9), ++g_com);
        ASSERT_TRUE(rig.Start(2, 9));
        rig.device.WithState(
            [&](sim::DeviceState& s)
            {
                // Starts away from the standard value 0x93. If the store is ignored, reading back
                // gives 0x90 and the call has to report failure.
                s.registers[0x0C] = 0x90;
                s.registerStoresIgnored = c.storesIgnored;
            });
        EXPECT_EQ(rig.ops.SetSwitchPoint(0, 0), c.result);
        EXPECT_TRUE(rig.ui.Showed(c.message, c.icon));
        // The write names 0x0B, one below register 0x0C, while the read that follows names 0x0C
        // itself. Both cases send the same bytes, because a lost store shows only in the reply.
        EXPECT_TRUE(EndsWith(rig.SentAfterContactSettled(),
                             Seq({'B', 0x0B, 0x93, '\n', 'B', 0x0C, '\t', '1'})))
            << Printable(rig.SentAfterContactSettled());
        EXPECT_TRUE(rig.WaitStreaming());
    }
}

TEST(SwitchPoint, ShiftWithTheDialog)
{
    struct Case
    {
        int answer;
        int choice;
        int result;
        std::uint8_t stored;
        // Number of register stores expected. It tells an unchanged value that was skipped from
        // one that was written again, as both leave 0x93 behind.
        int stores;
    };
    const Case cases[] = {
        {IUserInterface::kAnswerCancel, 0x88, 1, 0x93, 0}, // cancelled: nothing more sent
        {IUserInterface::kAnswerOk, 0x93, 1, 0x93, 0},     // unchanged
        {IUserInterface::kAnswerOk, 0x88, 1, 0x88, 1},
        {IUserInterface::kAnswerOk, 300, 0, 0x93, 0}, // beyond one byte: refused
    };
    for (const Case& c : cases)
    {
        OpsRig rig(Model(4, 14), ++g_com);
        ASSERT_TRUE(rig.Start(4, 14));
        rig.ui.switchPointAnswer = c.answer;
        rig.ui.switchPointChoice = c.choice;
        EXPECT_EQ(rig.ops.SetSwitchPoint(0, 1), c.result) << c.choice;
        // The dialog must open on the value read from the device, also in the cases that end in a
        // refusal or a cancel.
        EXPECT_EQ(rig.ui.switchPointShown, 0x93);
        EXPECT_TRUE(rig.WaitStreaming());
        rig.SentAfterContactSettled();
        rig.device.WithState(
            [&](sim::DeviceState& s)
            {
                EXPECT_EQ(s.registers[0x0C], c.stored);
                EXPECT_EQ(s.registerStores, c.stores);
            });
        if (c.stores)
        {
            EXPECT_TRUE(rig.ui.Showed(2649, kInfo));
        }
        if (!c.result)
        {
            EXPECT_TRUE(rig.ui.Showed(2608, kWarn));
        }
    }
}

TEST(DeviceOptions, RegisterDevicesSetTheirBitsAndUnit)
{
    struct Case
    {
        int version;
        // A value of -1 leaves that option alone; 0 and 1 are both real choices.
        int wire9, unit, bit75;
        std::uint8_t before, after;
        Bytes tail;
        unsigned message;
    };
    const Case cases[] = {
        {13, -1, 1, 1, 0x01, 0x03, Seq({'\t', '6', '6', '7'}), 3109},
        {13, -1, 0, 0, 0x03, 0x01, Seq({'\t', '5', '5', '7'}), 3106},
        {11, 1, -1, -1, 0x02, 0x03, Seq({0x0E, '\t', '1'}), 2653},
        {11, 0, -1, -1, 0x03, 0x02, Seq({0x0E, '\t', '1'}), 2654},
    };
    for (const Case& c : cases)
    {
        OpsRig rig(Model(2, c.version), ++g_com);
        ASSERT_TRUE(rig.Start(2, c.version));
        rig.device.WithState([&](sim::DeviceState& s) { s.registers[0x0E] = c.before; });
        EXPECT_EQ(rig.ops.SetDeviceOptions(0, 0, c.wire9, c.unit, c.bit75, -1, -1, -1, -1), 1);
        EXPECT_TRUE(rig.ui.Showed(c.message, kInfo));
        const Bytes sent = rig.SentAfterContactSettled();
        // With a unit chosen the traffic ends in the unit byte sent twice and '7'. Without one it
        // ends with the register being read back and '1'.
        EXPECT_TRUE(EndsWith(sent, c.tail)) << Printable(sent);
        EXPECT_TRUE(Contains(sent, Seq({0x0D, c.after, '\n'}))) << Printable(sent);
        EXPECT_TRUE(rig.WaitStreaming());
        rig.device.WithState([&](sim::DeviceState& s) { EXPECT_EQ(s.registers[0x0E], c.after); });
    }
}

TEST(DeviceOptions, Type4WritesTheBlockAndKeepsIt)
{
    struct Case
    {
        int unit, bit75, sensorType, bit150, raw;
        std::uint8_t before, after;
        unsigned message;
    };
    const Case cases[] = {
        {0, 0, -1, 1, -1, 0x02, 0x04, 3110},
        {1, 0, -1, 1, -1, 0x02, 0x04, 3111},
        {-1, -1, 1, -1, -1, 0x10, 0x11, 2945},
        {-1, -1, -1, -1, 1, 0x00, 0x08, 2949},
    };
    for (const Case& c : cases)
    {
        OpsRig rig(Model(4, 14), ++g_com);
        ASSERT_TRUE(rig.Start(4, 14));
        rig.device.WithState(
            [&](sim::DeviceState& s)
            {
                s.config[0] = c.before;
                // Byte 200 lies beyond the 128 bytes that are written. It must still reach the
                // record, whose copy covers all 256.
                s.config[200] = 0x5C;
            });
        EXPECT_EQ(
            rig.ops.SetDeviceOptions(0, 0, -1, c.unit, c.bit75, c.sensorType, c.bit150, c.raw, -1),
            1);
        EXPECT_TRUE(rig.ui.Showed(c.message, kInfo));
        const Bytes sent = rig.SentAfterContactSettled();
        if (c.unit >= 0)
        {
            // The unit byte is sent twice, '6' for unit 1 and '5' for unit 0, followed by the
            // type-4 end byte '0'.
            const int u = c.unit ? '6' : '5';
            EXPECT_TRUE(EndsWith(sent, Seq({u, u, '0'}))) << Printable(sent);
        }
        else
        {
            EXPECT_TRUE(EndsWith(sent, Seq({'1'}))) << Printable(sent);
        }
        EXPECT_TRUE(rig.WaitStreaming());
        rig.device.WithState(
            [&](sim::DeviceState& s)
            {
                EXPECT_EQ(s.config[0], c.after);
                EXPECT_EQ(s.lastConfigWriteLength, 128);
            });
        ASSERT_EQ(rig.record->ConfigBlock().size(), 256u);
        EXPECT_EQ(rig.record->ConfigBlock()[0], c.after);
        EXPECT_EQ(rig.record->ConfigBlock()[200], 0x5C);
    }
}

TEST(DeviceOptions, NothingToDoUnsupportedAndFailures)
{
    {
        // A 150 psi bit of 0 on a register device is no choice at all.
        OpsRig rig(Model(2, 13), ++g_com);
        ASSERT_TRUE(rig.Start(2, 13));
        EXPECT_EQ(rig.ops.SetDeviceOptions(0, 0, -1, -1, -1, -1, 0, -1, -1), 0);
        // No contact was made, so the empty request was turned down before the device was
        // disturbed.
        EXPECT_EQ(rig.device.WithState([](sim::DeviceState& s) { return s.contacts; }), 0);
    }
    {
        // Version 12 is one short of the version 13 that accepts this same request in the test
        // above.
        OpsRig rig(Model(2, 12), ++g_com);
        ASSERT_TRUE(rig.Start(2, 12));
        EXPECT_EQ(rig.ops.SetDeviceOptions(0, 0, -1, 0, 1, -1, -1, -1, -1), 0);
        EXPECT_TRUE(rig.ui.Showed(2647, kWarn));
        EXPECT_EQ(rig.ui.menusDirty, 1);
        EXPECT_TRUE(rig.WaitStreaming());
    }
    {
        // The 150 psi range needs a type-4 device from firmware 14.
        OpsRig rig(Model(4, 13), ++g_com);
        ASSERT_TRUE(rig.Start(4, 13));
        EXPECT_EQ(rig.ops.SetDeviceOptions(0, 0, -1, 0, 0, -1, 1, -1, -1), 0);
        EXPECT_TRUE(rig.ui.Showed(2944, kWarn));
        EXPECT_TRUE(rig.WaitStreaming());
    }
    {
        // The device does not keep the value: failure told, also in a batch, and the device
        // streams again.
        OpsRig rig(Model(2, 13), ++g_com);
        ASSERT_TRUE(rig.Start(2, 13));
        rig.device.WithState([](sim::DeviceState& s) { s.registerStoresIgnored = true; });
        rig.app.batchFlag = 1;
        // Preset to success, so the 0 expected below can only come from the failing call.
        rig.app.batchResult = 1;
        EXPECT_EQ(rig.ops.SetDeviceOptions(0, 0, -1, 0, 1, -1, -1, -1, -1), 0);
        EXPECT_TRUE(rig.ui.Showed(2660, kWarn));
        EXPECT_EQ(rig.app.batchResult, 0);
        // The traffic stops after the read-back and '1'. The unit bytes are not sent once the
        // stored value proves wrong.
        EXPECT_TRUE(EndsWith(rig.SentAfterContactSettled(), Seq({'\t', '1'})));
        EXPECT_TRUE(rig.WaitStreaming());
    }
    {
        // In command mode for the caller: a failure still leaves the device streaming.
        OpsRig rig(Model(2, 14), ++g_com);
        ASSERT_TRUE(rig.Start(2, 14));
        rig.device.WithState([](sim::DeviceState& s) { s.registerStoresIgnored = true; });
        EXPECT_EQ(rig.ops.SetDeviceOptions(0, 1, -1, 1, 1, -1, -1, -1, -1), 0);
        EXPECT_TRUE(rig.WaitStreaming());
    }
}

TEST(FactoryDefaults, WritesTheImageAndKeepsTheDevicesOwnBytes)
{
    OpsRig rig(Model(4, 14), ++g_com);
    ASSERT_TRUE(rig.Start(4, 14));
    rig.device.WithState(
        [](sim::DeviceState& s)
        {
            // XOR with a constant gives each of the 256 positions a different value, so a shifted
            // or partly copied block cannot pass unnoticed. Position 128, for example, holds 0x80
            // ^ 0xA5 = 0x25.
            for (std::size_t i = 0; i < s.config.size(); ++i)
                s.config[i] = static_cast<std::uint8_t>(i ^ 0xA5);
        });
    EXPECT_EQ(rig.ops.WriteFactoryDefaults(0, rig.record), 1);
    const auto& image = FactoryDefaultImage();
    // A few bytes of the image are pinned here, because the loop below compares with the image
    // itself and would not notice a change in it.
    EXPECT_EQ(image[0], 0x10);
    EXPECT_EQ(image[17], 0x03);
    EXPECT_EQ(image[80], 0x83);
    EXPECT_EQ(image[127], 0xFF);
    ASSERT_EQ(rig.record->ConfigBlock().size(), 256u);
    for (int i = 0; i < 256; ++i)
    {
        // The first 128 bytes come from the image, and the upper half must still hold the device's
        // own pattern.
        const std::uint8_t want =
            i < 128 ? image[static_cast<std::size_t>(i)] : static_cast<std::uint8_t>(i ^ 0xA5);
        ASSERT_EQ(rig.record->ConfigBlock()[static_cast<std::size_t>(i)], want) << i;
    }
    rig.device.WithState(
        [&](sim::DeviceState& s)
        { EXPECT_TRUE(std::equal(image.begin(), image.end(), s.config.begin())); });
    // New defaults also change the alarms, so the display must receive one table, for device 0.
    ASSERT_EQ(rig.ui.alarmsApplied.size(), 1u);
    EXPECT_EQ(rig.ui.alarmsApplied[0].first, 0);
    EXPECT_TRUE(rig.WaitStreaming());

    // A register device has no such block to fill, so the call must refuse it.
    OpsRig other(Model(2, 13), ++g_com);
    ASSERT_TRUE(other.Start(2, 13));
    EXPECT_EQ(other.ops.WriteFactoryDefaults(0, other.record), 0);
}

TEST(CommandDevice, FindsOpensOrRefuses)
{
    {
        OpsRig rig(Model(2, 9), ++g_com);
        ASSERT_TRUE(rig.Start(2, 9, false));
        CFileStruct_DeviceRecord* found = rig.ops.GetCommandDevice(0);
        ASSERT_EQ(found, rig.record);
        ASSERT_NE(rig.Port(), nullptr);
        // The call itself has to leave the port open and the record in poll mode, ready for a
        // command.
        EXPECT_TRUE(rig.Port()->HasHandle());
        EXPECT_EQ(found->PortStatus(), 0);
        EXPECT_EQ(found->PollMode(), 1);
        // The rig holds a single device, so index 1 is out of range and is answered with a message
        // and a null pointer.
        EXPECT_EQ(rig.ops.GetCommandDevice(1), nullptr);
        EXPECT_TRUE(rig.ui.Showed(2608, kInfo));
        EXPECT_EQ(rig.ops.CountConnectedDevices(), 1);
    }
    {
        OpsRig rig(Model(2, 9), ++g_com);
        ASSERT_TRUE(rig.Start(2, 9, false, false)); // nothing on the port
        EXPECT_EQ(rig.ops.GetCommandDevice(0), nullptr);
        EXPECT_TRUE(rig.ui.Showed(2609, kInfo));
        // A failed opening is kept in the record as -1, in contrast to the 0 after a good one.
        EXPECT_EQ(rig.record->PortStatus(), -1);
    }
}

TEST(DeviceMenuChecks, PairsGroupsAndSingles)
{
    struct Case
    {
        int base, checked, index;
        // Item numbers with their new check state, in the order of the calls, since the comparison
        // covers order as well as content.
        std::vector<std::pair<int, bool>> expected;
    };
    const Case cases[] = {
        {6101, 1, 2, {{6103, true}}},
        {4501, 1, 0, {{4501, true}, {4601, false}}},
        {5201, 1, 3, {{5204, true}, {5104, false}}},
        {5401, 0, 1, {{5402, false}, {5502, true}}},
        {4151,
         1,
         1,
         {{3802, false},
          {3852, false},
          {4102, false},
          {4152, false},
          {4202, false},
          {4252, false},
          {4152, true}}},
        {7777, 1, 0, {}},
    };
    OpsRig rig(Model(2, 9), ++g_com);
    for (const Case& c : cases)
    {
        // One rig serves all cases, so the recorded checks must be emptied before each call.
        rig.ui.checks.clear();
        EXPECT_EQ(rig.ops.CheckDeviceMenuItem(c.base, c.checked, c.index), 1);
        EXPECT_EQ(rig.ui.checks, c.expected) << c.base;
    }
    rig.ui.checks.clear();
    EXPECT_EQ(rig.ops.CheckDeviceMenuItem(8451, 1, 0), 1);
    // Only the size and the final entry are pinned: whatever is unchecked first, the chosen item
    // must be checked last.
    ASSERT_EQ(rig.ui.checks.size(), 24u);
    EXPECT_EQ(rig.ui.checks.back(), std::make_pair(8451, true));
    // Without a menu there is nothing to mark, and the call returns 0 even for a base that worked
    // above.
    rig.ui.menu = false;
    EXPECT_EQ(rig.ops.CheckDeviceMenuItem(6101, 1, 0), 0);
}

TEST(PressureDisplay, SetsUnitThenRange)
{
    struct Case
    {
        int unit, range, changes;
        int unitKind, rangeMode;
    };
    for (const Case c : {Case{6, 0, 1, 5, 1}, Case{7, 2, 0, 6, 2}})
    {
        OpsRig rig(Model(2, 9), ++g_com);
        ASSERT_TRUE(rig.Start(2, 9));
        rig.ui.settingChanges = c.changes;
        std::uint16_t boostId = 0;
        // Looks up the parameter that the unit change must address, so the test does not depend on
        // a fixed identifier.
        ASSERT_TRUE(rig.record->FindParameterByKind(&boostId, 4, nullptr));
        EXPECT_EQ(rig.ops.ApplyPressureDisplay(0, c.unit, c.range), 1);
        // Exactly two settings are expected, the unit first and the range second.
        ASSERT_EQ(rig.ui.settings.size(), 2u);
        EXPECT_EQ(rig.ui.settings[0].kind, c.unitKind);
        EXPECT_EQ(rig.ui.settings[0].Int(0), c.unit);
        EXPECT_EQ(rig.ui.settings[0].Int(1), c.range);
        EXPECT_EQ(rig.ui.settings[0].parameterId, boostId);
        float maximum = 0, minimum = 0;
        // The maximum is the first argument and the minimum the last, while the setting checked
        // below carries the minimum first.
        GetDefaultRange(maximum, c.range, c.unit, minimum);
        EXPECT_EQ(rig.ui.settings[1].kind, 4);
        EXPECT_FLOAT_EQ(rig.ui.settings[1].Float(0), minimum);
        EXPECT_FLOAT_EQ(rig.ui.settings[1].Float(1), maximum);
        EXPECT_EQ(rig.ui.settings[1].mode, c.rangeMode);
        // Unit 3 is not accepted here. The next call uses the valid unit 6, so its 0 is due to the
        // missing view alone.
        EXPECT_EQ(rig.ops.ApplyPressureDisplay(0, 3, 0), 0);
        rig.ui.view = false;
        EXPECT_EQ(rig.ops.ApplyPressureDisplay(0, 6, 0), 0);
    }
}
