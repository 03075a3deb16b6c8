/*
 * Moves the preferences between their members and a profile section, and keeps the loaded numbers
 * within usable limits. Load and Save walk one table for most integers, so both use the same entry
 * names; the texts and the startup template flag are transferred one by one around it. Load runs
 * ApplyLimits once the integers are in, because the flash times depend on the refresh period that
 * the caller passes by reference. Save writes the members as they stand, without limiting them
 * again.
 */
#include "app/AppPreferences.h"

#include <cmath>
#include <limits>

#include "common/NumberFormat.h"
#include "common/ProfileSection.h"
#include "res/StringTable.h"

namespace
{
// One row ties an entry name to a member through a pointer to member, so a new integer preference
// needs only a new row to be both loaded and saved. The default is used by Load alone.
struct IntEntry
{
    unsigned entryStringId;
    std::int32_t CAppPreferences::*member;
    std::int32_t defaultValue;
};

// The integer entries from Quickstart to Win_Height, in the order in which they are kept.
constexpr IntEntry kIntEntries[] = {
    {res::StringId(2567), &CAppPreferences::Quickstart, 1},
    {res::StringId(2568), &CAppPreferences::AutoDetectDevices, 1},
    {res::StringId(2569), &CAppPreferences::AutoSetUnits, 1},
    {res::StringId(2570), &CAppPreferences::InitialScreen, 0},
    {res::StringId(2571), &CAppPreferences::TextUpdateDelay, 250},
    {res::StringId(2574), &CAppPreferences::ShowWarmUpWarning, 1},
    {res::StringId(23343), &CAppPreferences::PlotFlashDoNotApply, 0},
    {res::StringId(2578), &CAppPreferences::PlotFlashDelay, 500},
    {res::StringId(2579), &CAppPreferences::PlotFlashDuration, 1000},
    {res::StringId(23342), &CAppPreferences::PlotFlashAdditional, 0},
    {res::StringId(2580), &CAppPreferences::MarkerLines, 1},
    {res::StringId(2588), &CAppPreferences::ConDlg_MaxDevs, 8},
    {res::StringId(2589), &CAppPreferences::ConDlg_nDevs, 8},
    {res::StringId(2590), &CAppPreferences::ToolbarIconSize, 2},
    {res::StringId(23345), &CAppPreferences::InitialNDevs, 8},
    {res::StringId(23346), &CAppPreferences::Win_ShowAs, 1},
    {res::StringId(23347), &CAppPreferences::Win_X, 0},
    {res::StringId(23348), &CAppPreferences::Win_Y, 0},
    {res::StringId(23349), &CAppPreferences::Win_Width, 800},
    {res::StringId(23350), &CAppPreferences::Win_Height, 600},
};

constexpr std::int32_t kDefaultLoadStartupTemplate = 1;
constexpr double kDefaultEngineCylinders = 4.0;

// The stored cylinders text as a float: what atof reads in the C locale, and 0.0 for text that
// is no number or whose value no float can hold (infinity, NaN, beyond the float range).
float CylindersFromText(const std::string& text)
{
    // The range is tested while the value is still a double, because converting one beyond the
    // float range is undefined behaviour. Text such as 1e39 therefore gives 0.0, while 6.5 passes
    // unchanged.
    const double v = TextToDouble(text);
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
        return 0.0f;
    return static_cast<float>(v);
}

void RaiseTo(std::int32_t& value, std::int32_t minimum)
{
    if (value < minimum)
        value = minimum;
}
} // namespace

void CAppPreferences::ApplyLimits(std::int32_t& refreshPeriod)
{
    // Both device counts end between 1 and kMaxDevices; a stored 0 or negative number becomes 1.
    for (std::int32_t* devs : {&ConDlg_MaxDevs, &ConDlg_nDevs})
    {
        if (*devs > kMaxDevices)
            *devs = kMaxDevices;
        RaiseTo(*devs, 1);
    }
    // This must come before the flash limits, which are worked out from the corrected period.
    if (refreshPeriod <= 0)
        refreshPeriod = kDefaultRefreshPeriod;
    // Twice the refresh period, without overflow for a huge period.
    const std::int64_t twice = std::int64_t{kFlashPeriodsPerRefresh} * refreshPeriod;
    const auto minFlash = static_cast<std::int32_t>(twice > std::numeric_limits<std::int32_t>::max()
                                                        ? std::numeric_limits<std::int32_t>::max()
                                                        : twice);
    // With a refresh period of 400 the minimum is 800: a flash delay of 500 is raised to 800, and
    // a duration of 1000 stays.
    RaiseTo(PlotFlashDelay, minFlash);
    RaiseTo(PlotFlashDuration, minFlash);
}

