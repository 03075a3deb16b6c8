/*
 * Tests the support table and the state of the command mode object without a device or a port.
 * FillAnyDeviceSupportTable appends to three parallel arrays, Prepare attaches such arrays
 * together with a record, and IsVersionAllowed then looks up a type and version in them. End, or a
 * failed AttachPort, puts the flags back to their initial values.
 */
#include "device/DeviceCommandMode.h"
#include "logdata/FileStructDevice.h"

#include <gtest/gtest.h>

namespace
{

TEST(DeviceSupportTable, AnyDeviceTableInOrder)
{
    const struct
    {
        int includeType2;
        WordArray types, minimum;
    } cases[] = {
        {1, {2, 4, 3, 11, 12, 13, 14, 15}, {2, 2, 1, 1, 1, 1, 1, 1}},
        {0, {4, 3, 11, 12, 13, 14, 15}, {2, 1, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases)
    {
        // The 99 in each array is a marker: it must still be in front afterwards, which shows that
        // filling does not clear the arrays.
        WordArray types{99}, minimum{99}, maximum{99};
        ASSERT_EQ(FillAnyDeviceSupportTable(&types, &minimum, &maximum, c.includeType2), 1);
        // Appended behind what the arrays held.
        WordArray expectTypes{99}, expectMin{99};
        expectTypes.insert(expectTypes.end(), c.types.begin(), c.types.end());
        expectMin.insert(expectMin.end(), c.minimum.begin(), c.minimum.end());
        EXPECT_EQ(types, expectTypes);
        EXPECT_EQ(minimum, expectMin);
        ASSERT_EQ(maximum.size(), types.size());
        // Starts at 1 because index 0 holds the marker and not a limit.
        for (std::size_t i = 1; i < maximum.size(); ++i)
            EXPECT_EQ(maximum[i], 0x7fff);
    }
    WordArray a, b;
    EXPECT_EQ(FillAnyDeviceSupportTable(&a, &b, nullptr, 1), 0);
    EXPECT_EQ(FillAnyDeviceSupportTable(nullptr, &a, &b, 1), 0);
    // The array a was passed in both failing calls, at different positions, so a null argument
    // must be noticed before anything is appended.
    EXPECT_TRUE(a.empty());
}

TEST(DeviceSupportTable, FirstEntryOfATypeDecidesWithUnsignedLimits)
{
    CFileStruct_DeviceRecord record;
    record.SetTypeCode(2);
    // Entry i of the three arrays belongs together. Type 2 is listed twice, as 9 to 12 and as 1 to
    // 0x7fff; version 13 would fit the second entry but is refused, as the search stops at the
    // first.
    WordArray types{2, 4, 2, 3}, minimum{9, 14, 1, 0x8000}, maximum{12, 0x7fff, 0x7fff, 0xffff};
    CDeviceCommandMode mode;
    ASSERT_EQ(mode.Prepare(&record, &types, &minimum, &maximum, 2515), 1);
    const struct
    {
        int type;
        std::int16_t version;
        int allowed;
    } cases[] = {
        {2, 9, 1},  {2, 12, 1},     {2, 13, 0}, {2, 8, 0}, // the second type-2 entry is not used
        {4, 14, 1}, {4, 0x7fff, 1}, {4, 13, 0}, {4, -1, 0},
        {3, 5, 0},  {3, -1, 0}, // limit 0x8000 read unsigned: no signed version reaches it
        {11, 1, 0}, {0, 0, 0},      {-2, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mode.IsVersionAllowed(c.type, c.version), c.allowed)
            << c.type << " " << c.version;
}

TEST(DeviceCommandModeState, PrepareNeedsACommandDeviceAndAllThreeArrays)
{
    CFileStruct_DeviceRecord device, imported, other;
    device.SetTypeCode(4);
    imported.SetTypeCode(7); // a command device without a live stream
    other.SetTypeCode(9);
    WordArray t{4}, mn{2}, mx{0x7fff};
    CDeviceCommandMode mode;
    EXPECT_EQ(mode.Prepare(&other, &t, &mn, &mx, 1), 0);
    EXPECT_EQ(mode.Prepare(nullptr, &t, &mn, &mx, 1), 0);
    EXPECT_EQ(mode.Prepare(&device, nullptr, &mn, &mx, 1), 0);
    EXPECT_EQ(mode.Prepare(&device, &t, nullptr, &mx, 1), 0);
    EXPECT_EQ(mode.Prepare(&device, &t, &mn, nullptr, 1), 0);
    // None of the failed calls above may leave a record attached.
    EXPECT_EQ(mode.Record(), nullptr);
    EXPECT_EQ(mode.Prepare(&imported, &t, &mn, &mx, 2944), 1);
    EXPECT_EQ(mode.Record(), &imported);
    EXPECT_EQ(mode.UnsupportedMessageId(), 2944);
    // A record without a port: attached, but no port to send to.
    EXPECT_EQ(mode.AttachPort(), 1);
    EXPECT_EQ(mode.AttachedPort(), nullptr);
}

TEST(DeviceCommandModeState, StartsAndEndsWithTheInitialValues)
{
    CDeviceCommandMode mode;
    EXPECT_EQ(mode.KeepOpen(), 0);
    EXPECT_EQ(mode.ExitOnFailure(), 1);
    EXPECT_EQ(mode.ExitByte(), '7');
    EXPECT_EQ(mode.AttachedPortHolder(), nullptr);
    EXPECT_TRUE(mode.FailureMessage().empty());
    mode.SetKeepOpen(1);
    // Both flags are moved away from their initial values, so the checks after End show a real
    // reset.
    mode.SetExitOnFailure(0);
    EXPECT_EQ(mode.End(1), 1);
    EXPECT_EQ(mode.KeepOpen(), 0);
    EXPECT_EQ(mode.ExitOnFailure(), 1);
    // Attaching without a table fails and ends the command.
    mode.SetKeepOpen(1);
    EXPECT_EQ(mode.AttachPort(), 0);
    EXPECT_EQ(mode.KeepOpen(), 0);
}

} // namespace
