/*
 * Forwards user-interface requests to whatever view View() returns at that moment. Requests ask
 * for it afresh instead of keeping it, since m_view is a QPointer that turns null once the view is
 * destroyed. They go through View() and not m_view because a subclass may override it to supply
 * another view.
 */
#include "app/ui/ViewUserInterface.h"

#include "app/ui/CVMRView.h"
#include "display/ui/CScreenMgr.h"
#include "display/ui/CVisMgr.h"
#include "ui/MessageBox.h"

CViewUserInterface::CViewUserInterface(CVMRView* view) : m_view(view) {}

void CViewUserInterface::SetView(CVMRView* view)
{
    m_view = view;
}

CVMRView* CViewUserInterface::View() const
{
    return m_view.data();
}

bool CViewUserInterface::HasView()
{
    return View() != nullptr;
}

void CViewUserInterface::ShowProgressStatus(unsigned stringId, float percent)
{
    if (CVMRView* view = View())
        view->ShowProgressStatus(stringId, percent);
}

void CViewUserInterface::SetStatusText(const std::string& text)
{
    if (CVMRView* view = View())
        view->SetStatusPaneText(0, QString::fromStdString(text));
}

void CViewUserInterface::StartRecording()
{
    // StartStopRecording is called only while no recording runs, so a repeated start request has
    // no effect.
    if (CVMRView* view = View(); view && !view->RecordingRuns())
        view->StartStopRecording();
}

void CViewUserInterface::StopRecording()
{
    if (CVMRView* view = View())
        view->StopRecording();
}

void CViewUserInterface::ArmRecordingRestart(std::uint32_t delayMs)
{
    if (CVMRView* view = View())
        view->ArmRecordingRestart(delayMs);
}

void CViewUserInterface::ShowIdleHint()
{
    if (CVMRView* view = View())
        view->ShowIdleHint();
}

void CViewUserInterface::AttachCurrentLogAndRefresh()
{
    CVMRView* view = View();
    if (!view)
        return;
    view->AttachCurrentLog();
    view->RefreshTick(1);
}

ui::MsgIcon CViewUserInterface::IconOf(unsigned icon)
{
    // The mask keeps bits 4 to 7 and drops the rest, so 0x24 is looked up as 0x20 and gives
    // Question.
    switch (icon & 0xF0u)
    {
    case kIconStop:
        return ui::MsgIcon::Error;
    case 0x20:
        return ui::MsgIcon::Question;
    case kIconExclamation:
        return ui::MsgIcon::Exclamation;
    case kIconInformation:
        return ui::MsgIcon::Information;
    default:
        return ui::MsgIcon::None;
    }
}

int CViewUserInterface::ShowMessageBox(const std::string& text, unsigned icon)
{
    // The view serves as the parent and may be null here; the box is requested either way.
    return ui::MessageBoxText(QString::fromStdString(text), IconOf(icon), ui::MsgButtons::Ok,
                              View());
}

void CViewUserInterface::ClearDisplay()
{
    if (CVMRView* view = View())
        view->ClearDisplay();
}

void CViewUserInterface::MarkMenusDirty()
{
    if (CVMRView* view = View(); view && view->StatusSink())
        view->StatusSink()->SetMenusDirty();
}

bool CViewUserInterface::AddPlotsForDevices(const std::vector<std::uint16_t>& deviceIndexes)
{
    CVMRView* view = View();
    if (!view)
        return false;
    // The 16-bit indexes are widened to int for the view. The plots are added before the screen
    // check, so a false result can still leave new plots behind.
    view->AddDevicePlots(std::vector<int>(deviceIndexes.begin(), deviceIndexes.end()));
    // The first screen, laid out with its new plots, is the one shown.
    CVisMgr& mgr = view->VisMgr();
    CScreenMgr* first = mgr.IsActive() != 0 && mgr.ScreenCount() > 0 ? mgr.Screen(0) : nullptr;
    if (!first)
        return false;
    first->RecalcLayout();
    first->Invalidate();
    view->SelectScreen(0);
    return true;
}
