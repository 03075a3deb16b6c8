/*
 * Holds the screens in record order and forwards calls to them, either to the current one or to
 * the one a caller names by index. m_currentScreen decides which is shown, and CurrentScreen()
 * looks it up afresh, so an index of -1 simply yields no screen. Bounds, images and the editing
 * context are also kept here, because Attach throws the screens away and must equip the new ones.
 * Painting, cursor and hit calls do nothing until SetActive(1), while several commands by index
 * work regardless.
 */
#include "display/ui/CVisMgr.h"

#include "display/DisplaySampleTable.h"
#include "display/ui/GaugeArt.h"
#include "logdata/FileStructScreen.h"
#include "logdata/LogFileHolder.h"

CVisMgr::CVisMgr() = default;

CVisMgr::~CVisMgr()
{
    CVisMgr::Reset();
}

void CVisMgr::SetSharedImages(const QImage& gaugeFace, const QImage& dashboard)
{
    m_gaugeFace = gaugeFace;
    m_dashboard = dashboard;
    // Screens already built get the pictures now. Those built later get them in Attach.
    for (auto& screen : m_screens)
        screen->SetSharedImages(m_gaugeFace, m_dashboard);
}

// Fills in only the missing pictures, so given ones stay and drawn ones serve later Attach calls
// too.
void CVisMgr::EnsureImages()
{
    if (m_gaugeFace.isNull())
        m_gaugeFace = DrawGaugeFaceImage();
    if (m_dashboard.isNull())
        m_dashboard = DrawDashboardImage();
}

CScreenMgr* CVisMgr::Screen(int n) const
{
    return IsValidScreen(n) ? m_screens[static_cast<std::size_t>(n)].get() : nullptr;
}

int CVisMgr::SetCurrentScreen(int n)
{
    if (!IsValidScreen(n))
        return 0;
    // Index and pointer change together, and only after the check. No repaint is requested here.
    m_currentScreen = n;
    m_currentScreenObject = Screen(n);
    return 1;
}

int CVisMgr::Reset()
{
    // The pointer refers to an object the list owns, so it has to be cleared along with the list.
    // The pictures and editing context survive a reset, but the active flag does not: SetActive(1)
    // is needed again.
    m_screens.clear();
    m_currentScreenObject = nullptr;
    m_active = 0;
    m_currentScreen = -1;
    return CVisualsBase::Reset();
}

int CVisMgr::Attach(CVisualView* view, CLogFileHolder* logHolder, CDisplaySampleTable* sampleTable,
                    VisualMarkerList* markerList, CLabelPlacer* labelPlacer)
{
    // If one of the four is null, the earlier attachment stays, and the screens are rebuilt from
    // the log held there.
    if (view && logHolder && sampleTable && markerList)
        CVisualsBase::Attach(view, logHolder, sampleTable, markerList, labelPlacer);
    CFileStruct_FileHeader* header = m_logHolder ? m_logHolder->Header() : nullptr;
    CFileStruct_VisHeader* vis = header ? header->VisHeader() : nullptr;
    if (!vis)
        return 0;
    // Screens built for an earlier log go first: index n stays screen record n.
    m_screens.clear();
    m_currentScreenObject = nullptr;
    m_currentScreen = -1;
    EnsureImages();
    // The first null record ends the loop, so a log without screen records leaves the list empty.
    for (int i = 0; CFileStruct_ScreenRecord* record = vis->GetScreen(i); ++i)
    {
        auto screen = std::make_unique<CScreenMgr>();
        screen->SetSharedImages(m_gaugeFace, m_dashboard);
        screen->SetEditingContext(m_editor, m_core);
        screen->Attach(m_view, m_logHolder, m_sampleTable, m_markerList, m_labelPlacer);
        screen->CreateControls(record);
        // The plain pointer is taken before the move, which leaves the unique_ptr empty.
        // LoadControls thus runs on a screen that is already in the list.
        CScreenMgr* raw = screen.get();
        m_screens.push_back(std::move(screen));
        raw->LoadControls();
        // Bounds set before Attach reached no new screen, so they are passed on here, even while
        // inactive. Without a size yet, a later SetBounds does it.
        if (m_width > 0 && m_height > 0)
            raw->SetBounds(m_x, m_y, m_width, m_height);
    }
    // An index from the log that is out of range falls back to screen 0. With no screens both
    // calls fail and the index stays -1.
    if (!SetCurrentScreen(vis->CurrentScreen()))
        SetCurrentScreen(0);
    return 1;
}

int CVisMgr::Paint(QPainter* dc)
{
    CScreenMgr* screen = m_active == 1 ? CurrentScreen() : nullptr;
    if (!screen)
        return 0;
    m_currentScreenObject = screen;
    // The screen's own result is dropped: 1 means a screen was asked to paint. PaintChanged, in
    // contrast, returns what the screen reports.
    screen->Paint(dc);
    return 1;
}

