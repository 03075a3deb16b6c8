#pragma once
// What the view is given by those around it: the frame that shows its status panes, the
// application commands and auto-detection that its keys and timers run, and the screen edits
// of the visual manager that its clicks and keys ask for. Each has do-nothing defaults, so that
// a view runs on its own (and tests record only what they look at).
#include <QMenu>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class CVisMgr;

// The frame's status bar and menus as the view writes them.
class IViewStatusSink
{
public:
    virtual ~IViewStatusSink() = default;
    // Pane 0 message, 1 time of the position, 2 position, 3 total, 4 read count. 1, or 0 when
    // there is no such pane (or no status bar).
    virtual int SetStatusPaneText(int pane, const QString& text) = 0;
    // Paints the pane at once with the text it holds, while long work keeps the event loop
    // from doing so (no events are processed: nothing else can start meanwhile).
    virtual void PaintStatusPaneNow(int /*pane*/) {}
    // The per-device and per-plot menus are rebuilt when they are next opened.
    virtual void SetMenusDirty() {}
};

// The application's commands and services that the view's keys, timers and menus run.
class IViewCommands
{
public:
    virtual ~IViewCommands() = default;

    virtual void OnMarkerDeleteLast() {}
    // Adds a signal to the plot screen (command 7301 and its range).
    virtual void OnPlotAddSignal(int /*commandId*/) {}
    virtual void OnFileComments() {}
    virtual void OnToolbarDeviceSwitchPoint() {}
    virtual void OnToolbarDeviceRpm() {}
    virtual void OnDeviceConnectionSettings() {}
    virtual void OnToolbarDeviceAlarms() {}
    virtual void OnHelpQuickHelp() {}
    // Creates the missing default screens and saves the configuration.
    virtual void OnCreateDefaultScreens() {}
    // A command chosen in the plot context menu (base + control index); false when not handled.
    virtual bool OnCommand(int /*id*/) { return false; }
    // The plot context menu: a menu whose first popup holds the plot commands; null for none.
    virtual std::unique_ptr<QMenu> LoadPlotContextMenu() { return nullptr; }

    // The active document.
    virtual void MarkDocumentModified() {}
    // 1 while the document holds a log opened from a file.
    virtual int DocumentOpenedFromFile() { return 0; }
    virtual void HideSplashWindow() {}

    // The auto-detection timer's step: starts the port scanner, runs one detection of devices
    // on the sending ports, or stops the scanner, as the settings say; the step's result.
    virtual int RunAutoDetection() { return 0; }
};

// Screen edits that the visual manager carries out for the view's input. Each returns the
// operation's result (0 when nothing was done).
class IViewScreenEditing
{
public:
    virtual ~IViewScreenEditing() = default;

    enum PadOperation
    {
        kPadAdd = 8,
        kPadDelete = 9,
        kPadMoveUp = 10,
        kPadMoveDown = 11,
        kPadOverlay = 12,
        kPadUnoverlay = 13,
    };
    // A button of a control's pad (hit codes 8 to 13) on a screen.
    virtual int RunPadOperation(CVisMgr& /*mgr*/, int /*operation*/, int /*screen*/,
                                int /*control*/)
    {
        return 0;
    }
    // AFR/lambda units of every control of the current screen, or of one control.
    virtual int ToggleScreenUnits(CVisMgr& /*mgr*/) { return 0; }
    virtual int ToggleControlUnits(CVisMgr& /*mgr*/, int /*screen*/, int /*control*/) { return 0; }
    // The signal editor for one dashboard instrument.
    virtual int EditControl(CVisMgr& /*mgr*/, int /*screen*/, int /*control*/) { return 0; }
    // A unit setting (kind 7 or 8) for every control that shows the parameter.
    virtual int ApplySettingToControls(CVisMgr& /*mgr*/, int /*settingKind*/,
                                       std::int32_t /*unitCode*/, std::int32_t /*rangeCode*/,
                                       int /*parameterId*/, int /*mode*/)
    {
        return 0;
    }
    // Plots for newly detected devices on the plot screen.
    virtual int PopulateFromDevices(CVisMgr& /*mgr*/, const std::vector<int>& /*devices*/)
    {
        return 0;
    }
};
