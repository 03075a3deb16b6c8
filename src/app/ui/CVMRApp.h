#pragma once
// The application object: it starts and ends the program, owns what every part shares (through
// the Qt-free application core: the current log and the connection working copy, the port
// table, the settings block) and adds what needs the user interface: the main frame with its
// view, the document, the preferences store, the device command mode object and the operations
// on device settings, and the command table of the menu, toolbar and per-device commands.
//
// It is also the user interface seam of the Qt-free code (status texts, message boxes, the
// view's recording start and stop, the menus' check marks) while it runs.
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/UserInterface.h"
#include "app/ui/MainFrame.h"
#include "app/ui/ViewInterfaces.h"
#include "app/ui/ViewUserInterface.h"
#include "ui/MessageMap.h"

class CAppControlEditor;
class CAppScreenEditing;
class CAutoDetection;
class CDeviceCommandMode;
class CDeviceSettingOps;
class CFileStruct_DeviceRecord;
class CLogFileHolder;
class CPreferencesSection;
class CVMRAppCore;
class CVMRDoc;
class CVMRView;
class QEvent;

namespace platform
{
class QtSettingsStore;
}

// How the application is set up beyond its command line; every member has the program's own
// default when left empty.
struct CVMRAppOptions
{
    // The settings file (INI); empty: the user's own file in the config folder.
    QString settingsFile;
    // The folder of the instance lock file; empty: $XDG_RUNTIME_DIR, else the temporary folder.
    QString runtimeFolder;
};

