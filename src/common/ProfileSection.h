#pragma once
// Access to one section of the application's settings: numbered word arrays and single strings.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/ArraySearch.h"
#include "platform/SettingsStore.h"

class CProfileSection
{
public:
    // The store is the application's settings (it must outlive the section object).
    explicit CProfileSection(platform::SettingsStore& store) : m_store(&store) {}

    void SetSectionName(std::string_view name) { m_sectionName = name; }
    void SetEntryName(std::string_view name) { m_entryName = name; }
    const std::string& SectionName() const { return m_sectionName; }
    const std::string& EntryName() const { return m_entryName; }

    // Reads (mode 0) or writes (mode 1) count values named entry name + index ("%s%d", from 0) as
    // integer values of the section. A negative count means up to 32768 values; -1 also makes a
    // read stop at the first missing value, and a write with -1 does nothing. A read keeps the
    // low 16 bits of each value (a missing value gives 0) and grows the array as needed; elements
    // beyond the last index read keep their values. A write writes 0 for indexes beyond the
    // array. 0 when array is missing or when writing with count -1; else 1.
    int TransferWordArray(WordArray* array, int mode, int count);

    // Mode 0: the string value named by the entry name, or defaultValue when it is absent; also
    // stored into *value when value is given. Mode 1: writes *value and returns it; an absent
    // value or a refused write gives an empty string. Any other mode gives an empty string.
    std::string TransferString(int mode, std::string* value, std::string_view defaultValue);

    // Mode 0: *value = the integer value named by the entry name, or defaultValue when it is
    // absent or does not read as an integer; 1. Mode 1: writes *value; 1 when written, 0 when the
    // store refused it. 0 without value or for any other mode.
    int TransferInt(int mode, std::int32_t* value, std::int32_t defaultValue);

protected:
    platform::SettingsStore* m_store;
    std::string m_sectionName;
    std::string m_entryName;
};

// The section "Preferences" with one transfer per string preference; each sets the entry name
// from its string id and transfers through TransferString (mode 0 read with the default, mode 1
// write) and returns the resulting value.
class CPreferencesSection : public CProfileSection
{
public:
    explicit CPreferencesSection(platform::SettingsStore& store);

    // Any string preference by the string id of its entry name.
    std::string TransferStringPreference(unsigned entryStringId, int mode, std::string* value,
                                         std::string_view defaultValue);
    // Any integer preference by the string id of its entry name (TransferInt).
    int TransferIntPreference(unsigned entryStringId, int mode, std::int32_t* value,
                              std::int32_t defaultValue);

    std::string TransferEngineCylindersInput(int mode, std::string* value,
                                             std::string_view defaultValue);
    std::string TransferVMRInstallPath(int mode, std::string* value, std::string_view defaultValue);
    std::string TransferDataSavePath(int mode, std::string* value, std::string_view defaultValue);
    std::string TransferConfigPath(int mode, std::string* value, std::string_view defaultValue);
    std::string TransferConfigTemplFile(int mode, std::string* value,
                                        std::string_view defaultValue);
    std::string TransferSpecificTemplateFile(int mode, std::string* value,
                                             std::string_view defaultValue);
};
