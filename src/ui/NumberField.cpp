/*
 * Reads a number from text and accepts it only when it parses as the wanted kind and lies in the
 * range. ParseNumberText just reports the result, while ReadNumberField also tells the user and
 * resets the field. Both keep parsing and range check apart, which lets the message tell "not a
 * number" from "outside the range".
 */
#include "ui/NumberField.h"

#include "common/NumberFormat.h"
#include "ui/Dialog.h"
#include "ui/MessageBox.h"

#include <QLineEdit>
#include <cmath>

namespace ui
{

namespace
{
constexpr unsigned kNoNumberId = 23390;     // "... ist keine Zahl ..."
constexpr unsigned kNoIntegerId = 23391;    // "... ist keine ganze Zahl ..."
constexpr unsigned kOutsideRangeId = 23392; // "... muss zwischen %s und %s liegen ..."

std::optional<double> ParseWhole(const QString& text, NumberKind kind)
{
    const std::string s = text.toStdString();
    if (kind == NumberKind::Integer)
    {
        int v = 0;
        if (!ParseInt(s, v))
            return std::nullopt;
        // Every int fits a double exactly, so the caller can convert back without loss.
        return static_cast<double>(v);
    }
    double v = 0.0;
    // Infinity and NaN are refused here, so the range check only sees finite values.
    if (!ParseDouble(s, v) || !std::isfinite(v))
        return std::nullopt;
    return v;
}

bool InRange(double v, const std::optional<NumberRange>& range)
{
    // Both ends belong to the range; without a range every value passes.
    return !range || (v >= range->minimum && v <= range->maximum);
}

// A range end as the user would type it: no trailing zeros.
std::string RangeEnd(double v)
{
    return FormatText("%g", v);
}
} // namespace

std::optional<double> ParseNumberText(const QString& text, NumberKind kind,
                                      std::optional<NumberRange> range)
{
    const std::optional<double> v = ParseWhole(text, kind);
    if (!v || !InRange(*v, range))
        return std::nullopt;
    return v;
}

std::optional<double> ReadNumberField(Dialog& dialog, int id, NumberKind kind,
                                      const QString& restoreText, std::optional<NumberRange> range,
                                      unsigned rangeMessageId)
{
    const QString text = dialog.GetDlgItemText(id);
    const std::optional<double> v = ParseWhole(text, kind);
    if (v && InRange(*v, range))
        return v;

    MessageRequest request;
    request.icon = MsgIcon::Exclamation;
    request.parent = &dialog;
    const std::string typed = text.trimmed().toStdString();
    // A value that gets here failed InRange, so range is set and can be dereferenced below. With a
    // range of 1 to 10, "12" comes this way, while "9x" has no value and takes the last branch.
    if (v && rangeMessageId != 0)
    {
        request.stringId = rangeMessageId;
        request.text = LoadText(rangeMessageId);
    }
    else if (v)
    {
        request.stringId = kOutsideRangeId;
        request.text =
            FormatId(kOutsideRangeId, typed, RangeEnd(range->minimum), RangeEnd(range->maximum));
    }
    else
    {
        request.stringId = kind == NumberKind::Integer ? kNoIntegerId : kNoNumberId;
        request.text = FormatId(request.stringId, typed);
    }
    ShowMessageBox(request);

    // Restored only after the box closes, so the typed text stays visible behind the message.
    dialog.SetDlgItemText(id, restoreText);
    if (QWidget* field = dialog.GetDlgItem(id))
    {
        // Focus is set after ShowMessageBox, which does its own focus step on return. Selecting
        // the text lets the next key replace it.
        field->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(field))
            edit->selectAll();
    }
    return std::nullopt;
}

} // namespace ui
