/*
 * Checks the in-memory settings store: values are kept by section and name together with their
 * kind, and reads convert between integer and text where that is possible. Tests write and read
 * back on a fresh store, so the order of steps within a test matters.
 */
#include "platform/SettingsStoreMemory.h"

#include <gtest/gtest.h>

TEST(MemorySettingsStore, ValuesBySectionAndName)
{
    platform::MemorySettingsStore s;
    EXPECT_FALSE(s.ReadInt("Preferences", "Win_X").has_value());
    EXPECT_EQ(s.GetInt("Preferences", "Win_X", 17), 17);
    EXPECT_TRUE(s.WriteInt("Preferences", "Win_X", -5));
    // The same name in another section is a separate value; the two reads below find -5 and 9.
    EXPECT_TRUE(s.WriteInt("AlarmsDataset0", "Win_X", 9));
    EXPECT_EQ(s.GetInt("Preferences", "Win_X", 17), -5);
    EXPECT_EQ(s.GetInt("AlarmsDataset0", "Win_X", 17), 9);

    EXPECT_TRUE(s.WriteString("Preferences", "ConfigPath", "/tmp/Äpfel"));
    EXPECT_EQ(s.GetString("Preferences", "ConfigPath", "x"), "/tmp/Äpfel");
    EXPECT_EQ(s.GetString("Preferences", "Missing", "x"), "x");

    // Kinds: an integer reads as text, decimal text reads as an integer, other text does not.
    EXPECT_EQ(s.GetString("Preferences", "Win_X", ""), "-5");
    s.WriteString("Preferences", "Number", "1234");
    EXPECT_EQ(s.GetInt("Preferences", "Number", 0), 1234);
    EXPECT_EQ(s.GetInt("Preferences", "ConfigPath", 3), 3);

    const std::vector<std::uint8_t> blob{0, 1, 0xFF};
    EXPECT_TRUE(s.WriteBinary("Preferences", "Placement", blob));
    EXPECT_EQ(s.ReadBinary("Preferences", "Placement"), blob);
    EXPECT_FALSE(s.ReadBinary("Preferences", "Win_X").has_value());
    EXPECT_FALSE(s.ReadString("Preferences", "Placement").has_value());

    // Replacing a value changes its kind.
    s.WriteInt("Preferences", "Placement", 1);
    EXPECT_FALSE(s.ReadBinary("Preferences", "Placement").has_value());
    EXPECT_TRUE(s.RemoveValue("Preferences", "Placement"));
    EXPECT_FALSE(s.Contains("Preferences", "Placement"));
    // Removing a value that is already gone still counts as success.
    EXPECT_TRUE(s.RemoveValue("Preferences", "Placement"));
}

TEST(MemorySettingsStore, ReadOnlyRefusesEveryChange)
{
    platform::MemorySettingsStore s;
    // Written before the store is locked, so there is a value that the refused calls could change
    // or remove.
    s.WriteInt("P", "a", 1);
    s.SetReadOnly(true);
    EXPECT_FALSE(s.WriteInt("P", "a", 2));
    EXPECT_FALSE(s.WriteString("P", "b", "x"));
    EXPECT_FALSE(s.WriteBinary("P", "c", {1}));
    EXPECT_FALSE(s.RemoveValue("P", "a"));
    EXPECT_EQ(s.GetInt("P", "a", 0), 1);
    // Still one value: the refused writes of "b" and "c" left no entries behind.
    EXPECT_EQ(s.ValueCount(), 1u);
}
