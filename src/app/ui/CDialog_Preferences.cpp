/*
 * Edits the program preferences through the dialog's controls: opening copies them from the core's
 * settings, and OnOK writes them back. Two buttons act before that. Resetting empties the start-up
 * configuration file at once, and asking for the default folder can fill in VMRInstallPath. The
 * speed label follows the slider through the scroll handler and the released-capture notice, both
 * of which end in UpdateSpeedLabel.
 */
#include "app/ui/CDialog_Preferences.h"

#include <QFile>
#include <QSlider>
#include <algorithm>
#include <cstdio>
#include <string>

#include "app/AppCore.h"
#include "common/ui/FolderBrowse.h"
#include "res/StringTable.h"
#include "res/dialogs/PreferencesTemplate.h"
#include "ui/MessageBox.h"
#include "ui/Strings.h"

namespace
{
constexpr int kIdFolder = 1401;
constexpr int kIdChangeFolder = 1402;
constexpr int kIdDefaultFolder = 1403;
constexpr int kIdReset = 1404;
constexpr int kIdQuickstart = 1313;
constexpr int kIdAutoDetect = 1405;
constexpr int kIdAutoSetUnits = 1406;
constexpr int kIdSlider = 1407;
constexpr int kIdSpeedLabel = 1408;
constexpr int kSliderPage = 10;
constexpr int kSecondsAbove = 500;

// Folders and file names are joined with the system's path separator.
constexpr QChar kSeparator = QLatin1Char('/');

// Both the reset and OnOK take the name from here, so they mean the same file within a folder.
QString StartupConfigName()
{
    return QString::fromUtf8(res::LoadString(2593));
}
} // namespace

CDialog_Preferences::CDialog_Preferences(QWidget* parent, CVMRAppCore* core)
    : ui::Dialog(res::PreferencesTemplate(), parent), m_core(core ? core : &AppCore())
{
    BindControl(kIdSlider, m_Slider);
    Map().HScroll([this](ui::ScrollCode code, int position, int sourceId)
                  { OnHScroll(code, position, sourceId); });
    Map().Command(kIdChangeFolder, [this] { OnChangeFolder(); });
    Map().Command(kIdDefaultFolder, [this] { OnDefaultFolder(); });
    Map().Command(kIdReset, [this] { OnResetConfiguration(); });
    Map().ReleasedCapture(kIdSlider, [this] { UpdateSpeedLabel(); });
}

bool CDialog_Preferences::OnInitDialog()
{
    const CAppPreferences& prefs = m_core->settings.prefs;
    SetDlgItemText(kIdFolder, QString::fromStdString(prefs.ConfigPath));
    CheckDlgButton(kIdQuickstart, prefs.Quickstart != 0);
    CheckDlgButton(kIdAutoDetect, prefs.AutoDetectDevices != 0);
    CheckDlgButton(kIdAutoSetUnits, prefs.AutoSetUnits != 0);
    if (m_Slider)
    {
        // Capping the lower end keeps the range from turning upside down: a refresh period of 1500
        // gives 1000 to 1000. With a period of 50, a stored delay of 20 is raised to 50.
        const int lowest = std::min(m_core->settings.refreshPeriod, kSlowestDelayMs);
        int position = prefs.TextUpdateDelay;
        if (position < lowest)
            position = lowest;
        if (position > kSlowestDelayMs)
            position = kSlowestDelayMs;
        // The range has to come before the value, because the slider cuts a value to its current
        // range, which is 0 to 99 when new.
        m_Slider->setRange(lowest, kSlowestDelayMs);
        m_Slider->setValue(position);
        m_Slider->setPageStep(kSliderPage);
    }
    UpdateSpeedLabel();
    return true;
}

