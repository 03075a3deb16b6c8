#pragma once
// The program's preferences: the values of the settings section "Preferences", read once at
// start-up and written once at a normal exit. Members carry the names of their entries.
#include <cstdint>
#include <string>

#include "common/ArraySearch.h"

class CPreferencesSection;

class CAppPreferences
{
public:
    // RPM scaling of new device records and RPM signals (cylinders or pulses per revolution);
    // kept as text, "%f" in the C locale.
    float EngineCylindersInput = 0.0f;
    std::int32_t Quickstart = 0;
    std::int32_t AutoDetectDevices = 0;
    std::int32_t AutoSetUnits = 0;
    std::int32_t InitialScreen = 0;
    std::int32_t TextUpdateDelay = 0; // ms
    std::int32_t ShowWarmUpWarning = 0;
    std::int32_t PlotFlashDoNotApply = 0;
    std::int32_t PlotFlashDelay = 0;      // ms
    std::int32_t PlotFlashDuration = 0;   // ms, the flashing period
    std::int32_t PlotFlashAdditional = 0; // s
    std::int32_t MarkerLines = 0;
    std::int32_t ConDlg_MaxDevs = 0;
    std::int32_t ConDlg_nDevs = 0;
    std::int32_t ToolbarIconSize = 0; // 1 = 16, 2 = 24, 3 = 32 pixels
    std::int32_t InitialNDevs = 0;
    std::int32_t Win_ShowAs = 0;
    std::int32_t Win_X = 0;
    std::int32_t Win_Y = 0;
    std::int32_t Win_Width = 0;
    std::int32_t Win_Height = 0;
    // The output points of the linear wideband setting times 10. The linear wideband dialog
    // keeps it in the same section under its own entries; Load and Save leave it alone.
    WordArray LinearWBTable;
    std::string VMRInstallPath;
    std::string DataSavePath;
    std::string ConfigPath;
    std::string ConfigTemplFile;
    std::int32_t LoadStartupTemplate = 0; // 1 start-up configuration, 2 SpecificTemplateFile
    std::string SpecificTemplateFile;

    // The refresh period's value while nothing has set it, and the smallest flashing period
    // as a multiple of the refresh period.
    static constexpr std::int32_t kDefaultRefreshPeriod = 28;
    static constexpr std::int32_t kFlashPeriodsPerRefresh = 2;
    static constexpr std::int32_t kMaxDevices = 12;

    // Reads every entry of the section, a missing one as its default, and then limits the
    // values: ConDlg_MaxDevs and ConDlg_nDevs to 1..12, a refresh period of 0 or less to 28,
    // PlotFlashDelay and PlotFlashDuration to at least twice the refresh period. 1.
    int Load(CPreferencesSection& section, std::int32_t& refreshPeriod);

    // Writes every entry with its current value, in the order of Load. 1 when every value was
    // written, 0 when the store refused one (the others are still written; a refused empty
    // string cannot be told from a written one).
    int Save(CPreferencesSection& section) const;

    // The limits that Load applies, on their own.
    void ApplyLimits(std::int32_t& refreshPeriod);

    // The configuration folder at start-up: an empty ConfigPath becomes VMRInstallPath, and
    // when that is empty too, the start directory.
    void FillConfigPath(const std::string& startDirectory);

    // How long a warning keeps flashing after the last value that met it, in ms:
    // PlotFlashAdditional seconds plus PlotFlashDuration (computed without overflow).
    std::int64_t WarningFlashTimeMs() const;
};
