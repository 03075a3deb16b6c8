#pragma once
// The spin button that steps a floating-point value in its buddy CFEdit: each press adds or
// takes one step, clamps to the range and writes the value with the buddy's decimals.
#include "ui/Controls.h"

#include <QString>

class CFSpin : public ui::SpinButton
{
    Q_OBJECT
public:
    explicit CFSpin(QWidget* parent = nullptr) : ui::SpinButton(parent) {}

    float m_Value = 0.0f;
    float m_Step = 0.0f; // set by the owner before use
    float m_Min = 0.0f;
    float m_Max = 100.0f;

    // The text of v with decimals as the buddy shows it ("%.2f" for counts outside 0 to 6).
    static QString FormatValue(float v, int decimals);
    // The leading number of a text as the run-time library reads it (0 when there is none).
    static double ParseLeadingNumber(const QString& text);

protected:
    bool OnDeltaPos(int delta, bool& reject) override;
};
