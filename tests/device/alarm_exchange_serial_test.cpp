/*
 * Runs the alarm exchange against a simulated device and compares the bytes sent, the table, the
 * settings store and the device's own state. AlarmRegisterExchange covers devices whose alarms sit
 * in single registers, where the firmware version decides which are asked for; AlarmBlockExchange
 * covers type 4, which keeps them in one 256-byte block. Each test sets up the rig, loads or edits
 * values, runs the exchange and then waits for the line to settle before it judges. Write tests
 * read back with the same store, because the exact engine speed survives only there.
 */
#include "device/AlarmTable.h"
#include "device/CommandRig.h"
#include "platform/SettingsStoreMemory.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace
{

using testrig::Bytes;
using testrig::Model;
using testrig::Printable;
using testrig::RecordRig;

// Raised before each rig is made, so each gets a COM number of its own and nothing left on an
// earlier port can reach it.
int g_com = 120;
const char* const kSection = "AlarmsDataset3";

// Register contents of a device with alarms set, under the numbers that query them.
void LoadRegisters(sim::DeviceState& s)
{
    // Two-byte values have the high byte first: 0x0320 is 800 for EGT, 0x012C is 300 tenths or
    // 30.0 for boost, and 0x0105 is the engine period 261. 165 and 125 are tenths of AFR, 179 and
    // 76 are parts of 255 over 5 V. 0x62 holds the single mask, bits 0, 2 and 3; 0x10 the multiple
    // mask, bits 1 and 6; 0x16 the duration.
    const std::pair<std::uint8_t, std::uint8_t> values[] = {
        {0x10, 0x42}, {0x16, 250},  {0x62, 0x0D}, {0x48, 0x03}, {0x49, 0x20},
        {0x53, 0x01}, {0x54, 0x2C}, {0x56, 90},   {0x59, 0x01}, {0x60, 0x05},
        {0x66, 165},  {0x64, 125},  {0x12, 179},  {0x14, 76},
    };
    for (const auto& [reg, value] : values)
        s.registers[reg] = value;
}

struct ReadCase
{
    int version;
    Bytes sequence;
};

TEST(AlarmRegisterExchange, ReadsEveryAvailableAlarmByVersion)
{
    // Asked for in every version. From 11 on, groups opened by 'B' and closed by a tab bring in
    // 0x10 before it and 0x12 after it; from 12 on they also hold 0x16 and 0x14.
    const Bytes firstPage = {'A', 0x62, 0x48, 0x49, 0x53, 0x54, 0x56, 0x59, 0x60, 0x66, 0x64};
    auto join = [](std::initializer_list<Bytes> parts)
    {
        Bytes out;
        for (const Bytes& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const ReadCase cases[] = {
        {10, join({firstPage, {'G', '1'}})},
        {11, join({{'B', 0x10, '\t'}, firstPage, {'G', 'B', 0x12, '\t', '1'}})},
        {12, join({{'B', 0x10, 0x16, '\t'}, firstPage, {'G', 'B', 0x12, 0x14, '\t', '1'}})},
        {14, join({{'B', 0x10, 0x16, '\t'}, firstPage, {'G', 'B', 0x12, 0x14, '\t', '1'}})},
    };
    for (const ReadCase& c : cases)
    {
        SCOPED_TRACE(c.version);
        RecordRig rig(Model(2, c.version), ++g_com);
        ASSERT_TRUE(rig.Start(2, c.version));
        // Loaded once the port is open and before the exchange, so the values read can only come
        // from here.
        rig.device.WithState(LoadRegisters);
        platform::MemorySettingsStore store;
        AlarmTable table;
        SetDefaultAlarmTable(table, c.version);
        AlarmSettings settings;
        // Differs from what the device holds, so it shows below version 12 that the duration was
        // left alone.
        settings.Duration = 10;
        // -1 is no possible mask, so the checks prove that both were filled in, the multiple one
        // with 0 at version 10.
        int single = -1, multiple = -1;
        ASSERT_EQ(ExchangeDeviceAlarms(rig.Port(), table, settings, kAlarmRead, c.version, 2.0f, 3,
                                       &single, &multiple, store),
                  1);
        EXPECT_EQ(Printable(rig.SentAfterContactSettled()), Printable(c.sequence));
        EXPECT_TRUE(rig.WaitStreaming(true));

        EXPECT_EQ(single, 0x0D);
        EXPECT_EQ(multiple, c.version >= 11 ? 0x42 : 0);
        EXPECT_EQ(table[kAlarmEgt].IntThreshold, 800);
        EXPECT_FLOAT_EQ(table[kAlarmBoost].FloatThreshold, 30.0f);
        EXPECT_EQ(table[kAlarmTps].IntThreshold, 90);
        EXPECT_EQ(table[kAlarmRpm].IntThreshold, 4413); // period 261 with 4 cylinders
        EXPECT_FLOAT_EQ(table[kAlarmAfrLean].FloatThreshold, 16.5f);
        EXPECT_FLOAT_EQ(table[kAlarmAfrRich].FloatThreshold, 12.5f);
        // 179 * 5 / 255 is 3.51 when the register is read; version 10 doesn't ask for it and the
        // default 3.5 stays. The low alarm works the same way from version 12 on, with 76 giving
        // 1.49 against the default 1.5.
        EXPECT_NEAR(table[kAlarmUser1High].FloatThreshold, c.version >= 11 ? 179 * 5 / 255.0 : 3.5,
                    1e-5);
        EXPECT_NEAR(table[kAlarmUser1Low].FloatThreshold, c.version >= 12 ? 76 * 5 / 255.0 : 1.5,
                    1e-5);
        // Flags: single bits 0, 2, 3; multiple bits 1 and 6 (where the device has them).
        const int expectSingle[8] = {1, 0, 1, 1, 0, 0, 0, 0};
        for (int i = 0; i < 8; ++i)
        {
            // Alarms the version lacks are skipped, as their flags say nothing about the device.
            if (!table[i].Available)
                continue;
            const int expectMultiple = c.version >= 11 && (i == 1 || i == 6) ? 1 : 0;
            EXPECT_EQ(table[i].Single, expectSingle[i]) << i;
            EXPECT_EQ(table[i].Multiple, expectMultiple) << i;
            // Active follows from the other two flags: it is set when either is.
            EXPECT_EQ(table[i].Active, expectSingle[i] || expectMultiple ? 1 : 0) << i;
        }
        // The duration from the device, capped at what an alarm may last.
        EXPECT_EQ(settings.Duration, c.version >= 12 ? kAlarmDurationMax : 10);
        EXPECT_EQ(settings.Changed, c.version >= 12 ? 1 : 0);

        // What was read is mirrored as display text, with one decimal for boost and AFR. The
        // Contains checks below show that a value the version can't supply gets no key at all, so
        // an older mirrored value wouldn't be overwritten.
        EXPECT_EQ(store.GetString(kSection, "EGT", ""), "800");
        EXPECT_EQ(store.GetString(kSection, "Boost", ""), "30.0");
        EXPECT_EQ(store.GetString(kSection, "RPM", ""), "4413");
        EXPECT_EQ(store.GetString(kSection, "AFRRich", ""), "12.5");
        EXPECT_EQ(store.GetInt(kSection, "EGT_Units", -1), 0);
        EXPECT_EQ(store.GetInt(kSection, "WRNreg", -1), 0x0D);
        EXPECT_EQ(store.Contains(kSection, "WRN_REG_3"), c.version >= 11);
        EXPECT_EQ(store.Contains(kSection, "AlarmDuration"), c.version >= 12);
        EXPECT_EQ(store.Contains(kSection, "User1 High"), c.version >= 11);
        EXPECT_EQ(store.Contains(kSection, "User2 Low"), c.version >= 14);
    }
}

struct WriteCase
{
    const char* what;
    int version;
    bool changeAll;
    Bytes sequence;
};

// A value goes out only if its alarm is marked changed, as a register number followed by its byte:
// 900 is 0x0384, sent as 0x42 0x03 and 0x43 0x84. Stores use other numbers than queries, 0x42 here
// against 0x48 when reading. The masks cover alarms that weren't changed as well, so 0x1D is sent
// whole even when EGT alone is marked. 'E' occurs only in the version 10 case, the one that ends
// with input 1 as warning output.
TEST(AlarmRegisterExchange, WritesChangedAlarmsAndTheMasks)
{
    const WriteCase cases[] = {
        {"version 14, everything changed", 14, true, {'A',  0x42, 0x03, 0x43, 0x84, 0x51, 0x02,
                                                      0x52, 0x2B, 0x55, 80,   0x57, 0x01, 0x58,
                                                      0x05, 0x65, 170,  0x63, 118,  'G',  'B',
                                                      0x11, 153,  0x13, 51,   0x0F, 0xE0, 0x15,
                                                      45,   '\n', 'A',  'a',  0x1D, 'G',  '0'}},
        {"version 10, EGT changed",
         10,
         false,
         {'A', 0x42, 0x03, 0x43, 0x84, 'a', 0x1D, 'E', 'G', '7'}},
        {"version 12, EGT changed",
         12,
         false,
         {'A', 0x42, 0x03, 0x43, 0x84, 'a', 0x1D, 'G', 'B', 0x0F, 0xE0, 0x15, 45, '\n', '7'}},
    };
    for (const WriteCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        RecordRig rig(Model(2, c.version), ++g_com);
        ASSERT_TRUE(rig.Start(2, c.version));
        platform::MemorySettingsStore store;
        AlarmTable table;
        SetDefaultAlarmTable(table, c.version);
        // Clears the default flags of the eight alarms kept in registers, so the masks hold just
        // what is set below: single bits 0, 2, 3 and 4 make 0x1D, multiple bits 5, 6 and 7 make
        // 0xE0.
        for (int i = 0; i < 8; ++i)
            table[i].Single = 0;
        // 3.0 V and 1.0 V are exactly 153 and 51 parts of 255 over 5 V, so reading them back gives
        // no rounding difference.
        table[kAlarmUser1High].FloatThreshold = 3.0f;
        table[kAlarmUser1Low].FloatThreshold = 1.0f;
        table[kAlarmEgt].IntThreshold = 900;
        table[kAlarmEgt].Single = 1;
        table[kAlarmEgt].Changed = 1;
        table[kAlarmTps].Single = 1;
        table[kAlarmTps].IntThreshold = 80;
        // When not marked, the 80 stays in the table and is missing from the expected bytes,
        // although the TPS flag still counts in the mask.
        table[kAlarmTps].Changed = c.changeAll;
        table[kAlarmRpm].Single = 1;
        // Sent in tenths: 555 is 0x022B, split over 0x51 and 0x52.
        table[kAlarmBoost].FloatThreshold = 55.5f;
        table[kAlarmAfrLean].FloatThreshold = 17.0f;
        table[kAlarmAfrLean].Single = 1;
        table[kAlarmAfrRich].FloatThreshold = 11.8f;
        table[kAlarmAfrRich].Multiple = 1;
        table[kAlarmUser1High].Multiple = 1;
        table[kAlarmUser1Low].Multiple = 1;
        if (c.changeAll)
            for (AlarmEntry& e : table)
                e.Changed = 1;
        AlarmSettings settings;
        settings.Duration = 45;
        int single = -1, multiple = -1;
        ASSERT_EQ(ExchangeDeviceAlarms(rig.Port(), table, settings, kAlarmWrite, c.version, 2.0f, 3,
                                       &single, &multiple, store),
                  1);
        EXPECT_EQ(Printable(rig.SentAfterContactSettled()), Printable(c.sequence));
        EXPECT_TRUE(rig.WaitStreaming(true));
        EXPECT_EQ(single, 0x1D);
        EXPECT_EQ(store.GetInt(kSection, "WRNreg", -1), 0x1D);
        EXPECT_EQ(store.GetString(kSection, "EGT", ""), "900");
        // Below version 11 the warning output is on input 1, and the store has to agree with the
        // device about it.
        EXPECT_EQ(store.GetInt(kSection, "Input1IsWarnOutput", 0), c.version < 11 ? 1 : 0);
        EXPECT_EQ(rig.device.WithState([](sim::DeviceState& s) { return s.input1IsWarnOutput; }),
                  c.version < 11);

        // What was written reads back.
        AlarmTable back;
        // A new table with defaults, so that a match with the written one can only come from the
        // device and the store.
        SetDefaultAlarmTable(back, c.version);
        AlarmSettings backSettings;
        ASSERT_EQ(ExchangeDeviceAlarms(rig.Port(), back, backSettings, kAlarmRead, c.version, 2.0f,
                                       3, nullptr, nullptr, store),
                  1);
        EXPECT_EQ(back[kAlarmEgt].IntThreshold, 900);
        for (int i = 0; i < 8; ++i)
            if (back[i].Available)
            {
                EXPECT_EQ(back[i].Single, table[i].Single) << i;
                // Version 10 has no multiple mask, so those flags are lost on the way and read
                // back as 0.
                EXPECT_EQ(back[i].Multiple, c.version >= 11 ? table[i].Multiple : 0) << i;
            }
        // Tables are compared whole only when everything was sent; otherwise values such as TPS 80
        // exist in the written table alone.
        if (c.changeAll)
        {
            EXPECT_EQ(AlarmTablesDiffer(table, back), 0);
            EXPECT_EQ(backSettings.Duration, 45);
        }
    }
}

// With no alarm and no duration marked, not even the masks are sent. Just the opening 'A' and the
// closing bytes go out, and the device counts no store.
TEST(AlarmRegisterExchange, NothingChangedSendsOnlyTheAccesses)
{
    RecordRig rig(Model(2, 12), ++g_com);
    ASSERT_TRUE(rig.Start(2, 12));
    platform::MemorySettingsStore store;
    AlarmTable table;
    SetDefaultAlarmTable(table, 12);
    AlarmSettings settings;
    ASSERT_EQ(ExchangeDeviceAlarms(rig.Port(), table, settings, kAlarmWrite, 12, 2.0f, 3, nullptr,
                                   nullptr, store),
              1);
    EXPECT_EQ(Printable(rig.SentAfterContactSettled()), Printable(Bytes{'A', 'G', '7'}));
    EXPECT_EQ(rig.device.WithState([](sim::DeviceState& s) { return s.registerStores; }), 0);
}

// The device keeps a period, which is coarser than the speed: 4400 is stored as 261, and 261 by
// itself reads as 4413. The speed the user typed is kept in "RPM_Value" and shown again if it
// still gives the period read. 4500 gives another period, and -5 and 99999 aren't accepted either,
// so those cases show 4413. A speed of 0 is stored as period 0 and comes back as 0.
TEST(AlarmRegisterExchange, TheUsersEngineSpeedIsShownWhenItMapsToTheSamePeriod)
{
    const struct
    {
        int written;
        std::int32_t storedAfter; // put into "RPM_Value" before reading back; -1 keeps it
        int shown;
    } cases[] = {
        {4400, -1, 4400}, {4400, 4500, 4413}, {4400, -5, 4413}, {4400, 99999, 4413}, {0, -1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.written);
        SCOPED_TRACE(c.storedAfter);
        RecordRig rig(Model(2, 12), ++g_com);
        ASSERT_TRUE(rig.Start(2, 12));
        platform::MemorySettingsStore store;
        AlarmTable table;
        SetDefaultAlarmTable(table, 12);
        table[kAlarmRpm].IntThreshold = c.written;
        table[kAlarmRpm].Changed = 1;
        AlarmSettings settings;
        ASSERT_EQ(ExchangeDeviceAlarms(rig.Port(), table, settings, kAlarmWrite, 12, 2.0f, 3,
                                       nullptr, nullptr, store),
                  1);
        EXPECT_EQ(store.GetInt(kSection, "RPM_Value", -1), c.written);
        // Register stores get no answer: the device has taken them once its exit byte is seen.
        EXPECT_TRUE(rig.WaitStreaming(true));
        // The simulator keeps the stored bytes under the numbers that query them, 0x59 and 0x60,
        // though they are written to 0x57 and 0x58.
        const int period = rig.device.WithState(
            [](sim::DeviceState& s) { return s.registers[0x59] * 256 + s.registers[0x60]; });
        EXPECT_EQ(period, c.written ? 261 : 0);
        // Changed between writing and reading, as if the remembered speed belonged to another
        // setting.
        if (c.storedAfter != -1)
            store.WriteInt(kSection, "RPM_Value", c.storedAfter);
        AlarmTable back;
        SetDefaultAlarmTable(back, 12);
        ASSERT_EQ(ExchangeDeviceAlarms(rig.Port(), back, settings, kAlarmRead, 12, 2.0f, 3, nullptr,
                                       nullptr, store),
                  1);
        EXPECT_EQ(back[kAlarmRpm].IntThreshold, c.shown);
    }
}

// Each query is tried three times. A silent mask register, 0x62, doesn't stop the read, but a
// silent EGT register, 0x48, does: 0x49 and the rest are never asked for. The closing 'G' '1' is
// still sent, so the device goes back to streaming.
TEST(AlarmRegisterExchange, NoAnswerToTheEgtQueryMeansNoDevice)
{
    RecordRig rig(Model(2, 10), ++g_com);
    ASSERT_TRUE(rig.Start(2, 10));
    // Muted only after Start, so the port opens normally and the failure comes from the queries.
    rig.device.WithState([](sim::DeviceState& s) { s.mute = true; });
    platform::MemorySettingsStore store;
    AlarmTable table;
    SetDefaultAlarmTable(table, 10);
    AlarmSettings settings;
    EXPECT_EQ(ExchangeDeviceAlarms(rig.Port(), table, settings, kAlarmRead, 10, 2.0f, 3, nullptr,
                                   nullptr, store),
              0);
    // The failed exchange closes the port, so the settled read below has to open one of its own to
    // send its marker.
    EXPECT_FALSE(rig.Port()->HasHandle());
    EXPECT_EQ(Printable(rig.SentAfterContactSettled()),
              Printable(Bytes{'A', 0x62, 0x62, 0x62, 0x48, 0x48, 0x48, 'G', '1'}));
    EXPECT_TRUE(rig.WaitStreaming(true));
    // The defaults stay in the table and nothing is mirrored, so a failed read can't pass for
    // values from the device.
    EXPECT_EQ(table[kAlarmEgt].IntThreshold, 800);
    EXPECT_FALSE(store.Contains(kSection, "EGT"));
    // No port at all.
    EXPECT_EQ(ExchangeDeviceAlarms(nullptr, table, settings, kAlarmRead, 10, 2.0f, 3, nullptr,
                                   nullptr, store),
              0);
}

// A configuration block with alarms set, as a type-4 device keeps it.
void LoadAlarmBlock(sim::DeviceState& s)
{
    // Two-byte values have the high byte first: b[5] and b[6] are 900 for EGT, b[7] and b[8] are
    // 1000 tenths for boost, b[11] and b[12] the period 261. b[17] and b[18] are 150, b[19] and
    // b[20] are 0xFFEC, which is -20 as a signed number. 204 and 51 are 4.0 V and 1.0 V. b[1] is
    // the multiple mask, bits 0 and 5, and b[13] the single mask, bits 2, 3 and 4.
    auto& b = s.config;
    b[0] = 0x35; // option flags: not touched by the alarms
    b[1] = 0x21;
    b[2] = 204;
    b[3] = 250;
    b[4] = 51;
    b[5] = 0x03;
    b[6] = 0x84;
    b[7] = 0x03;
    b[8] = 0xE8;
    b[10] = 95;
    b[11] = 0x01;
    b[12] = 0x05;
    b[13] = 0x1C;
    b[14] = 118;
    b[15] = 170;
    b[16] = 0x03; // bit 0 is not an alarm bit
    b[17] = 0x00;
    b[18] = 0x96;
    b[19] = 0xFF;
    b[20] = 0xEC;
    b[21] = 0x04;
    // Lies outside the alarm bytes and has to come through a write unchanged.
    b[100] = 0x5A;
}

// A write must put the alarm bytes into the block the device holds and leave the others as they
// are. Bytes 0 and 100 and bit 0 of byte 16 are checked for that.
TEST(AlarmBlockExchange, ReadsAndWritesTheConfigurationBlock)
{
    RecordRig rig(Model(4, 14), ++g_com);
    ASSERT_TRUE(rig.Start(4, 14));
    // The block exchange is given the record and no cylinder figure, so the record must know the
    // cylinders before a period can be turned into an engine speed.
    rig.SetCylinders(4.0f);
    rig.device.WithState(LoadAlarmBlock);
    platform::MemorySettingsStore store;
    AlarmTable table;
    SetDefaultAlarmTable(table, 14);
    AlarmSettings settings;
    // Set beforehand to show that a read clears it.
    settings.Changed = 1;
    std::array<std::uint8_t, 256> copy{};
    ASSERT_EQ(
        ExchangeDeviceAlarmBlock(&rig.record, table, settings, kAlarmRead, 3, copy.data(), store),
        1);
    const auto device = rig.device.WithState([](sim::DeviceState& s) { return s.config; });
    EXPECT_EQ(copy, device);
    EXPECT_TRUE(rig.WaitStreaming(true));
    EXPECT_EQ(settings.Duration, kAlarmDurationMax);
    EXPECT_EQ(settings.Changed, 0);
    EXPECT_EQ(table[kAlarmEgt].IntThreshold, 900);
    EXPECT_FLOAT_EQ(table[kAlarmBoost].FloatThreshold, 100.0f);
    EXPECT_EQ(table[kAlarmTps].IntThreshold, 95);
    EXPECT_EQ(table[kAlarmRpm].IntThreshold, 4413);
    EXPECT_FLOAT_EQ(table[kAlarmAfrRich].FloatThreshold, 11.8f);
    EXPECT_FLOAT_EQ(table[kAlarmAfrLean].FloatThreshold, 17.0f);
    EXPECT_FLOAT_EQ(table[kAlarmUser1High].FloatThreshold, 4.0f);
    EXPECT_FLOAT_EQ(table[kAlarmUser1Low].FloatThreshold, 1.0f);
    EXPECT_FLOAT_EQ(table[kAlarmUser2High].FloatThreshold, 150.0f);
    EXPECT_FLOAT_EQ(table[kAlarmUser2Low].FloatThreshold, -20.0f);
    // Indexed by alarm number. Entries 8 and 9 are user input 2, whose flags come from b[16] and
    // b[21] and not from the two masks.
    const int single[10] = {0, 0, 1, 1, 1, 0, 0, 0, 1, 0};
    const int multiple[10] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < kAlarmCount; ++i)
    {
        EXPECT_EQ(table[i].Single, single[i]) << i;
        EXPECT_EQ(table[i].Multiple, multiple[i]) << i;
        EXPECT_EQ(table[i].Active, single[i] || multiple[i] ? 1 : 0) << i;
    }
    EXPECT_TRUE(rig.record.ConfigBlock().empty()) << "reading leaves the record's copy alone";

    // Edit and write back.
    table[kAlarmRpm].IntThreshold = 4400;
    // As a signed 16-bit number -35 is 0xFFDD, checked below in bytes 19 and 20.
    table[kAlarmUser2Low].FloatThreshold = -35.0f;
    table[kAlarmUser2Low].Single = 1;
    table[kAlarmUser2High].Single = 0;
    table[kAlarmEgt].Single = 1;
    settings.Duration = 30;
    std::array<std::uint8_t, 256> written{};
    ASSERT_EQ(ExchangeDeviceAlarmBlock(&rig.record, table, settings, kAlarmWrite, 3, written.data(),
                                       store),
              1);
    // 4400 and the old 4413 both give period 261, so bytes 11 and 12 don't change and only the
    // store can tell the two apart.
    EXPECT_EQ(store.GetInt(kSection, "RPM_Value", -1), 4400);
    EXPECT_EQ(store.ValueCount(), 1u) << "the block exchange mirrors only the engine speed";
    const auto after = rig.device.WithState([](sim::DeviceState& s) { return s.config; });
    // The write sends 128 bytes, though the block read and the copy handed back have 256. The two
    // still match in full, so the upper half is carried over from what was read.
    EXPECT_EQ(rig.device.WithState([](sim::DeviceState& s) { return s.lastConfigWriteLength; }),
              128);
    EXPECT_EQ(after, written);
    // Unlike a read, an acknowledged write puts the whole block into the record.
    ASSERT_EQ(rig.record.ConfigBlock().size(), 256u);
    EXPECT_TRUE(std::equal(written.begin(), written.end(), rig.record.ConfigBlock().begin()));
    EXPECT_EQ(after[0], 0x35);
    EXPECT_EQ(after[3], 30);
    // 0x1C with bit 0 added for the EGT single flag.
    EXPECT_EQ(after[13], 0x1D);
    EXPECT_EQ(after[16], 0x05); // bit 0 kept, user-2 low single
    EXPECT_EQ(after[19] * 256 + after[20], 0xFFDD);
    EXPECT_EQ(after[11] * 256 + after[12], 261);
    EXPECT_EQ(after[100], 0x5A);

    // Read back: the user's engine speed and the negative threshold come back.
    AlarmTable back;
    // Reading with the same store is what brings back 4400; the copy pointer may be null when the
    // raw block isn't wanted.
    SetDefaultAlarmTable(back, 14);
    ASSERT_EQ(ExchangeDeviceAlarmBlock(&rig.record, back, settings, kAlarmRead, 3, nullptr, store),
              1);
    EXPECT_EQ(AlarmTablesDiffer(table, back), 0);
    EXPECT_EQ(back[kAlarmRpm].IntThreshold, 4400);
}

// The return value is 0 in each case, and the record's block is replaced only once the device has
// confirmed the new one.
TEST(AlarmBlockExchange, FailuresLeaveTheRecordAlone)
{
    platform::MemorySettingsStore store;
    AlarmTable table;
    SetDefaultAlarmTable(table, 14);
    AlarmSettings settings;
    // A record without a port holder, and then no record at all, must fail before any device is
    // involved.
    CFileStruct_DeviceRecord portless;
    portless.SetTypeCode(4);
    EXPECT_EQ(ExchangeDeviceAlarmBlock(&portless, table, settings, kAlarmRead, 3, nullptr, store),
              0);
    EXPECT_EQ(ExchangeDeviceAlarmBlock(nullptr, table, settings, kAlarmRead, 3, nullptr, store), 0);

    RecordRig rig(Model(4, 14), ++g_com);
    ASSERT_TRUE(rig.Start(4, 14));
    rig.SetCylinders(4.0f);
    rig.device.WithState(LoadAlarmBlock);
    // Three bytes can't be mistaken for the 256 of a real block, so the size alone shows whether
    // the record was touched.
    const std::uint8_t old[3] = {1, 2, 3};
    rig.record.SetConfigBlock(3, old);
    // The store is not acknowledged.
    rig.device.WithState([](sim::DeviceState& s) { s.wrongAnswers = true; });
    EXPECT_EQ(
        ExchangeDeviceAlarmBlock(&rig.record, table, settings, kAlarmWrite, 3, nullptr, store), 0);
    EXPECT_EQ(rig.record.ConfigBlock().size(), 3u);
    // A device that sends no block.
    rig.device.WithState(
        [](sim::DeviceState& s)
        {
            // Wrong answers are switched off again, so that the silence alone makes the read fail.
            s.wrongAnswers = false;
            s.mute = true;
        });
    EXPECT_EQ(ExchangeDeviceAlarmBlock(&rig.record, table, settings, kAlarmRead, 3, nullptr, store),
              0);
    EXPECT_EQ(rig.record.ConfigBlock().size(), 3u);
}

} // namespace
