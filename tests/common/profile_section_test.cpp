/*
 * Checks how arrays, strings and integers travel between variables and a settings store held in
 * memory. A section name and an entry name are set first and together address a value; array
 * elements append their index to the entry name. One method serves both directions, with mode 1
 * writing and mode 0 reading. The preferences class adds methods that choose the entry name
 * themselves before the same kind of transfer.
 */
#include "common/ProfileSection.h"

#include <cstdint>
#include <gtest/gtest.h>

#include "platform/SettingsStoreMemory.h"

namespace
{
// The store is declared before the section because members are built in that order and the
// section's constructor takes the store.
struct Fixture
{
    platform::MemorySettingsStore store;
    CProfileSection section{store};
    Fixture()
    {
        section.SetSectionName("Preferences");
        section.SetEntryName("LinearWBTable");
    }
};
} // namespace

TEST(ProfileSection, WritesNumberedValues)
{
    Fixture f;
    WordArray table{96, 110, 0xFFFF};
    EXPECT_EQ(f.section.TransferWordArray(&table, 1, 5), 1);
    // The default -5 cannot come from a 16-bit word, so a missing entry cannot pass for a stored
    // one.
    EXPECT_EQ(f.store.GetInt("Preferences", "LinearWBTable0", -5), 96);
    EXPECT_EQ(f.store.GetInt("Preferences", "LinearWBTable2", -5), 0xFFFF);
    // Beyond the array: zeros.
    EXPECT_EQ(f.store.GetInt("Preferences", "LinearWBTable3", -5), 0);
    EXPECT_EQ(f.store.GetInt("Preferences", "LinearWBTable4", -5), 0);
    EXPECT_FALSE(f.store.Contains("Preferences", "LinearWBTable5"));
    // Five values for a count of five: no extra entry such as a length is written.
    EXPECT_EQ(f.store.ValueCount(), 5u);
}

TEST(ProfileSection, WriteWithMinusOneOrWithoutArrayDoesNothing)
{
    Fixture f;
    WordArray table{1, 2};
    // A count of -1 has a meaning for reading only; a write with it fails and stores nothing.
    EXPECT_EQ(f.section.TransferWordArray(&table, 1, -1), 0);
    EXPECT_EQ(f.section.TransferWordArray(nullptr, 0, 3), 0);
    EXPECT_EQ(f.section.TransferWordArray(nullptr, 1, 3), 0);
    EXPECT_EQ(f.store.ValueCount(), 0u);
}

TEST(ProfileSection, ReadStopsAtFirstMissingWithMinusOne)
{
    Fixture f;
    f.store.WriteInt("Preferences", "LinearWBTable0", 7);
    f.store.WriteInt("Preferences", "LinearWBTable1", 0x12345); // low 16 bits kept
    f.store.WriteInt("Preferences", "LinearWBTable3", 9);       // after the gap
    WordArray table{100, 101, 102, 103, 104};
    // With -1 the entries themselves decide where to stop. Index 2 is missing, so elements 2 to 4
    // keep their old values and the 9 at index 3 is not reached.
    EXPECT_EQ(f.section.TransferWordArray(&table, 0, -1), 1);
    EXPECT_EQ(table, (WordArray{7, 0x2345, 102, 103, 104}));
}

TEST(ProfileSection, ReadWithCountFillsMissingWithZero)
{
    Fixture f;
    f.store.WriteInt("Preferences", "LinearWBTable0", 42);
    WordArray table;
    // With a count the gaps do not end the read: the empty array grows to three elements, and the
    // two missing entries become 0.
    EXPECT_EQ(f.section.TransferWordArray(&table, 0, 3), 1);
    EXPECT_EQ(table, (WordArray{42, 0, 0}));
    // Any other negative count reads the full 32768 values.
    WordArray big;
    EXPECT_EQ(f.section.TransferWordArray(&big, 0, -2), 1);
    EXPECT_EQ(big.size(), 0x8000u);
    EXPECT_EQ(big[0], 42);
    // An unknown mode does nothing but succeeds.
    WordArray untouched{5};
    // The array transfer reports 1 for an unknown mode, whereas the string and integer transfers
    // report failure for one.
    EXPECT_EQ(f.section.TransferWordArray(&untouched, 2, 3), 1);
    EXPECT_EQ(untouched, (WordArray{5}));
}

