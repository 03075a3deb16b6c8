#pragma once
// The program's one view: it shows the current log through the visual manager and its screens,
// collects the samples to draw in the display sample table, runs the timers of the port
// scanner, the auto-detection and the refresh while recording, starts and stops a recording,
// writes the status panes, and answers keys, mouse and its scroll bar (scrolling, markers, the
// plot context menu, the screenshot).
//
// The screens draw into the view's surface image; the window shows that image. Invalidating a
// screen repaints it into the surface at the next paint; a refresh tick draws only what changed
// into the surface at once and has the window show just that. The cursor line and cursor
// readouts that the plots draw straight into the surface are only shown, never repainted over
// (the next refresh paints the whole screen again).
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "app/ui/ViewInterfaces.h"
#include "display/DisplaySampleTable.h"
#include "display/ui/CVisMgr.h"
#include "display/ui/CVisualView.h"

class CVMRAppCore;
class CScrollBarDword;
namespace platform
{
struct SystemTime;
}
namespace ui
{
class TimerSet;
}

class CVMRView : public QWidget, public CVisualView
{
    Q_OBJECT
public:
    static constexpr int kScrollBarId = 2017;
    static constexpr int kScrollBarHeight = 16;
    static constexpr std::uint32_t kStatusRefreshMs = 3000;
    static constexpr int kUnitRefreshTicks = 32;
    static constexpr std::uint32_t kFirstScanDelayMs = 150;
    static constexpr std::uint32_t kIdleTimerMs = 240000;
    static constexpr std::uint32_t kAutoDetectMs = 1500;
    static constexpr std::uint32_t kRecordingStartPauseMs = 100;
    // Least time between two paints of the status pane for a changing progress text.
    static constexpr std::uint32_t kProgressPaintMs = 200;

    // Virtual key codes of the keys the view answers.
    enum Key : int
    {
        kKeyBack = 0x08,
        kKeyReturn = 0x0D,
        kKeySpace = 0x20,
        kKeyPrior = 0x21,
        kKeyNext = 0x22,
        kKeyEnd = 0x23,
        kKeyHome = 0x24,
        kKeyLeft = 0x25,
        kKeyUp = 0x26,
        kKeyRight = 0x27,
        kKeyDown = 0x28,
        kKeyF1 = 0x70,
        kKeyF7 = 0x76,
        kKeyF8 = 0x77,
    };
    // Scroll bar codes.
    enum ScrollCode : int
    {
        kLineLeft = 0,
        kLineRight = 1,
        kPageLeft = 2,
        kPageRight = 3,
        kThumbPosition = 4,
        kThumbTrack = 5,
        kLeftEnd = 6,
        kRightEnd = 7,
        kEndScroll = 8,
    };
    // Flags of ShowPositionPanes: write the text, write an empty text, leave the pane.
    static constexpr int kPaneShow = 1;
    static constexpr int kPaneEmpty = 0;
    static constexpr int kPaneKeep = -1;

    // core: the application state (the application's own when null). Timers are armed as the
    // view is made.
    explicit CVMRView(QWidget* parent = nullptr, CVMRAppCore* core = nullptr);
    ~CVMRView() override;

    // What the view is given (not owned; null for none).
    void SetStatusSink(IViewStatusSink* sink) { m_statusSink = sink; }
    void SetCommands(IViewCommands* commands) { m_commands = commands; }
    void SetScreenEditing(IViewScreenEditing* editing) { m_screenEditing = editing; }
    IViewStatusSink* StatusSink() const { return m_statusSink; }

    // ---- recording, refresh and screens ----

    // 0 started, 1 a recording ran and was stopped.
    int StartStopRecording();
    // Stops a running recording and suppresses warning flashing. 1.
    int StopRecording();
    bool RecordingRuns() const;
    int AttachCurrentLog();
    int ClearDisplay();
    int ReloadScreens();
    // One refresh: 0 nothing to do, 1 done.
    int RefreshTick(int force);
    int RedrawCurrentScreen();
    int InvalidateScreen(int index);
    int SelectScreen(int index);
    // The new live flag.
    int TogglePause();
    int AddDevicePlots(const std::vector<int>& devices);
    void UpdateScrollRange(bool setPosition, std::uint32_t position);
    int ApplyDeviceUnits();
    // Arms the one-shot timer that starts a recording again unless one runs by then.
    void ArmRecordingRestart(std::uint32_t delayMs);
    // The absolute time of a display row and its text; 1, or 0 when unavailable.
    int GetRowSystemTime(std::uint32_t row, platform::SystemTime* time) const;
    // The time the rows count from and a row's time in ms; 0 as GetRowSystemTime.
    int GetRowTimeBase(std::uint32_t row, platform::SystemTime* start, std::uint32_t* ms) const;
    int FormatRowTime(std::uint32_t row, std::string* text, unsigned flags) const;

    // ---- status bar ----

    int SetStatusPaneText(int pane, const QString& text);
    void ShowIdleHint();
    void ShowRecordingStatus();
    void ShowProgressStatus(unsigned stringId, float percent);
    // Flags kPaneShow, kPaneEmpty or kPaneKeep for the read count, position, total and time.
    void ShowPositionPanes(int readFlag, std::uint32_t readCount, int positionFlag,
                           std::uint32_t position, int totalFlag, std::uint32_t total,
                           int timeFlag);

