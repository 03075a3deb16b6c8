#pragma once
// The single entry point of the display: it builds one screen per screen record of the current
// log, shows one of them (the current screen) and routes painting, bounds, the cursor, the
// first row, hit tests and row lookups to it. The view owns it and drives it through the common
// visual operations; commands and device code use the screen operations below.
//
// Use by the view: SetSharedImages (once), SetActive(1), Attach (builds the screens),
// SetCurrentScreen, SetBounds (client area), then Paint / TrackCursor / SetFirstRow /
// HitTestControls / RowFromPoint; Reset before the log or the sample table goes.
#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

#include "display/ui/CScreenMgr.h"

class CVisMgr : public CVisualsBase
{
public:
    CVisMgr();
    ~CVisMgr() override;

    // The gauge face and dashboard background every screen draws with (kept as copies). Where
    // none are given, the program's own pictures are drawn when the screens are built.
    void SetSharedImages(const QImage& gaugeFace, const QImage& dashboard);

    void SetActive(int active) { m_active = active; }
    int IsActive() const { return m_active; }
    int ScreenCount() const { return static_cast<int>(m_screens.size()); }
    int CurrentScreenIndex() const { return m_currentScreen; }
    // Shows screen n; 0 (nothing changes) for an index out of range.
    int SetCurrentScreen(int n);
    // Screen n; null for an index out of range.
    CScreenMgr* Screen(int n) const;
    // The screen shown; null when none.
    CScreenMgr* CurrentScreen() const { return Screen(m_currentScreen); }

    // Deletes the screens and makes the manager inactive. 1.
    int Reset() override;
    // Keeps the attachment (when the first four are given) and builds one screen per screen
    // record of the log, replacing those built before. The current screen becomes the one the
    // log names, else the first. 1; 0 without a log or screens header.
    int Attach(CVisualView* view, CLogFileHolder* logHolder, CDisplaySampleTable* sampleTable,
               VisualMarkerList* markerList, CLabelPlacer* labelPlacer) override;
    // The current screen paints; 1, or 0 when inactive or no screen is shown.
    int Paint(QPainter* dc) override;
    // The current screen refreshes the surface with what changed (CScreenMgr::PaintChanged);
    // 0 when inactive or no screen is shown.
    int PaintChanged(QImage* surface, QRegion* changed,
                     std::vector<VisualUpdatePlan::Scroll>* moved);
    // Every screen gets the bounds (screens lie at the view's origin).
    int SetBounds(int x, int y, int width, int height) override;
    int TrackCursor(int keyFlags, int x, int y) override;
    // 0 for a row outside the sample table; 1 without work for the current first row.
    int SetFirstRow(int row) override;
    // Only bounds and first row are passed to the screens.
    int ForEachChild(int operation, int goOnAfterFailure) override;
    int RowFromPoint(int x, int* row) override;

    // The current screen's visible rows; 0 without one.
    unsigned GetVisibleRowCount() const;
    int InvalidateScreen(int n);
    // Makes control m the current holder of screen n and asks for its repaint.
    int InvalidateControl(int n, int m);
    // The type of control m of screen n; 0 (type 0) when there is none.
    int GetControlType(int n, int m, int* type) const;
    // On the plot screen (screen 0): the type of control m, then layout and repaint.
    int ChangeControlType(int type, int m);
    int SetAllControlsType(int n, int type);
    int ReleaseGdiObjects(int n);
    // Every configured control of screen n takes the global line width / the colour cycle.
    int ApplyLineWidth(int n);
    int ApplyColorScheme(int n, const std::uint32_t* colors);
    // Suppresses (1) or allows (0) the warnings of every control of every screen. 1.
    int SetWarningsSuppressed(int flag);

    // The signal editor and application state that adding and editing use (not owned; null:
    // no editor / the application's own state), given to every screen.
    void SetEditingContext(IControlEditor* editor, CVMRAppCore* core);
    // Screen n becomes the current screen, then adds a control through the editor / edits
    // control m / deletes control m. 0 while inactive or for a screen out of range, else 1.
    int AddControl(int n, int m);
    int EditControl(int n, int m);
    int DeleteControl(int n, int m);
    // Moves control m of screen n before / after the nearest control of its type, or puts it
    // into / takes it out of the overlay band. 1.
    int MoveControlUp(int n, int m);
    int MoveControlDown(int n, int m);
    int OverlayControl(int n, int m);
    int UnoverlayControl(int n, int m);
    // Every control of screen n swaps AFR and lambda where it can; the screen repaints. 1.
    int ToggleScreenUnits(int n);
    // Clears *changed, then writes the setting into every screen's controls that show the
    // parameter (see CScreenMgr::ApplySettingToControls). 1 only when every screen took it.
    int ApplySettingToControls(int kind, const void* value, int valueSize,
                               std::uint16_t parameterId, int* changed, int mode);
    // A device's alarm thresholds become the warnings of every screen's controls that show its
    // signals. 1 only when every screen took them (0 for each without a table).
    int ApplyDeviceAlarms(int deviceIndex, const AlarmEntry* table, int count);
    // Code, control index and screen index of a hit on the current screen (0, -1, -1 first);
    // 1 on a hit.
    int HitTestControls(int* code, int* controlIndex, int* screenIndex, int x, int y);

private:
    bool IsValidScreen(int n) const { return n >= 0 && n < ScreenCount(); }
    void EnsureImages();

    int m_active = 0;
    int m_currentScreen = -1;
    std::vector<std::unique_ptr<CScreenMgr>> m_screens;
    CScreenMgr* m_currentScreenObject = nullptr;
    QImage m_gaugeFace;
    QImage m_dashboard;
    IControlEditor* m_editor = nullptr;
    CVMRAppCore* m_core = nullptr;
};
