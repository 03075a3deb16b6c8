/*
 * Runs ClearDeviceAlarms and EditDeviceAlarms against a simulated device and a user interface that
 * records what it is asked to show. Every test starts an OpsRig for a device type and version, and
 * most then plant registers or configuration bytes through WithState before the call. The checks
 * compare three views of the outcome: the return value, what the device received or stored, and
 * the alarm table handed to the display. Register devices and type-4 devices keep their alarms in
 * different places, so they are covered separately.
 */
#include "device/DeviceAlarmOps.h"
#include "device/OpsRig.h"

#include <gtest/gtest.h>

using opsrig::Bytes;
using opsrig::OpsRig;
using opsrig::Seq;
using testrig::Model;
using testrig::Printable;

namespace
{
// Incremented before each rig is built, so the first gets 101 and no two rigs in this file share a
// number.
int g_com = 100;
} // namespace

TEST(ClearDeviceAlarms, RegisterDevicesClearTheMasksByVersion)
{
    struct Case
    {
        int version;
        // When true, the device takes the store commands but keeps its old values. The bytes sent
        // are then the same as in the good case and only the result differs.
        bool storesIgnored;
        int result;
        Bytes sent;
    };
    const Bytes v10 = Seq({'A', 'a', 0x00, 0x10, 'G', '1'});
    // Version 11 clears a second register, so its sequence goes on where the version 10 one ends
    // with '1'. Both name the address one below the register: 'a' is 0x61 for 0x62, and 0x0F is
    // for 0x10.
    const Bytes v11 = Seq({'A', 'a', 0x00, 0x10, 'G', 'B', 0x0F, 0x00, 0x10, '\n', '1'});
    const Case cases[] = {
        {10, false, 1, v10},
        {11, false, 1, v11},
        {11, true, 0, v11},
    };
    for (const Case& c : cases)
    {
        OpsRig rig(Model(2, c.version), ++g_com);
        ASSERT_TRUE(rig.Start(2, c.version));
        rig.device.WithState(
            [&](sim::DeviceState& s)
            {
                // Both registers start non-zero, so ignored stores leave something behind that the
                // call can notice.
                s.registers[0x62] = 0x05;
                s.registers[0x10] = 0x03;
                s.registerStoresIgnored = c.storesIgnored;
            });
        EXPECT_EQ(ClearDeviceAlarms(rig.ops, 0, rig.record), c.result) << c.version;
        EXPECT_EQ(rig.SentAfterContactSettled(), c.sent)
            << Printable(rig.SentAfterContactSettled());
        // The display's warnings went back to the defaults first.
        ASSERT_EQ(rig.ui.alarmsApplied.size(), 1u);
        AlarmTable defaults{};
        // The defaults depend on the version, so the table for comparison must be built with the
        // version of the case.
        SetDefaultAlarmTable(defaults, c.version);
        EXPECT_FALSE(AlarmTablesDiffer(rig.ui.alarmsApplied[0].second, defaults));
        EXPECT_TRUE(rig.WaitStreaming());
    }
}

TEST(ClearDeviceAlarms, Type4ClearsTheMasksInItsBlock)
{
    OpsRig rig(Model(4, 14), ++g_com);
    ASSERT_TRUE(rig.Start(4, 14));
    rig.device.WithState(
        [](sim::DeviceState& s)
        {
            // Bytes 1, 13, 16 and 21 must end at zero. Byte 5 gets the same value as a control, to
            // show that the clearing leaves its neighbours alone.
            for (int at : {1, 13, 16, 21, 5})
                s.config[static_cast<std::size_t>(at)] = 0x3F;
        });
    EXPECT_EQ(ClearDeviceAlarms(rig.ops, 0, rig.record), 1);
    rig.device.WithState(
        [](sim::DeviceState& s)
        {
            for (int at : {1, 13, 16, 21})
                EXPECT_EQ(s.config[static_cast<std::size_t>(at)], 0) << at;
            EXPECT_EQ(s.config[5], 0x3F);
        });
    // The record's copy of the block must follow the device. The size is asserted first because
    // the next line indexes into it.
    ASSERT_EQ(rig.record->ConfigBlock().size(), 256u);
    EXPECT_EQ(rig.record->ConfigBlock()[13], 0);
    EXPECT_TRUE(rig.WaitStreaming());

    // This record was never started on a device, so the call has to fail rather than report masks
    // as cleared.
    CFileStruct_DeviceRecord bare;
    EXPECT_EQ(ClearDeviceAlarms(rig.ops, 0, &bare), 0);
}

