#include "device/ui/CDialog_RPM_Setup.h"

#include "common/ui/CFSpin.h"
#include "res/dialogs/DeviceDialogTemplates.h"

#include <algorithm>
#include <cmath>
#include <limits>

CDialog_RPM_Setup::CDialog_RPM_Setup(QWidget* parent)
    : ui::Dialog(res::dialogs::RpmSetupTemplate(), parent)
{
}

bool CDialog_RPM_Setup::OnInitDialog()
{
    // Whole counts only; a value beyond the range of an int shows that range's end.
    double shown = std::isfinite(m_Value) ? std::trunc(static_cast<double>(m_Value)) : 0.0;
    if (shown > std::numeric_limits<int>::max())
        shown = std::numeric_limits<int>::max();
    if (shown < std::numeric_limits<int>::min())
        shown = std::numeric_limits<int>::min();
    SetDlgItemInt(22910, static_cast<int>(shown));
    return true;
}

void CDialog_RPM_Setup::OnOK()
{
    const double typed = CFSpin::ParseLeadingNumber(GetDlgItemText(22910));
    const double largest = std::numeric_limits<float>::max();
    m_Value = static_cast<float>(std::clamp(typed, -largest, largest));
    // A count below one (or too large for a float) is turned into 1; a second OK accepts it.
    if (!(typed >= 1.0) || typed > largest)
    {
        SetDlgItemText(22910, QStringLiteral("1"));
        return;
    }
    EndDialog(ui::IDOK);
}
