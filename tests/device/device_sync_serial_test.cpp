/*
 * Calls ApplySignalSettingsToDevice against a simulated device and compares its result with what
 * the user saw and what the device ended up holding. A test prepares the simulated state through
 * WithState, fills a render detail with unit and maximum, finds the parameter id by its kind and
 * makes the call. The rig then gives access to both sides: rig.ui holds messages, menu checks and
 * settings, rig.device the registers, the configuration block and the counters. WithState is the
 * way to the device's state both before and after the call.
 */
#include "device/DeviceSync.h"
#include "device/OpsRig.h"

#include <gtest/gtest.h>

using opsrig::OpsRig;
using testrig::Model;

namespace
{

// Incremented before use, so the first rig gets 151 and no two rigs here share a port number.
int g_com = 150;

// Takes the id from the loaded record instead of fixing it in the test. The check is an EXPECT, so
// a missing kind marks the test as failed but the caller still goes on, with id 0 unless the
// lookup wrote something.
std::uint16_t ParameterOfKind(const CFileStruct_DeviceRecord* record, int kind)
{
    std::uint16_t id = 0;
    EXPECT_TRUE(record->FindParameterByKind(&id, kind, nullptr));
    return id;
}

// The count is expected to be 0 after Start, so a value above 0 comes from the call under test.
int Contacts(OpsRig& rig)
{
    return rig.device.WithState([](sim::DeviceState& s) { return s.contacts; });
}

} // namespace

// Unit 7 has to set the display bit, unit 6 has to write the range into the option flags. A row's
// configWrites also decides whether message 3110 is expected, and its checkedItem whether a menu
// change is.
TEST(SignalSync, BoostUnitAndRange)
{
    struct Case
    {
        int type, version;
        int configBits;     // what the device's display shows before
        std::uint8_t flags; // option-flag register
        int unit;
        float maximum;
        int result;
        int checkedItem; // 0: no menu change
        int configWrites;
    };
    const Case cases[] = {
        // psi to bar on an old device: '6', the display follows.
        {2, 9, 0x00, 0x00, 7, 2.0f, 1, 3851, 0},
        // A type-4 device whose flags hold range 0 already: after the one-shot nothing more.
        {4, 14, 0x00, 0x00, 7, 2.0f, 1, 0, 0},
        // Range 1 needs firmware 13: silently refused.
        {2, 12, 0x00, 0x00, 6, 50.0f, 0, 0, 0},
        // Range 2 on a type-4 device of version 14: the option flags are written.
        {4, 14, 0x00, 0x00, 6, 100.0f, 1, 4201, 1},
    };
    for (const Case& c : cases)
    {
        OpsRig rig(Model(c.type, c.version), ++g_com);
        ASSERT_TRUE(rig.Start(c.type, c.version));
        rig.device.WithState(
            [&](sim::DeviceState& s)
            {
                s.values.configBits = c.configBits;
                // The same flags go into the register and into the first configuration byte, so
                // both views of the device agree before the call.
                s.registers[0x0E] = c.flags;
                s.config[0] = c.flags;
            });
        CFileStruct_RenderDetailRecord detail;
        detail.SetUnitCode(c.unit);
        detail.Range()->SetMax(c.maximum);
        const std::uint16_t id = ParameterOfKind(rig.record, 4);
        EXPECT_EQ(ApplySignalSettingsToDevice(rig.ops, rig.app.currentLog, 0, 0, &detail, id),
                  c.result)
            << c.type << "/" << c.version;
        // Only the option write shows its own message; the synchronisation shows none.
        if (c.configWrites)
        {
            EXPECT_TRUE(rig.ui.Showed(3110, IUserInterface::kIconInformation));
            EXPECT_EQ(rig.ui.shown.size(), 1u);
        }
        else
        {
            EXPECT_TRUE(rig.ui.shown.empty());
        }
        // A refused change leaves the menus marked for a refresh, a successful one does not.
        EXPECT_EQ(rig.ui.menusDirty, c.result ? 0 : 1);
        if (c.checkedItem)
        {
            // ASSERT stops the test here, because back() on an empty list is undefined; the size
            // check before settings[1] has the same reason.
            ASSERT_FALSE(rig.ui.checks.empty());
            EXPECT_EQ(rig.ui.checks.back(), std::make_pair(c.checkedItem, true));
            ASSERT_EQ(rig.ui.settings.size(), 2u);
            EXPECT_EQ(rig.ui.settings[1].kind, 4);
        }
        else
        {
            EXPECT_TRUE(rig.ui.checks.empty());
        }
        EXPECT_TRUE(rig.WaitStreaming());
        rig.device.WithState(
            [&](sim::DeviceState& s)
            {
                EXPECT_EQ(s.configWrites, c.configWrites);
                // The bar rows start with configBits 0x00, so bit 0x02 can't be left over from the
                // setup.
                if (c.result && c.unit == 7)
                {
                    EXPECT_EQ(s.values.configBits & 0x02, 0x02);
                }
                if (c.configWrites)
                {
                    // Mask 0x06 picks bits 1 and 2, where range 2 is stored as 2 << 1 = 0x04.
                    EXPECT_EQ(s.config[0] & 0x06, 0x04);
                }
            });
    }
}