QString CDialog_Preferences::SpeedLabel(int position)
{
    // Exactly 500 still counts as a rate: 500 gives 2 per second and 200 gives 5, while 750 gives
    // 0.75 seconds.
    if (position > kSecondsAbove)
        return ui::FormatId(2641, position / 1000.0);
    // The slider never goes below the refresh period; a position of 0 would have no rate.
    const double perSecond = position > 0 ? 1000.0 / position : 0.0;
    return ui::FormatId(2640, perSecond);
}

void CDialog_Preferences::UpdateSpeedLabel(int* result)
{
    // sliderPosition follows the thumb during a drag, even when the slider holds back its value
    // until release.
    const int position = m_Slider ? m_Slider->sliderPosition() : 0;
    SetDlgItemText(kIdSpeedLabel, SpeedLabel(position));
    if (result)
        *result = 0;
}

void CDialog_Preferences::OnHScroll(ui::ScrollCode code, int /*position*/, int sourceId)
{
    // The label follows the thumb while it is dragged and after it is let go, and also the
    // steps made with the keyboard or by clicking beside the thumb.
    if (code == ui::ScrollCode::ThumbPosition || sourceId == kIdSlider)
        UpdateSpeedLabel();
}

void CDialog_Preferences::OnChangeFolder()
{
    std::string folder; // empty: the chooser starts in the current directory
    if (BrowseForFolder(this, folder))
        SetDlgItemText(kIdFolder, QString::fromStdString(folder));
}

void CDialog_Preferences::OnDefaultFolder()
{
    // A reference, so a missing install path is filled in within the preferences themselves and
    // stays there whether or not the dialog ends with OK.
    std::string& install = m_core->settings.prefs.VMRInstallPath;
    if (install.empty())
        install = res::LoadString(2565);
    SetDlgItemText(kIdFolder, QString::fromStdString(install));
}

void CDialog_Preferences::OnResetConfiguration()
{
    // Works on the folder shown in the edit, which may differ from the stored ConfigPath until
    // OnOK has run.
    const QString path = GetDlgItemText(kIdFolder) + kSeparator + StartupConfigName();
    // Creating the file or cutting it to nothing is the whole reset.
    std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "w");
    if (f)
        std::fclose(f);
    // Holds the outcome of the latest try, so a failure after a success sets it back to 0.
    m_ResetFlag = f ? 1 : 0;
    ui::MessageBoxId(m_ResetFlag ? 22532 : 3183, ui::MsgIcon::Exclamation, ui::MsgButtons::Ok,
                     this);
}

// Strips both kinds of slash: "/home/u//" becomes "/home/u", "/" stays "/", and an empty text
// stays empty.
QString CDialog_Preferences::FolderWithoutTrailingSeparators(const QString& folder)
{
    qsizetype end = folder.size();
    while (end > 0 && (folder[end - 1] == QLatin1Char('/') || folder[end - 1] == QLatin1Char('\\')))
        --end;
    // The root folder stays itself rather than becoming no folder at all.
    if (end == 0 && !folder.isEmpty() && folder[0] == kSeparator)
        return QString(kSeparator);
    return folder.left(end);
}

void CDialog_Preferences::OnOK()
{
    CAppPreferences& prefs = m_core->settings.prefs;
    const QString folder = FolderWithoutTrailingSeparators(GetDlgItemText(kIdFolder));
    prefs.ConfigPath = folder.toStdString();
    // Derived from the same folder as ConfigPath, so the two must be set together.
    prefs.ConfigTemplFile = (folder + kSeparator + StartupConfigName()).toStdString();
    prefs.Quickstart = IsDlgButtonChecked(kIdQuickstart) ? 1 : 0;
    prefs.AutoDetectDevices = IsDlgButtonChecked(kIdAutoDetect) ? 1 : 0;
    prefs.AutoSetUnits = IsDlgButtonChecked(kIdAutoSetUnits) ? 1 : 0;
    // Without a slider the stored delay stays as it was.
    if (m_Slider)
        prefs.TextUpdateDelay = m_Slider->value();
    EndDialog(ui::IDOK);
}
