#include "display/ui/CDialog_DataConversions_Edit.h"

#include "common/NumberFormat.h"
#include "common/TextFormat.h"
#include "res/StringTable.h"
#include "res/dialogs/DataConversionsEdit.h"
#include "ui/MessageBox.h"

#include <QLineEdit>
#include <QTimer>
#include <cmath>

namespace
{

constexpr int kInputUpper = 1915;
constexpr int kInputLower = 1913;
constexpr int kOutputUpper = 1916;
constexpr int kOutputLower = 1914;
constexpr double kMinimumOutputSpan = 0.1;

// The string id of what is wrong with the limits; 0 when they are valid.
unsigned LimitsFault(float inputUpper, float inputLower, float outputUpper, float outputLower)
{
    // The span is taken between the 32-bit values, so outputs 0 and 0.1 are just wide enough.
    const float outputSpan = std::fabs(outputUpper - outputLower);
    if (outputSpan < kMinimumOutputSpan)
        return res::StringId(2792);
    if (inputUpper == inputLower)
        return res::StringId(2794);
    return 0;
}

std::string FaultText(unsigned id)
{
    if (id == res::StringId(2792))
        return text::Format(res::LoadString(2792), text::FormatFixed(kMinimumOutputSpan, 2));
    return std::string(res::LoadString(id));
}

QString FieldText(float value)
{
    return QString::fromStdString(text::FormatFixed(value, 2));
}

} // namespace

CDialog_DataConversions_Edit::CDialog_DataConversions_Edit(QWidget* parent)
    : ui::Dialog(res::DataConversionsEditTemplate(), parent)
{
}

int CDialog_DataConversions_Edit::CheckLimits(std::string* message, float inputUpper,
                                              float inputLower, float outputUpper,
                                              float outputLower)
{
    const unsigned fault = LimitsFault(inputUpper, inputLower, outputUpper, outputLower);
    if (fault == 0)
        return 1;
    if (message)
        *message = FaultText(fault);
    return 0;
}

bool CDialog_DataConversions_Edit::OnInitDialog()
{
    if (!IsBuilt())
    {
        // Ends once the modal loop runs, so that the caller sees -1.
        QTimer::singleShot(0, this, [this] { EndDialog(-1); });
        return false;
    }
    SetDlgItemText(kInputUpper, FieldText(m_InputUpper));
    SetDlgItemText(kInputLower, FieldText(m_InputLower));
    SetDlgItemText(kOutputUpper, FieldText(m_OutputUpper));
    SetDlgItemText(kOutputLower, FieldText(m_OutputLower));
    if (QWidget* first = GetDlgItem(kInputUpper))
        first->setFocus();
    return true;
}

float CDialog_DataConversions_Edit::ReadField(int id) const
{
    // Text that is no number reads as 0; so do "nan", "inf" and values beyond the float range,
    // which would make a conversion that shows nothing but garbage.
    const double v = TextToDouble(GetDlgItemText(id).toStdString());
    const float f = static_cast<float>(v);
    return std::isfinite(f) ? f : 0.0f;
}

void CDialog_DataConversions_Edit::OnOK()
{
    m_InputUpper = ReadField(kInputUpper);
    m_InputLower = ReadField(kInputLower);
    m_OutputUpper = ReadField(kOutputUpper);
    m_OutputLower = ReadField(kOutputLower);
    const unsigned fault = LimitsFault(m_InputUpper, m_InputLower, m_OutputUpper, m_OutputLower);
    if (fault != 0)
    {
        ui::MessageRequest request;
        request.stringId = fault;
        request.text = QString::fromStdString(FaultText(fault));
        request.icon = ui::MsgIcon::Exclamation;
        request.buttons = ui::MsgButtons::Ok;
        request.parent = this;
        ui::ShowMessageBox(request);
        return;
    }
    EndDialog(ui::IDOK);
}