TEST(ProfileSection, TransferString)
{
    Fixture f;
    f.section.SetEntryName("ConfigPath");
    std::string value = "old";
    // With nothing stored, the default is both returned and copied into the variable.
    EXPECT_EQ(f.section.TransferString(0, &value, "/default"), "/default");
    EXPECT_EQ(value, "/default");
    value = "/home/user/vmr";
    EXPECT_EQ(f.section.TransferString(1, &value, ""), "/home/user/vmr");
    // Reading needs no target: the stored value still comes back as the result. Writing without a
    // source, in the next check, gives an empty string.
    EXPECT_EQ(f.section.TransferString(0, nullptr, "/default"), "/home/user/vmr");
    EXPECT_EQ(f.section.TransferString(1, nullptr, "x"), "");
    EXPECT_EQ(f.section.TransferString(5, &value, "x"), "");
    f.store.SetReadOnly(true);
    value = "/neu";
    // A refused write returns an empty string, not the value that was passed in, so the caller can
    // notice it.
    EXPECT_EQ(f.section.TransferString(1, &value, ""), "");
    EXPECT_EQ(f.store.GetString("Preferences", "ConfigPath", ""), "/home/user/vmr");
}

TEST(PreferencesSection, StringPreferencesUseTheirEntryNames)
{
    platform::MemorySettingsStore store;
    CPreferencesSection prefs(store);
    EXPECT_EQ(prefs.SectionName(), "Preferences");
    struct Case
    {
        // The pointer to a member function lets one loop run the same checks on six methods.
        std::string (CPreferencesSection::*transfer)(int, std::string*, std::string_view);
        const char* entry;
    };
    const Case cases[] = {
        {&CPreferencesSection::TransferEngineCylindersInput, "EngineCylindersInput"},
        {&CPreferencesSection::TransferVMRInstallPath, "VMRInstallPath"},
        {&CPreferencesSection::TransferDataSavePath, "DataSavePath"},
        {&CPreferencesSection::TransferConfigPath, "ConfigPath"},
        {&CPreferencesSection::TransferConfigTemplFile, "ConfigTemplFile"},
        {&CPreferencesSection::TransferSpecificTemplateFile, "SpecificTemplateFile"},
    };
    for (const Case& c : cases)
    {
        std::string value = std::string("wert-") + c.entry;
        // No entry name is set beforehand; the method has to set it, which the next check
        // confirms.
        EXPECT_EQ((prefs.*c.transfer)(1, &value, ""), value);
        EXPECT_EQ(prefs.EntryName(), c.entry);
        EXPECT_EQ(store.GetString("Preferences", c.entry, ""), value);
        std::string read;
        EXPECT_EQ((prefs.*c.transfer)(0, &read, "default"), value);
        EXPECT_EQ(read, value);
    }
    // Six separate entries: no two methods share a name and overwrite each other.
    EXPECT_EQ(store.ValueCount(), 6u);
    std::string read;
    store.RemoveValue("Preferences", "EngineCylindersInput");
    EXPECT_EQ(prefs.TransferEngineCylindersInput(0, &read, "4.0"), "4.0");
}

TEST(ProfileSection, TransferInt)
{
    Fixture f;
    f.section.SetEntryName("Quickstart");
    // 77 is neither stored nor a default, so finding 5 below proves that the variable was written.
    std::int32_t value = 77;
    // Absent: the default.
    EXPECT_EQ(f.section.TransferInt(0, &value, 5), 1);
    EXPECT_EQ(value, 5);
    // Written and read back, negative values included.
    for (std::int32_t v : {0, -3, 12, INT32_MIN, INT32_MAX})
    {
        value = v;
        EXPECT_EQ(f.section.TransferInt(1, &value, 0), 1);
        std::int32_t read = 99;
        // Neither the default 1 nor the preset 99 is among the written values, so a match must
        // come from the store.
        EXPECT_EQ(f.section.TransferInt(0, &read, 1), 1);
        EXPECT_EQ(read, v);
    }
    // A value of the wrong kind gives the default.
    f.store.WriteString("Preferences", "Quickstart", "ja");
    // The text replaced the integer under the same entry. It is not an error for the caller: the
    // result is still 1, with the default 8 in the variable.
    EXPECT_EQ(f.section.TransferInt(0, &value, 8), 1);
    EXPECT_EQ(value, 8);
    // Without a value, with an unknown mode or into a refusing store: 0, nothing changed.
    EXPECT_EQ(f.section.TransferInt(0, nullptr, 1), 0);
    EXPECT_EQ(f.section.TransferInt(2, &value, 1), 0);
    EXPECT_EQ(value, 8);
    f.store.SetReadOnly(true);
    value = 4;
    EXPECT_EQ(f.section.TransferInt(1, &value, 0), 0);
    // The refused write leaves the earlier text in place.
    EXPECT_EQ(f.store.GetString("Preferences", "Quickstart", ""), "ja");
}

TEST(PreferencesSection, IntegerPreferenceUsesItsEntryName)
{
    platform::MemorySettingsStore store;
    CPreferencesSection prefs(store);
    std::int32_t value = 600;
    // The number 23350 selects the entry name Win_Height; the mode, variable and default follow as
    // in TransferInt.
    EXPECT_EQ(prefs.TransferIntPreference(23350, 1, &value, 0), 1);
    EXPECT_EQ(prefs.EntryName(), "Win_Height");
    EXPECT_EQ(store.GetInt("Preferences", "Win_Height", -1), 600);
}