int CVisMgr::PaintChanged(QImage* surface, QRegion* changed,
                          std::vector<VisualUpdatePlan::Scroll>* moved)
{
    CScreenMgr* screen = m_active == 1 ? CurrentScreen() : nullptr;
    if (!screen)
        return 0;
    m_currentScreenObject = screen;
    return screen->PaintChanged(surface, changed, moved);
}

int CVisMgr::SetBounds(int x, int y, int width, int height)
{
    // Stored even while inactive, so that Attach can hand the size to the screens it builds.
    CVisualsBase::SetBounds(x, y, width, height);
    if (m_active != 1)
        return 0;
    // The 1 lets the pass go on after a failure, so one screen that refuses does not keep the
    // others at the old size.
    return ForEachChild(kChildSetBounds, 1);
}

int CVisMgr::TrackCursor(int keyFlags, int x, int y)
{
    CVisualsBase::TrackCursor(keyFlags, x, y);
    CScreenMgr* screen = m_active == 1 ? CurrentScreen() : nullptr;
    if (!screen)
        return 0;
    m_currentScreenObject = screen;
    return screen->TrackCursor(keyFlags, x, y);
}

int CVisMgr::SetFirstRow(int row)
{
    // With 500 rows, 0 to 499 are accepted. An empty table refuses every row, 0 included.
    if (m_active != 1 || !m_sampleTable || row < 0 ||
        static_cast<std::uint32_t>(row) >= m_sampleTable->GetRowCount())
        return 0;
    if (row == m_firstRow)
        return 1;
    CVisualsBase::SetFirstRow(row);
    // Unlike with bounds, the first screen that refuses ends the pass, and its 0 becomes the
    // result.
    return ForEachChild(kChildSetFirstRow, 0);
}

int CVisMgr::ForEachChild(int operation, int goOnAfterFailure)
{
    // Other operations return 1 without reaching a screen. ToggleScreenUnits therefore calls the
    // screen's own ForEachChild.
    if (operation != kChildSetBounds && operation != kChildSetFirstRow)
        return 1;
    for (auto& screen : m_screens)
    {
        const int r = operation == kChildSetBounds ? screen->SetBounds(m_x, m_y, m_width, m_height)
                                                   : screen->SetFirstRow(m_firstRow);
        if (!r && !goOnAfterFailure)
            return 0;
    }
    return 1;
}

int CVisMgr::RowFromPoint(int x, int* row)
{
    CScreenMgr* screen = m_active == 1 ? CurrentScreen() : nullptr;
    return screen ? screen->RowFromPoint(x, row) : 0;
}

unsigned CVisMgr::GetVisibleRowCount() const
{
    // Does not depend on the active flag, unlike RowFromPoint.
    const CScreenMgr* screen = CurrentScreen();
    return screen ? screen->GetVisibleRowCount() : 0;
}

int CVisMgr::InvalidateScreen(int n)
{
    CScreenMgr* screen = m_active == 1 ? Screen(n) : nullptr;
    if (!screen)
        return 0;
    screen->Invalidate();
    return 1;
}

int CVisMgr::InvalidateControl(int n, int m)
{
    CScreenMgr* screen = m_active == 1 ? Screen(n) : nullptr;
    if (!screen)
        return 0;
    m_currentScreenObject = screen;
    // A negative control index asks for no repaint but still counts as success. m_currentScreen is
    // untouched either way, so the screen shown does not change.
    if (m < 0)
        return 1;
    screen->SetCurrentHolder(m);
    screen->InvalidateCurrentControl();
    return 1;
}

int CVisMgr::GetControlType(int n, int m, int* type) const
{
    // Cleared before the lookup, so a caller sees type 0 on failure. With a null pointer the call
    // just tells whether the control exists.
    if (type)
        *type = 0;
    const CScreenMgr* screen = Screen(n);
    const CScreenCtrl* holder = screen ? screen->Holder(m) : nullptr;
    if (!holder)
        return 0;
    if (type)
        *type = holder->Type();
    return 1;
}

int CVisMgr::ChangeControlType(int type, int m)
{
    CScreenMgr* screen = Screen(0);
    if (!screen)
        return 0;
    m_currentScreenObject = screen;
    const int result = screen->ChangeControlType(m, type);
    // Layout and repaint follow whether or not the type changed. The caller gets the result of the
    // change itself.
    screen->RecalcLayoutAndRedraw();
    return result;
}

int CVisMgr::SetAllControlsType(int n, int type)
{
    CScreenMgr* screen = Screen(n);
    return screen ? screen->SetAllControlsType(type) : 0;
}

// Works while inactive too, since only the index is checked.
int CVisMgr::ReleaseGdiObjects(int n)
{
    CScreenMgr* screen = Screen(n);
    return screen ? screen->ReleaseGdiObjects() : 0;
}

