#pragma once
// Edits the narrowband switch point: the AFR on which an engine control fed by the device's
// simulated narrowband output regulates, shown in AFR or lambda. It only edits the value; the
// caller reads it from and writes it to the device.
#include "ui/Dialog.h"

#include <cstdint>

class CFEdit;
class CFSpin;

class CDialog_NB_SWPT : public ui::Dialog
{
    Q_OBJECT
public:
    static constexpr double kStoichiometricAfr = 14.7;

    explicit CDialog_NB_SWPT(QWidget* parent = nullptr);

    // Tenths of AFR (147 = 14.7 AFR); in and out.
    std::uint8_t m_SwitchPoint = 0;
    // The allowed range in the unit shown.
    float m_Min = 9.7f;
    float m_Max = 20.7f;
    // Unit of the edit: 0 AFR, 1 lambda.
    std::int32_t m_Unit = 0;

    void OnStoichiometric();
    // Takes the edit's value into the chosen unit, clamped; false when its text was refused.
    bool OnUnitChange();

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    CFEdit* m_Edit = nullptr;
    CFSpin* m_Spin = nullptr;
};
