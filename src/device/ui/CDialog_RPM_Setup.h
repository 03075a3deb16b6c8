#pragma once
// Takes the number of cylinders, or of cam/crank signals per revolution, with which the RPM
// signal is scaled.
#include "ui/Dialog.h"

class CDialog_RPM_Setup : public ui::Dialog
{
    Q_OBJECT
public:
    explicit CDialog_RPM_Setup(QWidget* parent = nullptr);

    // Cylinders or signals per revolution, in and out.
    float m_Value = 0.0f;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
};