    // ---- input ----

    void OnTimer(int id);
    void OnKeyDown(int key, int repeat);
    void ScrollByKey(int key, int repeat);
    void ScrollByScrollBar(int code, int thumbPosition);
    void DragScroll(const QPoint& point);
    void HandleLeftClick(const QPoint& point);
    void HandleRightClick(const QPoint& point);
    void OnMouseMoveAt(const QPoint& point);
    void OnLButtonUpAt();
    void OnLButtonDblClkAt(const QPoint& point);
    // 1 added, 0 the row has one already.
    int AddMarker(std::uint32_t row);
    int ShowPlotContextMenu(int screen, int control, int controlType, const QPoint& point);
    // 1 copied, 0 failed (with its message).
    int CopyScreenshotToClipboard();

    // ---- state ----

    CVisMgr& VisMgr() { return m_visMgr; }
    CDisplaySampleTable& SampleTable() { return m_table; }
    CScrollBarDword* ScrollBar() const { return m_scrollBar; }
    ui::TimerSet& Timers() { return *m_timers; }
    const QRect& DisplayRect() const { return m_displayRect; }
    bool IsDragging() const { return m_dragging != 0; }
    std::uint32_t DragStartFirstRow() const { return m_dragFirstRow; }
    int UnitRefreshCounter() const { return m_unitRefreshCounter; }
    // The first shown row, the rows and the visible rows as the input handlers see them.
    std::uint32_t FirstRow() const;
    std::uint32_t RowCount() const { return m_table.GetRowCount(); }
    std::uint32_t VisibleRows() const;
    // The pause after starting the recording thread (tests shorten it).
    void SetRecordingStartPause(std::uint32_t ms) { m_startPauseMs = ms; }
    // The last image painted onto the window (the current screen as drawn).
    const QImage& SurfaceImage() const { return m_surface; }
    // The surface's size in the view's units (its image has devicePixelRatio pixels per unit).
    QSize SurfaceSize() const;
    // Paints the current screen into the surface now (as a paint would).
    void PaintSceneNow();

    // ---- CVisualView ----

    QWidget* Window() const override { return const_cast<CVMRView*>(this); }
    QImage* Surface() override;
    void SurfaceChanged(const QRect& area) override;
    int FlashPhase() const override { return m_flashPhase; }
    int TextUpdate() const override { return m_textUpdate; }
    const CAppPreferences* Preferences() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

public:
    // What the window's destruction does (the frame may run it earlier, while the commands
    // still exist): timers stopped, recording and scanner stopped, the configuration saved
    // through the commands unless the document holds a log from a file. Runs once.
    void OnDestroy();

private:
    void OnSize(int width, int height);
    // The drawing of one paint: live following, the text-update flag, the flash phase, then
    // the current screen into the surface.
    void OnDraw(QPainter* dc);
    // What every drawing of the screen starts with: live following, the text-update flag, the
    // flash phase, the label placer emptied.
    void PrepareDraw();
    // The refresh tick's drawing, done at once: only what changed is drawn into the surface
    // and shown; the whole screen after an invalidation or a drawing over it.
    void RefreshScreen();
    void InvalidateDisplay();
    void SelectPlotScreenFirst();
    void SetAllPlotControlsType(int type);
    void ApplyPlotLook(bool colours);
    void SetFirstRowAndBar(std::uint32_t first);
    void OnScrollBarAction(int action);
    int CurrentScreenIndex() const { return m_visMgr.CurrentScreenIndex(); }
    CFileStruct_DataHeader* DataHeader() const;
    // The auto-detection timer: hands its step to the commands.
    void RunAutoDetectionTimer();

    CVMRAppCore* m_core;
    IViewStatusSink* m_statusSink = nullptr;
    IViewCommands* m_commands = nullptr;
    IViewScreenEditing* m_screenEditing = nullptr;
    ui::TimerSet* m_timers = nullptr;
    // The application's count of cancelled restarts when the delayed restart was armed.
    std::uint32_t m_restartCancelledBefore = 0;

    CScrollBarDword* m_scrollBar = nullptr;
    int m_scrollBarHeight = kScrollBarHeight;
    QRect m_scrollBarRect;
    QRect m_displayRect;
    QPoint m_dragAnchor;
    std::uint32_t m_dragFirstRow = 0;
    int m_dragging = 0;
    bool m_capture = false;

    CDisplaySampleTable m_table;
    CVisMgr m_visMgr;
    int m_textUpdate = 0;
    int m_flashPhase = 0;
    std::uint32_t m_lastTextUpdateTick = 0;
    std::uint32_t m_lastFlashTick = 0;
    std::uint32_t m_lastStatusTick = 0;
    // The progress text shown last, and the kind of work and time of the last paint for it.
    QString m_progressText;
    unsigned m_progressPaintedId = 0;
    std::uint32_t m_progressPaintTick = 0;
    int m_unitRefreshCounter = 0;
    std::uint32_t m_startPauseMs = kRecordingStartPauseMs;

    // Makes the surface that size in the view's units, at the screen's pixel ratio.
    void FitSurface(const QSize& size);
    // What the window shows, and the parts of it only drawn into (not to be repainted).
    QImage m_surface;
    QRegion m_shownOnly;
    bool m_sceneDirty = true;
    bool m_drawnOver = false;
    bool m_destroyed = false;
};