// Bit 0x01 of configBits stands for Celsius (unit 3) when set and Fahrenheit (unit 4) when clear.
// The call gives 1 without contact if the bit already fits the unit.
TEST(SignalSync, ExhaustTemperatureUnit)
{
    struct Case
    {
        int configBits;
        int unit;
        bool locked;
        int result;
        bool contacted;
    };
    const Case cases[] = {
        {0x01, 3, false, 1, false}, // already Celsius: nothing sent
        {0x00, 4, false, 1, false}, // already Fahrenheit
        {0x01, 4, false, 1, true},  // to Fahrenheit: '3'
        {0x00, 3, false, 1, true},  // to Celsius: '4'
        {0x01, 4, true, 0, true},   // the device keeps its unit
    };
    for (const Case& c : cases)
    {
        OpsRig rig(Model(2, 9), ++g_com);
        ASSERT_TRUE(rig.Start(2, 9));
        rig.device.WithState(
            [&](sim::DeviceState& s)
            {
                s.values.configBits = c.configBits;
                // With the lock on, the device is contacted but keeps its unit, which is why that
                // row expects result 0 together with contacted true.
                s.displayLocked = c.locked;
            });
        CFileStruct_RenderDetailRecord detail;
        detail.SetUnitCode(c.unit);
        const std::uint16_t id = ParameterOfKind(rig.record, 5);
        EXPECT_EQ(ApplySignalSettingsToDevice(rig.ops, rig.app.currentLog, 0, 0, &detail, id),
                  c.result);
        EXPECT_EQ(Contacts(rig) > 0, c.contacted);
        EXPECT_TRUE(rig.WaitStreaming());
        if (c.result && c.contacted)
        {
            const int bits =
                rig.device.WithState([](sim::DeviceState& s) { return s.values.configBits; });
            EXPECT_EQ(bits & 0x01, c.unit == 3 ? 1 : 0);
        }
    }
}

// All calls share one rig. The contact count is read after the first two, so a 0 covers both of
// them.
TEST(SignalSync, NothingToDoOrNoDevice)
{
    OpsRig rig(Model(4, 14), ++g_com);
    ASSERT_TRUE(rig.Start(4, 14));
    CFileStruct_RenderDetailRecord detail;
    detail.SetUnitCode(10);
    // User input 2 while the signal editor's flag is set counts as a wideband signal.
    rig.app.signalEditorFlag = 1;
    EXPECT_EQ(ApplySignalSettingsToDevice(rig.ops, rig.app.currentLog, 1, 0, &detail,
                                          ParameterOfKind(rig.record, 8)),
              1);
    // TPS has no device setting.
    EXPECT_EQ(ApplySignalSettingsToDevice(rig.ops, rig.app.currentLog, 0, 0, &detail,
                                          ParameterOfKind(rig.record, 6)),
              1);
    EXPECT_EQ(Contacts(rig), 0);
    // An id of 4000 and a null log give 0, unlike the 1 for a known parameter that needs no
    // change.
    EXPECT_EQ(ApplySignalSettingsToDevice(rig.ops, rig.app.currentLog, 0, 0, &detail, 4000), 0);
    EXPECT_EQ(ApplySignalSettingsToDevice(rig.ops, nullptr, 0, 0, &detail, 0), 0);
}

// Group 0 programs the table without a menu change, group 1 index 0 also checks item 8001. The
// signal editor's flag is not set here, so the same unit 10 that needed no contact in the test
// before now leads to programming.
TEST(SignalSync, Input2PresetIsProgrammed)
{
    struct Case
    {
        int group, index;
        int checkedItem; // 0: none
    };
    for (const Case c : {Case{0, 0, 0}, Case{1, 0, 8001}})
    {
        OpsRig rig(Model(4, 14), ++g_com);
        ASSERT_TRUE(rig.Start(4, 14));
        CFileStruct_RenderDetailRecord detail;
        detail.SetUnitCode(10);
        // Bit 0x08 is set and 0x10 clear at first, so finding 0x10 under mask 0x18 shows that both
        // bits were changed.
        rig.device.WithState([](sim::DeviceState& s) { s.config[0] = 0x08; });
        EXPECT_EQ(ApplySignalSettingsToDevice(rig.ops, rig.app.currentLog, c.group, c.index,
                                              &detail, ParameterOfKind(rig.record, 8)),
                  1);
        EXPECT_TRUE(rig.WaitStreaming());
        rig.device.WithState(
            [](sim::DeviceState& s)
            {
                EXPECT_GT(s.tableBlocksStored, 0);
                EXPECT_EQ(s.config[0] & 0x18, 0x10); // the characteristic in use, no raw data
            });
        if (c.checkedItem)
        {
            ASSERT_FALSE(rig.ui.checks.empty());
            EXPECT_EQ(rig.ui.checks.back(), std::make_pair(c.checkedItem, true));
            ASSERT_EQ(rig.ui.settings.size(), 2u);
            EXPECT_FLOAT_EQ(rig.ui.settings[1].Float(1), 5.0f);
        }
        else
        {
            EXPECT_TRUE(rig.ui.checks.empty());
        }
    }
}