TEST(EditDeviceAlarms, DialogAnswersDecideWhatIsWrittenAndApplied)
{
    struct Case
    {
        int answer;
        bool change;
        int doNotApply;
        int result;
        bool written;
        bool applied;
    };
    // Cancel drops the edits and returns 0. OK without a change still applies the table but stores
    // nothing, and doNotApply holds back only the display, not the write.
    const Case cases[] = {
        {IUserInterface::kAnswerCancel, true, 0, 0, false, false},
        {IUserInterface::kAnswerOk, false, 0, 1, false, true},
        {IUserInterface::kAnswerOk, true, 0, 1, true, true},
        {IUserInterface::kAnswerOk, true, 1, 1, true, false},
    };
    for (const Case& c : cases)
    {
        OpsRig rig(Model(2, 9), ++g_com);
        ASSERT_TRUE(rig.Start(2, 9));
        // The 7 is a marker: after Cancel it must still be there, which shows that the preferences
        // were not overwritten.
        rig.app.settings.prefs.PlotFlashAdditional = 7;
        rig.app.settings.prefs.PlotFlashDoNotApply = 0;
        rig.ui.alarmsAnswer = c.answer;
        // Plays the user's part by editing the table and settings that the dialog was given.
        rig.ui.editAlarms = [&](AlarmEntry* table, AlarmSettings& s)
        {
            s.DoNotApplyToPlots = c.doNotApply;
            if (c.change)
            {
                table[kAlarmTps].IntThreshold = 77;
                table[kAlarmTps].Single = 1;
                table[kAlarmTps].Changed = 1;
            }
        };
        EXPECT_EQ(EditDeviceAlarms(rig.ops, rig.record, 0), c.result);
        EXPECT_EQ(rig.ui.alarmsDialogs, 1);
        // A version-9 device has no user-input-2 alarms, and nothing is converted.
        EXPECT_EQ(rig.ui.alarmsShown[kAlarmUser2High].Available, 0);
        EXPECT_EQ(rig.ui.alarmsInverted, 1);
        EXPECT_EQ(rig.ui.alarmsUnit, res::LoadString(23320));
        EXPECT_TRUE(rig.WaitStreaming());
        // Only whether stores took place matters here, so the count is compared with zero and not
        // with a fixed number.
        const int stores =
            rig.device.WithState([](sim::DeviceState& s) { return s.registerStores; });
        EXPECT_EQ(stores > 0, c.written) << stores;
        EXPECT_EQ(rig.ui.alarmsApplied.empty(), !c.applied);
        if (c.result)
        {
            EXPECT_EQ(rig.app.settings.prefs.PlotFlashDoNotApply, c.doNotApply);
        }
        else
        {
            EXPECT_EQ(rig.app.settings.prefs.PlotFlashAdditional, 7);
        }
    }
}

TEST(EditDeviceAlarms, UnreadableDeviceIsReported)
{
    OpsRig rig(Model(2, 9), ++g_com);
    ASSERT_TRUE(rig.Start(2, 9));
    // The device falls silent only after a successful start, so the failure comes from reading the
    // alarms and the dialog must never open.
    rig.device.WithState([](sim::DeviceState& s) { s.mute = true; });
    EXPECT_EQ(EditDeviceAlarms(rig.ops, rig.record, 0), 0);
    EXPECT_TRUE(rig.ui.Showed(2608, IUserInterface::kIconInformation));
    EXPECT_EQ(rig.ui.alarmsDialogs, 0);
}

TEST(EditDeviceAlarms, Type4Input2ThresholdsAreShownAsValuesAndWrittenRaw)
{
    struct Case
    {
        bool descending;
        int inverted;
        float newHigh; // value chosen in the dialog
        int rawHigh;   // what the device receives
        float newLow;
        int rawLow;
    };
    // Values: entry i = 255 - i / 4 (descending) or i / 4 (ascending).
    const Case cases[] = {
        {true, 1, 55.0f, 800, 300.0f, 0},     // beyond the first entry: raw 0
        {false, 0, 55.0f, 220, 300.0f, 1023}, // beyond the last entry: raw 1023
    };
    for (const Case& c : cases)
    {
        OpsRig rig(Model(4, 14), ++g_com);
        ASSERT_TRUE(rig.Start(4, 14));
        rig.device.WithState(
            [&](sim::DeviceState& s)
            {
                for (std::size_t i = 0; i < s.input2Table.size(); ++i)
                    s.input2Table[i] =
                        static_cast<std::uint8_t>(c.descending ? 255 - (i >> 2) : (i >> 2));
                std::fill(s.config.begin() + 32, s.config.begin() + 64, std::uint8_t{0});
                s.config[0] = 0x10; // the characteristic is in use
                s.config[80] = 0x80;
                s.config[81] = 0x80;
                s.config[116] = 0xFF;
                // Thresholds are stored high byte first: 0x01 0x90 is 256 + 144 = 400, and 0x00
                // 0x64 is 100.
                s.config[17] = 0x01; // User2 High raw 400
                s.config[18] = 0x90;
                s.config[19] = 0x00; // User2 Low raw 100
                s.config[20] = 0x64;
            });
        rig.ui.alarmsAnswer = IUserInterface::kAnswerOk;
        rig.ui.editAlarms = [&](AlarmEntry* table, AlarmSettings&)
        {
            table[kAlarmUser2High].FloatThreshold = c.newHigh;
            table[kAlarmUser2High].Changed = 1;
            table[kAlarmUser2Low].FloatThreshold = c.newLow;
            table[kAlarmUser2Low].Changed = 1;
        };
        EXPECT_EQ(EditDeviceAlarms(rig.ops, rig.record, 0), 1);
        EXPECT_EQ(rig.ui.alarmsInverted, c.inverted);
        // Raw 400 selects 255 - 100 = 155 or 100, and raw 100 selects 255 - 25 = 230 or 25,
        // depending on the direction of the table.
        EXPECT_FLOAT_EQ(rig.ui.alarmsShown[kAlarmUser2High].FloatThreshold,
                        c.descending ? 155.0f : 100.0f);
        EXPECT_FLOAT_EQ(rig.ui.alarmsShown[kAlarmUser2Low].FloatThreshold,
                        c.descending ? 230.0f : 25.0f);
        EXPECT_TRUE(rig.WaitStreaming());
        rig.device.WithState(
            [&](sim::DeviceState& s)
            {
                EXPECT_EQ(s.config[17] * 256 + s.config[18], c.rawHigh);
                EXPECT_EQ(s.config[19] * 256 + s.config[20], c.rawLow);
            });
        // The display gets the values, not the raw readings.
        ASSERT_EQ(rig.ui.alarmsApplied.size(), 1u);
        EXPECT_FLOAT_EQ(rig.ui.alarmsApplied[0].second[kAlarmUser2High].FloatThreshold, c.newHigh);
    }
}
