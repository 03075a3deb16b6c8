#pragma once
// Chooses the units the device shows on its own display: EGT in Fahrenheit or Celsius, pressure
// in psi/inHg or bar/mmHg. The caller fills the units from the device's configuration byte and
// sends the choice after OK.
#include "ui/Dialog.h"

#include <cstdint>

class CDialog_HW_Units : public ui::Dialog
{
    Q_OBJECT
public:
    explicit CDialog_HW_Units(QWidget* parent = nullptr);

    // 1 when the device's configuration byte was 0xFF: the buttons then start unset.
    std::int32_t m_UnitsUnavailable = 0;
    // 0 Fahrenheit, 1 Celsius; -1 after OK means none chosen.
    std::int32_t m_EgtUnit = 0;
    // 0 psi/inHg, 1 bar/mmHg; -1 likewise.
    std::int32_t m_PressureUnit = 0;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
};
