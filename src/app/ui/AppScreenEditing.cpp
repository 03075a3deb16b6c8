// What the application does on the screens of the visual manager: the dashboard instruments
// and the per-plot commands, the settings and warnings that device commands send to the
// controls, the screen edits that the view's input asks for, and the signal editor that adding
// and editing a control runs.
#include "app/ui/AppScreenEditing.h"
#include "app/AppCore.h"
#include "app/ui/CVMRApp.h"
#include "app/ui/CVMRView.h"
#include "device/DeviceSync.h"
#include "display/ui/CDialog_Visuals_Editor.h"
#include "display/ui/CScreenMgr.h"
#include "display/ui/CVisMgr.h"
#include "logdata/Document.h"

// Screen and control are passed on as given, and the manager's result comes back unchanged. An
// operation outside the six listed changes nothing and gives 0.
int CAppScreenEditing::RunPadOperation(CVisMgr& mgr, int operation, int screen, int control)
{
    switch (operation)
    {
    case kPadAdd:
        return mgr.AddControl(screen, control);
    case kPadDelete:
        return mgr.DeleteControl(screen, control);
    case kPadMoveUp:
        return mgr.MoveControlUp(screen, control);
    case kPadMoveDown:
        return mgr.MoveControlDown(screen, control);
    case kPadOverlay:
        return mgr.OverlayControl(screen, control);
    case kPadUnoverlay:
        return mgr.UnoverlayControl(screen, control);
    default:
        return 0;
    }
}

int CAppScreenEditing::ToggleScreenUnits(CVisMgr& mgr)
{
    return mgr.ToggleScreenUnits(mgr.CurrentScreenIndex());
}

int CAppScreenEditing::ToggleControlUnits(CVisMgr& mgr, int screen, int control)
{
    // The lookup can give null, in which case nothing is toggled and the result is 0.
    CScreenMgr* s = mgr.Screen(screen);
    return s ? s->ToggleControlUnits(control) : 0;
}

int CAppScreenEditing::EditControl(CVisMgr& mgr, int screen, int control)
{
    return mgr.EditControl(screen, control);
}

int CAppScreenEditing::ApplySettingToControls(CVisMgr& mgr, int settingKind, std::int32_t unitCode,
                                              std::int32_t rangeCode, int parameterId, int mode)
{
    // The manager takes the value as raw bytes with a size, so the two codes travel as one array
    // of 8 bytes, unit first and range second.
    const std::int32_t pair[2] = {unitCode, rangeCode};
    // Receives the manager's output but is not passed on; the caller sees only the return value.
    int changed = 0;
    return mgr.ApplySettingToControls(settingKind, pair, static_cast<int>(sizeof pair),
                                      static_cast<std::uint16_t>(parameterId), &changed, mode);
}

// Fills screen 0, whichever screen is current. The device indexes keep their order but are
// narrowed to 16 bits, so they must lie in 0 to 65535. An empty list is still handed on.
int CAppScreenEditing::PopulateFromDevices(CVisMgr& mgr, const std::vector<int>& devices)
{
    CScreenMgr* s = mgr.Screen(0);
    if (!s)
        return 0;
    WordArray indexes;
    for (int d : devices)
        indexes.push_back(static_cast<std::uint16_t>(d));
    return s->PopulateFromDevices(indexes);
}

// Copies the request into the dialog, runs it modally and copies back only the parameter id and
// the second input's preset. Any result other than OK returns 0 before that, so a cancelled edit
// leaves those request fields as they were.
int CAppControlEditor::RunSignalEditor(ControlEditRequest& request)
{
    CDialog_Visuals_Editor dialog(m_app.GetMainWindow(), &m_app.Core());
    dialog.m_CaptionStringId = static_cast<int>(request.captionStringId);
    dialog.m_SampleTable = request.sampleTable;
    dialog.m_PlotFlag = request.plotFlag;
    dialog.m_ParameterId = request.parameterId;
    dialog.m_LogHolder = request.logHolder;
    dialog.m_Record = request.record;
    if (dialog.DoModal() != ui::IDOK)
        return 0;
    request.parameterId = dialog.m_ParameterId;
    request.input2Preset = dialog.m_Input2Preset;
    return 1;
}

// False both when there is no document and when the document was opened from a file.
bool CAppControlEditor::DocumentShowsLiveLog()
{
    CVMRDoc* doc = m_app.GetDocument();
    return doc && !doc->OpenedFromFile();
}

int CAppControlEditor::ApplySignalSettingsToDevice(int presetGroup, int presetIndex,
                                                   const CFileStruct_RenderDetailRecord* detail,
                                                   std::uint16_t parameterId)
{
    // The leading :: is needed: without it the name would find this member, which takes four
    // arguments, not the free function.
    return ::ApplySignalSettingsToDevice(m_app.SettingOps(), m_app.Core().currentLog, presetGroup,
                                         presetIndex, detail, parameterId);
}

// Both helpers are created on the first call and reused for later views. The view and its manager
// get plain pointers while the application keeps ownership, so the helpers must live as long as
// the view uses them.
void CVMRApp::InstallScreenEditing(CVMRView& view)
{
    if (!m_screenEditing)
        m_screenEditing = std::make_unique<CAppScreenEditing>();
    if (!m_controlEditor)
        m_controlEditor = std::make_unique<CAppControlEditor>(*this);
    view.SetScreenEditing(m_screenEditing.get());
    view.VisMgr().SetEditingContext(m_controlEditor.get(), m_core);
}

