#include "app/ui/ViewUserInterface.h"

#include "app/ui/CVMRView.h"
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
    return !m_view.isNull();
}

void CViewUserInterface::ShowProgressStatus(unsigned stringId, float percent)
{
    if (m_view)
        m_view->ShowProgressStatus(stringId, percent);
}

void CViewUserInterface::SetStatusText(const std::string& text)
{
    if (m_view)
        m_view->SetStatusPaneText(0, QString::fromStdString(text));
}

void CViewUserInterface::StartRecording()
{
    if (m_view && !m_view->RecordingRuns())
        m_view->StartStopRecording();
}

void CViewUserInterface::StopRecording()
{
    if (m_view)
        m_view->StopRecording();
}

void CViewUserInterface::ArmRecordingRestart(std::uint32_t delayMs)
{
    if (m_view)
        m_view->ArmRecordingRestart(delayMs);
}

void CViewUserInterface::ShowIdleHint()
{
    if (m_view)
        m_view->ShowIdleHint();
}

void CViewUserInterface::AttachCurrentLogAndRefresh()
{
    if (!m_view)
        return;
    m_view->AttachCurrentLog();
    m_view->RefreshTick(1);
}

int CViewUserInterface::ShowMessageBox(const std::string& text, unsigned icon)
{
    ui::MsgIcon shown = ui::MsgIcon::None;
    if (icon == kIconExclamation)
        shown = ui::MsgIcon::Exclamation;
    else if (icon == kIconInformation)
        shown = ui::MsgIcon::Information;
    return ui::MessageBoxText(QString::fromStdString(text), shown, ui::MsgButtons::Ok,
                              m_view.data());
}

void CViewUserInterface::ClearDisplay()
{
    if (m_view)
        m_view->ClearDisplay();
}

void CViewUserInterface::MarkMenusDirty()
{
    if (m_view && m_view->StatusSink())
        m_view->StatusSink()->SetMenusDirty();
}
