/*
 * Shows the notice only while ShowWarmUpWarning is not 0; DoModal tests it first, and OnOK stores
 * the user's choice in it.
 */
#include "app/ui/CDialog_StartupNotice.h"

#include "app/AppCore.h"
#include "res/dialogs/StartupNoticeTemplate.h"

namespace
{
constexpr int kIdDoNotShowAgain = 1951;
}

CDialog_StartupNotice::CDialog_StartupNotice(QWidget* parent, CVMRAppCore* core)
    : ui::Dialog(res::StartupNoticeTemplate(), parent), m_core(core ? core : &AppCore())
{
}

int CDialog_StartupNotice::DoModal()
{
    if (m_core->settings.prefs.ShowWarmUpWarning == 0)
        return 0;
    return ui::Dialog::DoModal();
}

void CDialog_StartupNotice::OnOK()
{
    // The box is the inverse of the preference: checked stores 0.
    m_core->settings.prefs.ShowWarmUpWarning = IsDlgButtonChecked(kIdDoNotShowAgain) ? 0 : 1;
    EndDialog(ui::IDOK);
}
