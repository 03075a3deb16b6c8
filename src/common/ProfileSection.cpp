/*
 * Moves values between the caller's variables and a settings store, with mode 0 reading and mode 1
 * writing. The section and entry names are state of the object, so they must be set before a
 * transfer. CPreferencesSection sets its section when constructed and the entry name anew for each
 * preference, looking both up in the string table; the last entry name stays set afterwards.
 */
#include "common/ProfileSection.h"

#include "res/StringTable.h"

int CProfileSection::TransferWordArray(WordArray* array, int mode, int count)
{
    if (array == nullptr || (mode == 1 && count == -1))
        return 0;
    // Remembered before count is replaced: -1 and, say, -2 both become 32768, but only -1 ends a
    // read at the first gap.
    const bool stopAtMissing = count == -1;
    if (count < 0)
        count = 0x8000;
    const std::size_t n = array->size();
    for (int i = 0; i < count; ++i)
    {
        const std::string name = m_entryName + std::to_string(i);
        const auto index = static_cast<std::size_t>(i);
        if (mode == 0)
        {
            // -1 marks a missing entry, so a stored -1 is treated as missing too. Words written
            // below range from 0 to 65535 and cannot collide with it.
            std::int32_t v = m_store->GetInt(m_sectionName, name, -1);
            if (v == -1)
            {
                if (stopAtMissing)
                    break;
                // A gap within a fixed count reads as 0: entries 5, none, 7 with count 3 give 5,
                // 0, 7.
                v = 0;
            }
            // The array grows only when a value is stored, so a read that stops early adds no
            // trailing elements.
            if (index >= array->size())
                array->resize(index + 1);
            (*array)[index] = static_cast<std::uint16_t>(v & 0xFFFF);
        }
        else if (mode == 1)
        {
            // The array does not change size in mode 1, so n stays valid; a two-element array
            // written with count 4 gets two zeros at the end.
            m_store->WriteInt(m_sectionName, name, index < n ? (*array)[index] : 0);
        }
    }
    return 1;
}

std::string CProfileSection::TransferString(int mode, std::string* value,
                                            std::string_view defaultValue)
{
    if (mode == 0)
    {
        std::string v = m_store->GetString(m_sectionName, m_entryName, defaultValue);
        if (value != nullptr)
            *value = v;
        return v;
    }
    if (mode == 1)
    {
        // An empty result is ambiguous in this mode: the write was refused, value was null, or the
        // text written was itself empty.
        if (value == nullptr || !m_store->WriteString(m_sectionName, m_entryName, *value))
            return {};
        return *value;
    }
    return {};
}

int CProfileSection::TransferInt(int mode, std::int32_t* value, std::int32_t defaultValue)
{
    if (value == nullptr)
        return 0;
    if (mode == 0)
    {
        *value = m_store->GetInt(m_sectionName, m_entryName, defaultValue);
        return 1;
    }
    if (mode == 1)
        return m_store->WriteInt(m_sectionName, m_entryName, *value) ? 1 : 0;
    return 0;
}

CPreferencesSection::CPreferencesSection(platform::SettingsStore& store) : CProfileSection(store)
{
    SetSectionName(res::LoadString(2566));
}

std::string CPreferencesSection::TransferStringPreference(unsigned entryStringId, int mode,
                                                          std::string* value,
                                                          std::string_view defaultValue)
{
    // The entry name must be in place before TransferString runs, since that method takes it from
    // the object.
    SetEntryName(res::LoadString(entryStringId));
    return TransferString(mode, value, defaultValue);
}

int CPreferencesSection::TransferIntPreference(unsigned entryStringId, int mode,
                                               std::int32_t* value, std::int32_t defaultValue)
{
    SetEntryName(res::LoadString(entryStringId));
    return TransferInt(mode, value, defaultValue);
}

// This wrapper and the five after it differ only in the string id that yields the entry name;
// changing an id makes the preference read and write a different entry.
std::string CPreferencesSection::TransferEngineCylindersInput(int mode, std::string* value,
                                                              std::string_view defaultValue)
{
    return TransferStringPreference(res::StringId(2572), mode, value, defaultValue);
}

std::string CPreferencesSection::TransferVMRInstallPath(int mode, std::string* value,
                                                        std::string_view defaultValue)
{
    return TransferStringPreference(res::StringId(2575), mode, value, defaultValue);
}

std::string CPreferencesSection::TransferDataSavePath(int mode, std::string* value,
                                                      std::string_view defaultValue)
{
    return TransferStringPreference(res::StringId(2576), mode, value, defaultValue);
}

std::string CPreferencesSection::TransferConfigPath(int mode, std::string* value,
                                                    std::string_view defaultValue)
{
    return TransferStringPreference(res::StringId(2577), mode, value, defaultValue);
}

std::string CPreferencesSection::TransferConfigTemplFile(int mode, std::string* value,
                                                         std::string_view defaultValue)
{
    return TransferStringPreference(res::StringId(2573), mode, value, defaultValue);
}

std::string CPreferencesSection::TransferSpecificTemplateFile(int mode, std::string* value,
                                                              std::string_view defaultValue)
{
    return TransferStringPreference(res::StringId(2595), mode, value, defaultValue);
}