int CVMRApp::ApplySettingToControls(int kind, const void* value, int valueSize,
                                    std::uint16_t parameterId, int* changed, int mode)
{
    // Cleared before the view is looked up, so that a caller reading the count gets 0 even when
    // there is no view.
    if (changed)
        *changed = 0;
    CVMRView* view = GetView();
    if (!view)
        return 0;
    return view->VisMgr().ApplySettingToControls(kind, value, valueSize, parameterId, changed,
                                                 mode);
}

int CVMRApp::ApplyDeviceAlarms(int deviceIndex, const AlarmEntry* table, int count)
{
    CVMRView* view = GetView();
    return view ? view->VisMgr().ApplyDeviceAlarms(deviceIndex, table, count) : 0;
}

// Edits an instrument on screen 1, so at least two screens must exist. That screen is selected
// before the editor runs, and the control is repainted only if the edit returns nonzero.
void CVMRApp::OnGaugeChange(int controlIndex)
{
    Busy(
        [this, controlIndex]
        {
            CVMRView* view = GetView();
            if (!view)
                return;
            CVisMgr& mgr = view->VisMgr();
            if (!mgr.IsActive() || mgr.ScreenCount() <= 1)
                return;
            view->SelectScreen(1);
            if (mgr.EditControl(1, controlIndex))
                mgr.InvalidateControl(1, controlIndex);
        });
}

// The positions map to fixed control indexes that do not follow reading order: top left 0, top
// right 1, bottom right 2, bottom left 3, bottom bar 4, centre 5.
void CVMRApp::OnGaugeChangeTopLeft()
{
    OnGaugeChange(0);
}

void CVMRApp::OnGaugeChangeTopRight()
{
    OnGaugeChange(1);
}

void CVMRApp::OnGaugeChangeCenter()
{
    OnGaugeChange(5);
}

void CVMRApp::OnGaugeChangeBottomLeft()
{
    OnGaugeChange(3);
}

void CVMRApp::OnGaugeChangeBottomRight()
{
    OnGaugeChange(2);
}

void CVMRApp::OnGaugeChangeBottomBar()
{
    OnGaugeChange(4);
}

// Each member of the per-plot family takes the id of its own range.
void CVMRApp::OnPlotDisplayAsPlot(int id)
{
    OnPlotCommand(id);
}

void CVMRApp::OnPlotDisplayAsText(int id)
{
    OnPlotCommand(id);
}

void CVMRApp::OnPlotDisplayAsGauge(int id)
{
    OnPlotCommand(id);
}

void CVMRApp::OnPlotAddSignal(int id)
{
    OnPlotCommand(id);
}

void CVMRApp::OnPlotEditSignal(int id)
{
    OnPlotCommand(id);
}

void CVMRApp::OnPlotDeleteSignal(int id)
{
    OnPlotCommand(id);
}

void CVMRApp::OnPlotMoveUp(int id)
{
    OnPlotCommand(id);
}

void CVMRApp::OnPlotMoveDown(int id)
{
    OnPlotCommand(id);
}

void CVMRApp::OnPlotOverlayOn(int id)
{
    OnPlotCommand(id);
}

void CVMRApp::OnPlotOverlayOff(int id)
{
    OnPlotCommand(id);
}

// The per-plot handlers all end here, and the id alone decides the action, not the handler it came
// through.
void CVMRApp::OnPlotCommand(int id)
{
    Busy(
        [this, id]
        {
            CVMRView* view = GetView();
            if (!view)
                return;
            CVisMgr& mgr = view->VisMgr();
            // Ids come in blocks of 100 starting at 6901, and integer division finds the block.
            // For 7415, 514 / 100 * 100 is 500, so base is 7401 and n is 14: edit control 14.
            const int base = 6901 + (id - 6901) / 100 * 100;
            const int n = id - base;
            const bool hasScreens = mgr.IsActive() && mgr.ScreenCount() > 0;
            switch (base)
            {
            case 6901: // plot
            case 7001: // text readout
            case 7101: // gauge
            {
                // Control type codes: 11 for a plot, 1 for text, 6 for a gauge. Id 7103 thus turns
                // control 2 into type 6.
                const int type = base == 6901 ? 11 : base == 7001 ? 1 : 6;
                if (hasScreens)
                {
                    // The type change below is given no screen number, unlike the other edits
                    // here, so screen 0 is made current first.
                    if (mgr.CurrentScreenIndex() != 0)
                        view->SelectScreen(0);
                    mgr.ChangeControlType(type, n);
                    view->RedrawCurrentScreen();
                }
                break;
            }
            case 7301:
                // Without screens the add is not attempted, and a result of 0 skips the repaint.
                if (hasScreens && mgr.AddControl(0, n))
                    view->InvalidateScreen(0);
                break;
            case 7401:
                if (hasScreens)
                    mgr.EditControl(0, n);
                break;
            case 7501:
                if (hasScreens)
                    mgr.DeleteControl(0, n);
                break;
            case 7601:
                mgr.MoveControlUp(0, n);
                break;
            case 7701:
                mgr.MoveControlDown(0, n);
                break;
            case 7801:
                mgr.OverlayControl(0, n);
                break;
            case 7901:
                mgr.UnoverlayControl(0, n);
                break;
            // Ids 7201 to 7300 also land here, since that block has no case, and do nothing.
            default:
                break;
            }
        });
}
