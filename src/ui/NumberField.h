#pragma once
// Numbers typed into dialog fields. The whole text of a field (blanks around it aside) must be
// one number in the C locale, and inside the field's range where it has one; text that is not
// ("9x9z9", "abc", an empty field) is refused: a message says what the field takes, the field
// gets back the text of the value it held, and the caller keeps that value.
#include <QString>
#include <optional>

class QWidget;

namespace ui
{

class Dialog;

enum class NumberKind
{
    Real,
    Integer,
};

struct NumberRange
{
    double minimum;
    double maximum;
};

// The number that text is, whole and finite; none when it is not one of the kind or lies outside
// the range.
std::optional<double> ParseNumberText(const QString& text, NumberKind kind,
                                      std::optional<NumberRange> range = std::nullopt);

// The number in field id of a dialog. When the text is no such number: a message box (the
// string rangeMessageId when the text is a number outside the range and such a string is given,
// else the program's own text) over the dialog, field id shows restoreText again and gets the
// focus, and the result is none.
std::optional<double> ReadNumberField(Dialog& dialog, int id, NumberKind kind,
                                      const QString& restoreText,
                                      std::optional<NumberRange> range = std::nullopt,
                                      unsigned rangeMessageId = 0);

} // namespace ui