int CVisMgr::ApplyLineWidth(int n)
{
    CScreenMgr* screen = Screen(n);
    return screen ? screen->ApplyLineWidth() : 0;
}

int CVisMgr::ApplyColorScheme(int n, const std::uint32_t* colors)
{
    CScreenMgr* screen = Screen(n);
    return screen ? screen->ApplyColorScheme(colors) : 0;
}

int CVisMgr::SetWarningsSuppressed(int flag)
{
    for (auto& screen : m_screens)
        screen->SetWarningsSuppressed(flag);
    return 1;
}

int CVisMgr::HitTestControls(int* code, int* controlIndex, int* screenIndex, int x, int y)
{
    // The outputs are set before the first return, so a miss or an inactive manager cannot leave
    // old values behind. Each pointer may be null here.
    if (code)
        *code = 0;
    if (controlIndex)
        *controlIndex = -1;
    if (screenIndex)
        *screenIndex = -1;
    CScreenMgr* screen = m_active == 1 ? CurrentScreen() : nullptr;
    if (!screen)
        return 0;
    m_currentScreenObject = screen;
    if (!screen->HitTestControls(code, controlIndex, x, y))
        return 0;
    if (screenIndex)
        *screenIndex = m_currentScreen;
    return 1;
}

void CVisMgr::SetEditingContext(IControlEditor* editor, CVMRAppCore* core)
{
    // Kept as well as passed on, because screens built by a later Attach take the context from
    // these fields.
    m_editor = editor;
    m_core = core;
    for (auto& screen : m_screens)
        screen->SetEditingContext(m_editor, m_core);
}

int CVisMgr::AddControl(int n, int /*m*/)
{
    CScreenMgr* screen = m_active == 1 ? Screen(n) : nullptr;
    if (!screen)
        return 0;
    // The screen becomes current first, so the one being changed is also the one the next Paint
    // shows.
    SetCurrentScreen(n);
    screen->AddOrEditControl(0, 0);
    return 1;
}

int CVisMgr::EditControl(int n, int m)
{
    CScreenMgr* screen = m_active == 1 ? Screen(n) : nullptr;
    if (!screen)
        return 0;
    SetCurrentScreen(n);
    // The first argument tells editing (1) from adding (0). The control index matters for editing,
    // so AddControl passes 0 and ignores its own.
    screen->AddOrEditControl(1, m);
    return 1;
}

int CVisMgr::DeleteControl(int n, int m)
{
    CScreenMgr* screen = m_active == 1 ? Screen(n) : nullptr;
    if (!screen)
        return 0;
    SetCurrentScreen(n);
    screen->DeleteControl(m);
    return 1;
}

int CVisMgr::MoveControlUp(int n, int m)
{
    if (CScreenMgr* screen = Screen(n))
        screen->MoveOrOverlayControl(m, 1, 0);
    return 1;
}

int CVisMgr::MoveControlDown(int n, int m)
{
    if (CScreenMgr* screen = Screen(n))
        screen->MoveOrOverlayControl(m, -1, 0);
    return 1;
}

int CVisMgr::OverlayControl(int n, int m)
{
    if (CScreenMgr* screen = Screen(n))
        screen->MoveOrOverlayControl(m, 0, 1);
    return 1;
}

int CVisMgr::UnoverlayControl(int n, int m)
{
    if (CScreenMgr* screen = Screen(n))
        screen->MoveOrOverlayControl(m, 0, -1);
    return 1;
}

int CVisMgr::ToggleScreenUnits(int n)
{
    if (CScreenMgr* screen = Screen(n))
    {
        // The 1 lets the remaining controls switch even if one of them fails.
        screen->ForEachChild(kChildToggleUnits, 1);
        screen->Invalidate();
    }
    return 1;
}

int CVisMgr::ApplySettingToControls(int kind, const void* value, int valueSize,
                                    std::uint16_t parameterId, int* changed, int mode)
{
    int localChanged = 0;
    // Each screen gets the same flag, cleared once before the loop. A caller that passes null
    // still gives the screens a valid pointer.
    int* anyChanged = changed ? changed : &localChanged;
    *anyChanged = 0;
    int result = 1;
    // A failure is only noted and the loop goes on: if the second of three screens refuses, the
    // third still gets the setting and the result is 0.
    for (auto& screen : m_screens)
        if (!screen->ApplySettingToControls(valueSize, kind, value, parameterId, anyChanged, mode))
            result = 0;
    return result;
}

int CVisMgr::ApplyDeviceAlarms(int deviceIndex, const AlarmEntry* table, int count)
{
    int result = 1;
    // The null test comes first, so without a table no screen is called and the result is 0 as
    // soon as there is one screen. With no screens it stays 1.
    for (auto& screen : m_screens)
        if (!table || !screen->ApplyDeviceAlarms(deviceIndex, table, count))
            result = 0;
    return result;
}
