#pragma once
// The custom conversion dialog: the lower and upper limits of an input signal and the values
// they are shown as, the two points of a linear conversion. The caller sets the four fields,
// runs the dialog and reads them after IDOK.
#include "ui/Dialog.h"

#include <string>

class CDialog_DataConversions_Edit : public ui::Dialog
{
    Q_OBJECT
public:
    explicit CDialog_DataConversions_Edit(QWidget* parent = nullptr);

    float m_InputUpper = 0.0f;  // 1915
    float m_InputLower = 0.0f;  // 1913
    float m_OutputUpper = 0.0f; // 1916
    float m_OutputLower = 0.0f; // 1914

    // 1 when the limits make a conversion, else 0 with the reason in message (when given): the
    // outputs must lie at least 0.1 apart, the inputs must differ. A falling conversion (upper
    // below lower) is valid.
    static int CheckLimits(std::string* message, float inputUpper, float inputLower,
                           float outputUpper, float outputLower);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    float ReadField(int id) const;
};
