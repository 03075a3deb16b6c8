#pragma once
// Writes preferences into a settings file before the program starts, as an earlier session
// would have left them: a value of digits only as a number, any other as text.
#include <QString>

#include <map>
#include <string>

#include "app/ui/SettingsStoreQt.h"

namespace test_support
{

// Quiet preferences for a program started by a test or a benchmark: its configuration and
// install folders, and no start-up notice, no scanner, no quick start, a normal window.
inline std::map<std::string, std::string> QuietPreferences(const std::string& configDir,
                                                           const std::string& installDir)
{
    return {{"ConfigPath", configDir}, {"VMRInstallPath", installDir},
            {"ShowWarmUpWarning", "0"}, {"AutoDetectDevices", "0"},
            {"Quickstart", "0"},        {"Win_ShowAs", "0"}};
}

inline void WritePreferencesFile(const QString& ini,
                                 const std::map<std::string, std::string>& prefs)
{
    platform::QtSettingsStore store(ini);
    for (const auto& [name, value] : prefs)
    {
        if (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos)
            store.WriteInt("Preferences", name, std::stoi(value));
        else
            store.WriteString("Preferences", name, value);
    }
    store.Sync();
}

} // namespace test_support
