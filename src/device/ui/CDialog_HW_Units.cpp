/*
 * Carries two unit choices between integer fields and radio buttons: OnInitDialog checks the
 * button that matches each field, and OnOK reads the buttons back and closes the dialog only when
 * both pairs have a choice.
 */
#include "device/ui/CDialog_HW_Units.h"

#include "res/StringTable.h"
#include "res/dialogs/DeviceDialogTemplates.h"
#include "ui/MessageBox.h"

CDialog_HW_Units::CDialog_HW_Units(QWidget* parent)
    : ui::Dialog(res::dialogs::HwUnitsTemplate(), parent)
{
}

bool CDialog_HW_Units::OnInitDialog()
{
    ui::Dialog::OnInitDialog();
    if (m_UnitsUnavailable)
        return true;
    if (m_EgtUnit == 0)
        CheckDlgButton(1947, true);
    else if (m_EgtUnit == 1)
        CheckDlgButton(1948, true);
    if (m_PressureUnit == 0)
        CheckDlgButton(1945, true);
    else if (m_PressureUnit == 1)
        CheckDlgButton(1946, true);
    return true;
}

void CDialog_HW_Units::OnOK()
{
    // Starting from -1 leaves a pair without a checked button negative, so the test below keeps
    // the dialog open with a message.
    m_EgtUnit = -1;
    if (IsDlgButtonChecked(1947))
        m_EgtUnit = 0;
    if (IsDlgButtonChecked(1948))
        m_EgtUnit = 1;
    m_PressureUnit = -1;
    if (IsDlgButtonChecked(1945))
        m_PressureUnit = 0;
    if (IsDlgButtonChecked(1946))
        m_PressureUnit = 1;
    if (m_EgtUnit >= 0 && m_PressureUnit >= 0)
    {
        EndDialog(ui::IDOK);
        return;
    }
    ui::MessageBoxId(res::StringId(3166), ui::MsgIcon::Information, ui::MsgButtons::Ok, this);
}
