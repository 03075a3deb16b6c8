#pragma once
// The one narrow seam through which Qt-free code reaches the user interface: progress and status
// texts, the view's recording start and stop, refreshing screens. The application installs its
// implementation; the default does nothing, so that tests and tools run without a window.
// Qt-free code never waits on the user through it.
#include <cstdint>
#include <string>
#include <vector>

struct AlarmEntry;
struct AlarmSettings;

class IUserInterface
{
public:
    virtual ~IUserInterface() = default;

    // Whether the application has a view to show progress and status in.
    virtual bool HasView() { return false; }
    // Progress in the status bar: the text of a string id and a percentage 0 to 100.
    virtual void ShowProgressStatus(unsigned /*stringId*/, float /*percent*/) {}
    // The message pane of the status bar (UTF-8).
    virtual void SetStatusText(const std::string& /*text*/) {}

    // The view's recording: start it (when none runs) and stop it (waits for the recording
    // thread to end).
    virtual void StartRecording() {}
    virtual void StopRecording() {}
    // Arms the view's one-shot timer that starts a recording again after `delayMs`, unless one
    // runs by then.
    virtual void ArmRecordingRestart(std::uint32_t /*delayMs*/) {}
    // The idle hint in the status bar (how to start a recording).
    virtual void ShowIdleHint() {}
    // Attaches the view to the current log and runs one forced refresh of the display.
    virtual void AttachCurrentLogAndRefresh() {}
    // Turns every control of the view's first screen into a plot, as a check of a device's type
    // change does first; nothing without a screen.
    virtual void MakeFirstScreenPlots() {}

    // Message box icons and the answers a box gives.
    static constexpr unsigned kIconNone = 0x00;
    static constexpr unsigned kIconStop = 0x10;
    static constexpr unsigned kIconExclamation = 0x30;
    static constexpr unsigned kIconInformation = 0x40;
    static constexpr int kAnswerOk = 1;
    static constexpr int kAnswerCancel = 2;
    // Shows a message (UTF-8) with an icon and gives the answer; the default shows nothing and
    // answers OK.
    virtual int ShowMessageBox(const std::string& /*text*/, unsigned /*icon*/) { return kAnswerOk; }
    // Detaches the view from the current log and empties its display (before the log goes).
    virtual void ClearDisplay() {}
    // Has the main frame rebuild its per-device menus when they are next opened (not while the
    // splash window stands in for the main window).
    virtual void MarkMenusDirty() {}
    // Gives the devices (indexes into the current log's device list) plots on the first screen;
    // when the visual manager is active and has a screen, the first screen is laid out again,
    // redrawn and made the current one. True when it was made current.
    virtual bool AddPlotsForDevices(const std::vector<std::uint16_t>& /*deviceIndexes*/)
    {
        return false;
    }
    // A message to the user with the exclamation icon and an OK button: the string id it was
    // made from and its text, formatted (UTF-8). The Qt-free caller does not wait for an answer.
    virtual void ShowMessage(unsigned /*stringId*/, const std::string& text)
    {
        ShowMessageBox(text, kIconExclamation);
    }
    // Adds a file that was opened or saved to the recent-file list.
    virtual void AddRecentFile(const std::string& /*path*/) {}

    // The main window's menus: whether there is a menu to set check marks in and the check mark
    // of one command id (MarkMenusDirty above has the per-device menus built again).
    virtual bool HasMainMenu() { return false; }
    virtual void SetMenuItemCheck(int /*commandId*/, bool /*checked*/) {}

    // The visual manager's setting for the controls that show a parameter (0xFFFF: every
    // control): kind 1-8, the value bytes and their size; *changed takes whether a control
    // changed; mode 0 never, 1 always, 2 when changed re-applies the controls' configuration.
    // 1 when every screen took it; the default has no screens and gives 0.
    virtual int ApplySettingToControls(int /*kind*/, const void* /*value*/, int /*valueSize*/,
                                       std::uint16_t /*parameterId*/, int* changed, int /*mode*/)
    {
        if (changed)
            *changed = 0;
        return 0;
    }
    // Copies a device's alarm thresholds (count entries) into the warnings of the controls that
    // show its signals.
    virtual int ApplyDeviceAlarms(int /*deviceIndex*/, const AlarmEntry* /*table*/, int /*count*/)
    {
        return 0;
    }

    // The narrowband switch-point dialog on the device's value (AFR x 10); *newValue takes the
    // value chosen. The answer; the default cancels.
    virtual int RunSwitchPointDialog(int /*currentValue*/, int* /*newValue*/)
    {
        return kAnswerCancel;
    }
    // The alarms dialog on a device's table (edited in place) and settings; `inverted` marks a
    // user-input-2 curve whose high and low swap. The answer; the default cancels.
    virtual int RunAlarmsDialog(int /*modelCode*/, int /*firmwareVersion*/, AlarmEntry* /*table*/,
                                int /*count*/, AlarmSettings& /*settings*/, int /*inverted*/,
                                const std::string& /*unitText*/)
    {
        return kAnswerCancel;
    }
};

// The installed interface; a do-nothing one until the application sets its own.
IUserInterface& GetUserInterface();
// Installs an interface (nullptr restores the do-nothing one). The caller keeps ownership.
void SetUserInterface(IUserInterface* ui);
