#pragma once
// The application's main window: menu bar, toolbar, status bar and the view. The menu bar is
// rebuilt for the devices and screens of the current log whenever it is about to show and the
// menus-dirty flag is set. Menu, toolbar and accelerator commands go by id to a command target.
#include "ui/MessageMap.h"

#include <QMainWindow>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>
#include <memory>

class CAppPreferences;
class CFileStruct_DeviceRecord;
class CToolbarFullColor;
class CVMRAppCore;
class QCloseEvent;
class QLabel;
class QMenu;
class QTimer;

namespace ui
{
class TimerSet;
}

// What the frame hands its commands to (the application's commands and the view).
class ICommandTarget
{
public:
    virtual ~ICommandTarget() = default;
    // Runs the command of a menu item, toolbar button or accelerator; false when the id is not
    // one of the target's.
    virtual bool OnCommand(int id) = 0;
    // Sets whether a command's menu item and toolbar button are enabled and checked (state.id
    // names the command). Each query starts enabled with the check mark left as it is; false
    // when the target has nothing to say.
    virtual bool UpdateCommand(ui::CommandUI& state) = 0;
    // Asked when the frame is to close (a modified document may be saved first); false keeps
    // the frame open.
    virtual bool CanCloseFrame() { return true; }
    // The title of the document shown (UTF-8); empty for an unnamed one.
    virtual std::string DocumentTitle() { return std::string(); }
};

class CMainFrame : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr int kToolbarCommand = 59392;   // show or hide the toolbar
    static constexpr int kStatusBarCommand = 59393; // show or hide the status bar
    static constexpr int kExitCommand = 57665;
    static constexpr int kPaneCount = 5;
    static constexpr int kFirstPaneId = 22100;
    static constexpr int kMinTrackSize = 300;
    static constexpr int kStartupNoticeDelayMs = 3500;
    static constexpr int kCommandOfflineDevice = 2092;
    static constexpr int kMaxDeviceIndex = 12; // device commands are base + 0..12

    // core: the application state read for the preferences and the current log (the
    // application's own when absent).
    explicit CMainFrame(QWidget* parent = nullptr, CVMRAppCore* core = nullptr);
    ~CMainFrame() override;

    // Where commands go and who answers for their state (not owned; may be null).
    void SetCommandTarget(ICommandTarget* target) { m_target = target; }
    ICommandTarget* CommandTarget() const { return m_target; }
    // Runs a command: the frame's own (toolbar and status bar shown, exit) or the target's.
    // False when nobody handles it.
    bool OnCommand(int id);
    // The state of a command as the frame and the target set it (enabled unless disabled).
    ui::CommandUI QueryCommand(int id) const;
    // Runs the state queries for every toolbar button (done periodically as well).
    void UpdateToolbarState();
    // Runs the state queries for a menu and its submenus.
    void UpdateMenuState(QWidget* menu);
    // A key press that reaches one of the frame's widgets goes through accelerator table 300
    // before the widget sees it; true when it ran (or named) a command.
    bool PreTranslateKey(const QKeyEvent& event);
    // The window title names the document: "<document title> - <application title>", the
    // untitled name for an unnamed document (done periodically as well).
    void OnUpdateFrameTitle();

    // Loads the toolbar pictures of an icon size (1 small, 2 medium, 3 large; any other value
    // as 1), checks its menu item and shows the toolbar. 1, or 0 when a strip failed to load.
    int SetToolbarIconSize(int size);
    // The picture size in pixels of the strips loaded last.
    int ToolbarIconPixels() const { return m_iconPixels; }
    CToolbarFullColor* ToolBar() const { return m_toolbar; }

    // The status bar panes: index 0 message, 1 time, 2 position, 3 total, 4 read count.
    // 1, or 0 for an index outside the panes.
    int SetPaneText(int index, const QString& text);
    QString PaneText(int index) const;
    // Paints the pane now, without waiting for the event loop.
    void PaintPaneNow(int index);
    // The pane of an index, or null; its id is kFirstPaneId + index.
    QLabel* Pane(int index) const;
    static int PaneId(int index) { return kFirstPaneId + index; }

    // Set by every change of what the menus show; cleared by a successful rebuild.
    void SetMenusDirty(int dirty = 1) { m_menusDirty = dirty; }
    int MenusDirty() const { return m_menusDirty; }
    // Called when a menu is about to show: rebuilds the menu bar when it is the frame's menu
    // bar and the menus are dirty.
    void OnInitMenu(QWidget* menu);
    // Rebuilds the per-device, per-plot and dashboard entries of the menu bar for the current
    // log. 1 when done; 0 without a current log with a device list, or without a view.
    int RebuildMenus();
    // The menu of a device (its first popup holds the commands) with the device index as id
    // offset, and its title; number -1 counts the device's place among the log's devices.
    // 1, or 0 for a device type without a menu.
    int BuildDeviceMenu(const CFileStruct_DeviceRecord* record, int offset, int number,
                        std::unique_ptr<QMenu>& menu, QString& title) const;
    // The user-input-2 submenu with its run-time presets for a device index (limited to 0..12).
    static std::unique_ptr<QMenu> BuildInput2Menu(int offset);

    // The window rectangle the stored placement gives on a screen of that size: width and
    // height raised to kMinTrackSize and then lowered to the screen's; they are written back
    // into the preferences.
    static QRect PlacementFromPreferences(CAppPreferences& prefs, const QSize& screen);
    // Stores whether the window is maximised and, when it is not, its position and size.
    void StorePlacement();

    // The frame's window timers (the start-up notice).
    ui::TimerSet& Timers() { return *m_timers; }
    void OnTimer(int id);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateToolbar();
    void SetToolbarTips();
    void CreateStatusBar();
    void CreateMenus();
    void RunAccelerator(int id);
    // The frame's own state of a command, else the target's.
    void RouteUpdate(ui::CommandUI& state) const;
    bool HasView() const;

    CVMRAppCore* m_core;
    ICommandTarget* m_target = nullptr;
    CToolbarFullColor* m_toolbar = nullptr;
    std::array<QLabel*, kPaneCount> m_panes{};
    ui::TimerSet* m_timers = nullptr;
    QTimer* m_toolbarUpdate = nullptr;
    ui::MessageMap m_updateMap;
    int m_iconPixels = 0;
    int m_menusDirty = 1;
};
