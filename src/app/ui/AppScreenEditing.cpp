// What the application does on the screens of the visual manager: the dashboard instruments
// and the per-plot commands, the settings and warnings that device commands send to the
// controls, the screen edits that the view's input asks for, and the signal editor that adding
// and editing a control runs.
#include "app/AppCore.h"
#include "app/ui/CVMRApp.h"
#include "app/ui/CVMRView.h"
#include "display/ui/CScreenMgr.h"
#include "display/ui/CVisMgr.h"

int CVMRApp::ApplySettingToControls(int kind, const void* value, int valueSize,
                                    std::uint16_t parameterId, int* changed, int mode)
{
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

void CVMRApp::OnPlotAddSignal(int id)
{
    OnPlotCommand(id);
}

void CVMRApp::OnPlotCommand(int id)
{
    Busy(
        [this, id]
        {
            CVMRView* view = GetView();
            if (!view)
                return;
            CVisMgr& mgr = view->VisMgr();
            const int base = 6901 + (id - 6901) / 100 * 100;
            const int n = id - base;
            const bool hasScreens = mgr.IsActive() && mgr.ScreenCount() > 0;
            switch (base)
            {
            case 6901: // plot
            case 7001: // text readout
            case 7101: // gauge
            {
                const int type = base == 6901 ? 11 : base == 7001 ? 1 : 6;
                if (hasScreens)
                {
                    if (mgr.CurrentScreenIndex() != 0)
                        view->SelectScreen(0);
                    mgr.ChangeControlType(type, n);
                    view->RedrawCurrentScreen();
                }
                break;
            }
            case 7301:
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
            default:
                break;
            }
        });
}