class CVMRApp : public QObject,
                public ICommandTarget,
                public IViewCommands,
                public CViewUserInterface
{
    Q_OBJECT
public:
    // The name of the instance lock file in the runtime folder.
    static constexpr const char* kInstanceLockName = "Velmarist.Data.Logger.3.lock";
    // Settings entries of the update check's web server, in "Preferences".
    static constexpr const char* kWebHostEntry = "WebServerHost";
    static constexpr const char* kDefaultWebHost = "www.velmarist.com";
    static constexpr int kRecentFileCount = 6;

    // args: the command line (the program's name first). core: the application state (the
    // program's own one when null).
    CVMRApp(QStringList args, CVMRAppOptions options = {}, CVMRAppCore* core = nullptr);
    ~CVMRApp() override;
    CVMRApp(const CVMRApp&) = delete;
    CVMRApp& operator=(const CVMRApp&) = delete;

    // The start-up: 1 started, 0 failed (nothing is left shown then).
    int InitInstance();
    // The shut-down: the main window goes first (the view stops the threads and saves the
    // configuration), then the logs, then the preferences are saved. The exit code (0).
    int ExitInstance();
    // InitInstance, the event loop while the main window is open, ExitInstance; the exit code
    // (1 when the start-up failed).
    int Run();

    // The accessors by which everything reaches the frame, the document and the view; null
    // while there is none (or while the splash window stands in for the main window).
    CMainFrame* GetMainWindow();
    CVMRDoc* GetDocument();
    CVMRView* GetView();
    CVMRAppCore& Core() const { return *m_core; }
    CDeviceCommandMode& CommandMode() const { return *m_commandMode; }
    CDeviceSettingOps& SettingOps() const { return *m_settingOps; }
    platform::QtSettingsStore& Store() const { return *m_store; }
    CPreferencesSection* PreferencesSection() const { return m_prefsSection.get(); }

    // What was found on the command line: the file to open (empty: none).
    const std::string& CommandLineFile() const { return m_commandLineFile; }
    // The recent-file list, newest first.
    const std::vector<std::string>& RecentFiles() const { return m_recentFiles; }
    // Whether this instance holds the instance lock file (held, never refused).
    bool HoldsInstanceLock() const { return m_lockFd >= 0; }
    QString InstanceLockPath() const;
    // The web server of the help pages and the update check ("name" or "name:port").
    std::string WebHost() const;
    // The URL of a path on the web server.
    QString WebUrl(const std::string& path) const;

    // ---- commands (by id, as the frame hands them on) ----

    bool OnCommand(int id) override;
    bool UpdateCommand(ui::CommandUI& state) override;
    bool CanCloseFrame() override;
    std::string DocumentTitle() override;
    const ui::MessageMap& Commands() const { return m_commands; }

    // Application commands.
    void OnFileNew();
    void OnFileOpen();
    void OnToolbarFileOpen();
    // A file dropped on the main window: opened as the open command opens the file chosen.
    void OnDropFile(const std::string& path);
    void OnFileSave();
    void OnFileSaveAs();
    void OnCreateDefaultScreens() override;
    void OnFileExport();
    void OnNotYetSupported();
    void OnFilePreferences();
    void OnFilePrintSetup();
    void OnFileComments() override;
    void OnDeviceConnectionSettings() override;
    void OnOfflineDataInfo();
    void OnOfflineDeviceInfo();
    void OnRecordStartStop();
    void OnRecordPause();
    void OnRecordStart();
    void OnRecordStop();
    void OnViewPlots();
    void OnViewGauges();
    void OnViewResetDisplays();
    void OnViewMarkerLines();
    void OnMarkerDeleteLast() override;
    void MarkersChanged();
    void OnMarkerDeleteAll();
    void OnMarkerAdd();
    void OnGaugeChange(int controlIndex);
    // The dashboard menu's instruments, each editing its control of screen 1.
    void OnGaugeChangeTopLeft();
    void OnGaugeChangeTopRight();
    void OnGaugeChangeCenter();
    void OnGaugeChangeBottomLeft();
    void OnGaugeChangeBottomRight();
    void OnGaugeChangeBottomBar();
    void OnCommandNoOp();
    // Printing stays disabled: these keep the busy protocol and do nothing else.
    void OnFilePrint();
    void OnFilePrintPreview();
    void OnViewToolbarIcons(int size);
    void OnViewToolbarIconsSmall();
    void OnViewToolbarIconsMedium();
    void OnViewToolbarIconsLarge();
    void OnAppAbout();
    void OnHelpQuickHelp() override;
    void OnHelpFile();
    void OnHelpOnline();
    void OnHelpHomepage();
    void OnHelpUpdatePage();
    void OnHelpCheckForUpdates();
    // Opens a page or a local file with the desktop's handler; when none takes it, a message
    // shows the address so that the user can copy it.
    void OpenWithDesktopOrTell(const QString& address);
    // The per-plot family: the command id minus its range's base is the control on screen 0.
    void OnPlotCommand(int id);
    void OnPlotDisplayAsPlot(int id);
    void OnPlotDisplayAsText(int id);
    void OnPlotDisplayAsGauge(int id);
    void OnPlotAddSignal(int id) override;
    void OnPlotEditSignal(int id);
    void OnPlotDeleteSignal(int id);
    void OnPlotMoveUp(int id);
    void OnPlotMoveDown(int id);
    void OnPlotOverlayOn(int id);
    void OnPlotOverlayOff(int id);

    // Update handlers: whether a command is enabled (or checked).
    void OnUpdateFileSave(ui::CommandUI& state);
    void OnUpdateFileSaveAs(ui::CommandUI& state);
    void OnUpdateFilePrint(ui::CommandUI& state);
    void OnUpdateRecordStartStop(ui::CommandUI& state);
    void OnUpdateRecordPause(ui::CommandUI& state);
    void OnUpdateRecordStart(ui::CommandUI& state);
    void OnUpdateRecordStop(ui::CommandUI& state);
    void OnUpdateMarkerDelete(ui::CommandUI& state);
    void OnUpdateMarkerAdd(ui::CommandUI& state);
    void OnUpdateMarkerLines(ui::CommandUI& state);
    void OnUpdateAlwaysEnabled(ui::CommandUI& state);

    // Per-device commands (id = base + device index).
    void OnDeviceAlarmSettings(int id);
    void OnDeviceAlarmDeleteAll(int id);
    void OnDeviceDisplayUnits(int id);
    void OnDeviceRpmSettings(int id);
    void OnDevicePressureSensor(int base, int id);
    void OnDevicePressureCalibrationReset(int id);
    void OnDevicePressureCalibrate(int id);
    void OnDeviceSwitchPointReset(int id);
    void OnDeviceSwitchPointShift(int id);
    void OnDeviceWire9(int base, int id);
    void OnDeviceFactoryReset(int id);
    void OnDeviceLinearWidebandSetup(int id);
    void OnDeviceCanBusSetup(int id);
    void OnInput2Preset(int base, int id);
    void OnInput2RuntimePreset(int base, int id);
    void OnInput2FluidTemp18Npt(int base, int id);
    void OnInput2Option(int base, int id);
    void OnInput2GroupPreset(int group, int presetIndex, int base, int id);
    // One named handler per command range of the pressure, wire-9 and user-input-2 items,
    // each the range's common handler above with its base.
    void OnDevicePressureSensor50Psi(int id);
    void OnDevicePressureSensor3p5Bar(int id);
    void OnDevicePressureSensor75Psi(int id);
    void OnDevicePressureSensor5Bar(int id);
    void OnDevicePressureSensor150Psi(int id);
    void OnDevicePressureSensor10Bar(int id);
    void OnDeviceWire9Narrowband(int id);
    void OnDeviceWire9LinearWideband(int id);
    void OnInput2Preset0To5Volt(int id);
    void OnInput2Preset50Psi(int id);
    void OnInput2Preset3p5Bar(int id);
    void OnInput2Preset75Psi(int id);
    void OnInput2Preset5Bar(int id);
    void OnInput2Preset150Psi(int id);
    void OnInput2Preset10Bar(int id);
    void OnInput2Preset350KpaPsiSensor(int id);
    void OnInput2Preset350KpaBarSensor(int id);
    void OnInput2Preset500KpaPsiSensor(int id);
    void OnInput2Preset500KpaBarSensor(int id);
    void OnInput2PresetAirTempF(int id);
    void OnInput2PresetAirTempC(int id);
    void OnInput2PresetFluidTemp38NptF(int id);
    void OnInput2PresetFluidTemp38NptC(int id);
    void OnInput2PresetWidebandAfr(int id);
    void OnInput2PresetWidebandLambda(int id);
    void OnInput2PresetBatteryVoltage(int id);
    void OnInput2PresetEthanol(int id);
    void OnInput2PresetFluidTemp18NptF(int id);
    void OnInput2PresetFluidTemp18NptC(int id);
    void OnInput2RawDataOn(int id);
    void OnInput2RawDataOff(int id);
    void OnInput2VoltageSensor(int id);
    void OnInput2ResistanceSensor(int id);
    void OnInput2PresetGroup2Item12(int id);
    void OnInput2PresetGroup3Item0(int id);
    void OnInput2PresetGroup3Item1(int id);
    void OnInput2PresetGroup3Item2(int id);
    void OnInput2PresetGroup3Item3(int id);
    void OnInput2PresetGroup3Item4(int id);
    void OnInput2PresetGroup3Item5(int id);
    void OnInput2PresetGroup3Item6(int id);
    void OnInput2PresetGroup3Item7(int id);
    void OnInput2PresetGroup3Item8(int id);
    void OnInput2PresetGroup3Item9(int id);
    void OnInput2PresetGroup3Item10(int id);
    void OnInput2PresetGroup3Item11(int id);
    void OnDeviceGuardOnly(int id);
    void OnDeviceUpgradeInfo();
    // The toolbar's device choosers: a device of the group, chosen by a popup when several.
    void OnToolbarDeviceAlarms() override;
    void OnToolbarDeviceSwitchPoint() override;
    void OnToolbarDeviceRpm() override;
    void OnToolbarDeviceCanBus();
    void RunToolbarDeviceCommand(int group, int baseCommand);
    // Shows the chooser's popup for the devices (indexes and records): 1 shown, 0 for an
    // unknown base.
    int ChooseToolbarDevice(const std::vector<int>& indexes,
                            const std::vector<CFileStruct_DeviceRecord*>& records, int base);
    // The result of the last per-device handler that reports one (1 done, 0 not): what the
    // factory reset chains on.
    int LastDeviceResult() const { return m_lastDeviceResult; }

    // ---- IViewCommands ----

    bool OnCommandFromView(int id) { return OnCommand(id); }
    // Menu 2149, whose popup "Aufzeichnung" the view shows as a plot's context menu.
    std::unique_ptr<QMenu> LoadPlotContextMenu() override;
    void MarkDocumentModified() override;
    int DocumentOpenedFromFile() override;
    void HideSplashWindow() override;
    int RunAutoDetection() override;

    // ---- IUserInterface ----

    CVMRView* View() const override;
    void StopRecording() override;
    void MarkMenusDirty() override;
    void AddRecentFile(const std::string& path) override;
    bool HasMainMenu() override;
    void SetMenuItemCheck(int commandId, bool checked) override;
    int ApplySettingToControls(int kind, const void* value, int valueSize,
                               std::uint16_t parameterId, int* changed, int mode) override;
    int ApplyDeviceAlarms(int deviceIndex, const AlarmEntry* table, int count) override;
    int RunSwitchPointDialog(int currentValue, int* newValue) override;
    int RunAlarmsDialog(int modelCode, int firmwareVersion, AlarmEntry* table, int count,
                        AlarmSettings& settings, int inverted,
                        const std::string& unitText) override;

protected:
    // The splash window sees key and mouse-button presses first while it is shown.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildCommandTable();
    void BuildDeviceCommandTable();
    void TakeInstanceLock();
    void ReleaseInstanceLock();
    void LoadRecentFiles();
    void SaveRecentFiles();
    // The command line: the file named, checked for existence (message 2778 when it is not).
    void ParseCommandLine();
    // The framework's prompt to save a modified document: false when the user cancelled.
    bool SaveModified();
    // Opens a file in the document, as the open command and the command line do; 1 opened.
    int OpenDocumentFile(const std::string& path);
    // Opens a file that the user named (the open dialog, a drop) after the prompt to save the
    // document's changes; 1 opened.
    int OpenFileFromUser(const std::string& path);
    // Runs a per-device handler with the busy flag set around it.
    template <class F>
    void Busy(F&& body)
    {
        BeginBusy();
        body();
        EndCommandBusy();
    }
    void BeginBusy();
    void EndCommandBusy();
    bool ViewHasRows();
    // The display after the connection dialog's OK: plots for connected devices that no
    // screen shows (asked per device), the RPM scaling of every device's controls.
    void AfterConnectionSettings();
    // Gives the view and its visual manager the screen edits and the signal editor.
    void InstallScreenEditing(CVMRView& view);

    QStringList m_args;
    CVMRAppOptions m_options;
    CVMRAppCore* m_core;
    std::unique_ptr<platform::QtSettingsStore> m_store;
    std::unique_ptr<CPreferencesSection> m_prefsSection;
    std::unique_ptr<CDeviceCommandMode> m_commandMode;
    std::unique_ptr<CDeviceSettingOps> m_settingOps;
    std::unique_ptr<CAutoDetection> m_autoDetection;
    std::unique_ptr<IViewStatusSink> m_statusSink;
    std::unique_ptr<CAppScreenEditing> m_screenEditing;
    std::unique_ptr<CAppControlEditor> m_controlEditor;
    std::unique_ptr<CVMRDoc> m_document;
    std::unique_ptr<CMainFrame> m_frame;
    CVMRView* m_view = nullptr;
    // The accessors' caches, refreshed on every call.
    CMainFrame* m_cachedMainWindow = nullptr;
    CVMRDoc* m_cachedDocument = nullptr;
    CVMRView* m_cachedView = nullptr;
    ui::MessageMap m_commands;
    std::string m_commandLineFile;
    std::vector<std::string> m_recentFiles;
    int m_lockFd = -1;
    int m_lastDeviceResult = 0;
    bool m_started = false;
    bool m_exited = false;
    IUserInterface* m_previousUserInterface = nullptr;
};

// The application object while one exists, else null.
CVMRApp* TheApp();

// The folder of the active document's path (empty when the path has none) and 1; 0 without an
// application, a main window or an active document, or when the path's only '/' is its first.
int GetDocumentDirectory(std::string* out);

// The folder of the last file opened through the open command (kept while the program runs).
extern std::string g_LastOpenDirectory;
