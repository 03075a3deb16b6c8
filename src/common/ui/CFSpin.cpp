/*
 * Steps the number shown in the buddy control. OnDeltaPos reads the buddy's text through
 * ParseLeadingNumber, moves it by m_Step, clamps it and writes it back through FormatValue, so the
 * text, not m_Value, carries the value from press to press.
 */
#include "common/ui/CFSpin.h"

#include "common/ui/CFEdit.h"
#include "common/TextFormat.h"

#include <charconv>
#include <cmath>
#include <string>

QString CFSpin::FormatValue(float v, int decimals)
{
    if (decimals < 0 || decimals > 6)
        decimals = 2;
    return QString::fromStdString(text::FormatFixed(static_cast<double>(v), decimals));
}

double CFSpin::ParseLeadingNumber(const QString& text)
{
    const std::string s = text.toStdString();
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r'))
        ++i;
    bool negative = false;
    // from_chars skips no blanks and takes no plus sign, so both are consumed by hand before it
    // runs.
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
    {
        negative = s[i] == '-';
        ++i;
    }
    double v = 0.0;
    const char* begin = s.data() + i;
    const auto [ptr, ec] = std::from_chars(begin, s.data() + s.size(), v);
    // A number too large for a double leaves v at 0, so "1e999" reads as zero.
    if (ptr == begin || (ec != std::errc() && ec != std::errc::result_out_of_range))
        return 0.0;
    if (!std::isfinite(v))
        return 0.0;
    return negative ? -v : v;
}

bool CFSpin::OnDeltaPos(int delta, bool& /*reject*/)
{
    QWidget* buddy = GetBuddy();
    if (!buddy)
        return true;
    auto* edit = qobject_cast<QLineEdit*>(buddy);
    const QString text = edit ? edit->text() : ui::GetWindowText(buddy);
    // m_Value stands in when the field is empty.
    float v = text.isEmpty() ? m_Value : static_cast<float>(ParseLeadingNumber(text));
    if (delta > 0 && v < m_Max)
        v += m_Step;
    else if (delta <= 0 && v > m_Min)
        v -= m_Step;
    // With m_Max 100 and a step of 1, 99.5 goes to 100.5 and is written as 100.
    if (v < m_Min)
    {
        v = m_Min;
        m_Value = m_Min;
    }
    else if (v > m_Max)
    {
        v = m_Max;
        m_Value = m_Max;
    }
    auto* fedit = qobject_cast<CFEdit*>(buddy);
    ui::SetWindowText(buddy, FormatValue(v, fedit ? fedit->m_Decimals : 199));
    // The up-down control goes on with its own position change.
    return true;
}
