/*
 * Edits a switch point held in tenths of AFR as text in AFR or lambda. OnUnitChange is the hub:
 * setup, a new unit and a loss of focus all go through it, and OnOK calls it once more before
 * turning the text back into tenths. The text is in the unit named by m_Unit, which differs from
 * the combo's selection only until OnUnitChange has run.
 */
#include "device/ui/CDialog_NB_SWPT.h"

#include "common/TextFormat.h"
#include "common/ui/CFEdit.h"
#include "common/ui/CFSpin.h"
#include "res/StringTable.h"
#include "res/dialogs/DeviceDialogTemplates.h"
#include "ui/NumberField.h"
#include "ui/Strings.h"

#include <QComboBox>
#include <cmath>

namespace
{

QString Fixed(double v, int decimals)
{
    return QString::fromStdString(text::FormatFixed(v, decimals));
}

double Clamp(double v, double lo, double hi)
{
    if (!(v >= lo)) // also for a value that is not a number
        return lo;
    return v > hi ? hi : v;
}

} // namespace

CDialog_NB_SWPT::CDialog_NB_SWPT(QWidget* parent)
    : ui::Dialog(res::dialogs::NbSwitchPointTemplate(), parent)
{
    BindControl(1930, m_Edit);
    BindControl(1931, m_Spin);
    Map().Command(1940, [this] { OnStoichiometric(); });
    Map().SelChange(1941, [this] { OnUnitChange(); });
    Map().KillFocus(1930, [this] { OnUnitChange(); });
}

bool CDialog_NB_SWPT::OnInitDialog()
{
    ui::Dialog::OnInitDialog();
    const double v = Clamp(m_SwitchPoint / 10.0, m_Min, m_Max);
    if (m_Spin)
    {
        m_Spin->SetRange(static_cast<int>(m_Min), static_cast<int>(m_Max));
        m_Spin->m_Value = static_cast<float>(v);
    }
    if (m_Edit)
        m_Edit->setMaxLength(5);
    if (auto* unit = Item<QComboBox>(1941))
    {
        unit->clear();
        unit->addItem(ui::LoadText(res::StringId(3307)));
        unit->addItem(ui::LoadText(res::StringId(3308)));
        unit->setCurrentIndex(0);
    }
    // The text has to be there before OnUnitChange, which reads it back and rewrites it with the
    // decimals of the unit.
    SetDlgItemText(1930, Fixed(v, 2));
    OnUnitChange();
    return true;
}

bool CDialog_NB_SWPT::OnUnitChange()
{
    auto* unit = Item<QComboBox>(1941);
    const int u = unit ? unit->currentIndex() : -1;
    if (u < 0)
        return true;
    // Text that is no number gives way to the value shown before, in the edit's unit.
    const double kept = m_Spin ? m_Spin->m_Value : m_Min;
    const std::optional<double> typed =
        ui::ReadNumberField(*this, 1930, ui::NumberKind::Real, Fixed(kept, m_Unit == 1 ? 2 : 1));
    double b = typed.value_or(kept);
    // m_Unit is still the unit of the typed text, u the wanted one. 14.7 AFR becomes 1.0 lambda;
    // when both are equal, as after a loss of focus, the value is only clamped and formatted
    // again.
    if (m_Unit == 1 && u == 0)
        b *= kStoichiometricAfr;
    else if (m_Unit == 0 && u == 1)
        b /= kStoichiometricAfr;
    m_Unit = u;

    float step;
    int decimals;
    if (u == 1)
    {
        m_Min = 0.65f;
        m_Max = 1.35f;
        step = 0.05f;
        decimals = 2;
    }
    else
    {
        m_Min = 9.7f;
        m_Max = 20.7f;
        step = 0.1f;
        decimals = 1;
    }
    b = Clamp(b, m_Min, m_Max);
    if (m_Edit)
        m_Edit->m_Decimals = decimals;
    if (m_Spin)
    {
        m_Spin->SetRange(static_cast<int>(m_Min), static_cast<int>(m_Max));
        m_Spin->m_Step = step;
        m_Spin->m_Min = m_Min;
        m_Spin->m_Max = m_Max;
        m_Spin->m_Value = static_cast<float>(b);
    }
    SetDlgItemText(1930, Fixed(b, decimals));
    return typed.has_value();
}

void CDialog_NB_SWPT::OnStoichiometric()
{
    auto* unit = Item<QComboBox>(1941);
    const bool lambda = unit && unit->currentIndex() == 1;
    const double value = lambda ? 1.0 : kStoichiometricAfr;
    // Both values lie within the limits of their unit, so no clamping is needed. The spin gets the
    // value too, since OnUnitChange falls back on it when the text is no number.
    SetDlgItemText(1930, Fixed(value, 1));
    if (m_Spin)
        m_Spin->m_Value = static_cast<float>(value);
}

void CDialog_NB_SWPT::OnOK()
{
    // A value typed and confirmed with Enter has not been through the focus loss: it is
    // clamped here the same way, so that the byte never wraps.
    if (!OnUnitChange())
        return;
    const double v = CFSpin::ParseLeadingNumber(GetDlgItemText(1930));
    auto* unit = Item<QComboBox>(1941);
    const double factor = unit && unit->currentIndex() == 1 ? kStoichiometricAfr : 1.0;
    // The 0.05 keeps a product that falls just short of a whole tenth from losing one; larger
    // fractions are cut off. Lambda 1.00 gives 147.05 and so 147, lambda 0.95 gives 139.70 and so
    // 139. The upper limit of 20.7 AFR gives 207, which fits the byte.
    const double tenths = std::trunc(v * 10.0 * factor + 0.05);
    m_SwitchPoint = static_cast<std::uint8_t>(static_cast<int>(tenths) & 0xFF);
    EndDialog(ui::IDOK);
}