int CAppPreferences::Load(CPreferencesSection& section, std::int32_t& refreshPeriod)
{
    std::string text;
    // The number is kept as text, so the default is handed over as text too, here 4.0, and parsed
    // like a stored one.
    section.TransferEngineCylindersInput(0, &text, FormatText("%.1f", kDefaultEngineCylinders));
    EngineCylindersInput = CylindersFromText(text);

    for (const IntEntry& e : kIntEntries)
        section.TransferIntPreference(e.entryStringId, 0, &(this->*e.member), e.defaultValue);
    ApplyLimits(refreshPeriod);

    section.TransferVMRInstallPath(0, &VMRInstallPath, "");
    section.TransferDataSavePath(0, &DataSavePath, "");
    section.TransferConfigPath(0, &ConfigPath, "");
    section.TransferConfigTemplFile(0, &ConfigTemplFile, "");
    // Transferred apart from the table to keep its place between the two template file entries.
    section.TransferIntPreference(res::StringId(2594), 0, &LoadStartupTemplate,
                                  kDefaultLoadStartupTemplate);
    section.TransferSpecificTemplateFile(0, &SpecificTemplateFile, "");
    return 1;
}

int CAppPreferences::Save(CPreferencesSection& section) const
{
    // A failed write only clears this flag; the remaining entries are still written, and the
    // result is 0 if one or more failed.
    bool ok = true;
    // A string transfer gives the empty string when the store refused a write.
    auto saveString = [&ok](auto transfer, const std::string& value)
    {
        // The transfer takes a pointer to a changeable string, so it gets a copy and the const
        // member is left alone.
        std::string copy = value;
        // An empty result counts as a refusal only for a value that was not empty; for an empty
        // one the two cases look the same.
        if (transfer(&copy).empty() && !value.empty())
            ok = false;
    };
    auto saveInt = [&section, &ok](unsigned entryStringId, std::int32_t value)
    {
        if (section.TransferIntPreference(entryStringId, 1, &value, 0) != 1)
            ok = false;
    };

    // Six decimals are written, so 4 cylinders are stored as 4.000000, which Load reads back as 4.
    saveString([&](std::string* v) { return section.TransferEngineCylindersInput(1, v, ""); },
               FormatText("%f", static_cast<double>(EngineCylindersInput)));
    for (const IntEntry& e : kIntEntries)
        saveInt(e.entryStringId, this->*e.member);
    saveString([&](std::string* v) { return section.TransferVMRInstallPath(1, v, ""); },
               VMRInstallPath);
    saveString([&](std::string* v) { return section.TransferDataSavePath(1, v, ""); },
               DataSavePath);
    saveString([&](std::string* v) { return section.TransferConfigPath(1, v, ""); }, ConfigPath);
    saveString([&](std::string* v) { return section.TransferConfigTemplFile(1, v, ""); },
               ConfigTemplFile);
    saveInt(res::StringId(2594), LoadStartupTemplate);
    saveString([&](std::string* v) { return section.TransferSpecificTemplateFile(1, v, ""); },
               SpecificTemplateFile);
    return ok ? 1 : 0;
}

void CAppPreferences::FillConfigPath(const std::string& startDirectory)
{
    // A path already set wins, then the install path, then the start directory; if all three are
    // empty, ConfigPath stays empty.
    if (ConfigPath.empty())
        ConfigPath = VMRInstallPath;
    if (ConfigPath.empty())
        ConfigPath = startDirectory;
}

std::int64_t CAppPreferences::WarningFlashTimeMs() const
{
    // The additional time is in seconds and the duration in milliseconds: 3 and 1000 give 4000.
    // Widening before the multiplication keeps large second counts from overflowing 32 bits.
    return std::int64_t{PlotFlashAdditional} * 1000 + PlotFlashDuration;
}
