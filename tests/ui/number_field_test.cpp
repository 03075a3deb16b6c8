// Numbers typed into dialog fields: only text that is one whole number (of the kind, in the
// range) is taken; anything else is refused with a message and the field shows its old value.
#include "SampleTemplates.h"
#include "ui/Dialog.h"
#include "ui/MessageBox.h"
#include "ui/NumberField.h"

#include <QLineEdit>
#include <gtest/gtest.h>

#include <optional>

namespace
{
using ui::NumberKind;
using ui::NumberRange;

// Tries the parser alone, without a dialog, so a failure here separates a parsing fault from one
// in the field handling of the next test.
TEST(NumberField, OnlyAWholeNumberOfTheKindInTheRangeParses)
{
    struct Case
    {
        const char* text;
        NumberKind kind;
        // Without a range any finite number of the kind is taken; with one, both ends belong to
        // it.
        std::optional<NumberRange> range;
        std::optional<double> expected;
    };
    const NumberRange rate{1, 250};
    // An empty expected value means refused. Blanks around a number are allowed, but blanks alone
    // are not a number. 1e999 is too large for a double and 99999999999 for a 32-bit int, and both
    // are refused instead of being clamped. With the range 1 to 250, the ends are taken and 0 and
    // 251 are not.
    const Case cases[] = {
        {"12", NumberKind::Real, std::nullopt, 12.0},
        {"  -3.25 ", NumberKind::Real, std::nullopt, -3.25},
        {"+5", NumberKind::Integer, std::nullopt, 5.0},
        {"1e3", NumberKind::Real, std::nullopt, 1000.0},
        {"9x9z9", NumberKind::Real, std::nullopt, std::nullopt},
        {"9x9z9", NumberKind::Integer, std::nullopt, std::nullopt},
        {"abc", NumberKind::Real, std::nullopt, std::nullopt},
        {"", NumberKind::Real, std::nullopt, std::nullopt},
        {"   ", NumberKind::Integer, std::nullopt, std::nullopt},
        {"1,5", NumberKind::Real, std::nullopt, std::nullopt}, // no decimal comma
        {"12.5", NumberKind::Integer, std::nullopt, std::nullopt},
        {"nan", NumberKind::Real, std::nullopt, std::nullopt},
        {"inf", NumberKind::Real, std::nullopt, std::nullopt},
        {"1e999", NumberKind::Real, std::nullopt, std::nullopt},
        {"99999999999", NumberKind::Integer, std::nullopt, std::nullopt},
        {"1", NumberKind::Integer, rate, 1.0},
        {"250", NumberKind::Integer, rate, 250.0},
        {"0", NumberKind::Integer, rate, std::nullopt},
        {"251", NumberKind::Integer, rate, std::nullopt},
    };
    // The text is printed with a failure, since the rows run in one loop and would otherwise look
    // alike.
    for (const Case& c : cases)
        EXPECT_EQ(ui::ParseNumberText(QString::fromUtf8(c.text), c.kind, c.range), c.expected)
            << '"' << c.text << '"';
}

TEST(NumberField, RefusedTextIsToldAndTheFieldShowsItsOldValue)
{
    struct Case
    {
        const char* typed;
        NumberKind kind;
        std::optional<NumberRange> range;
        // With 0, a value out of range gets the general message 23392, which names the limits;
        // another id replaces that message, as 2707 does below.
        unsigned rangeMessage;
        unsigned shownId; // 0: taken
        const char* shownText;
    };
    // The rows cover not a number, not a whole number, outside the range with either message, and
    // taken. The message quotes the trimmed text, so " 12.5 " appears as '12.5'.
    const Case cases[] = {
        {"9x9z9", NumberKind::Real, std::nullopt, 0, 23390,
         "Der Wert '9x9z9' ist keine Zahl. Der bisherige Wert bleibt erhalten."},
        {" 12.5 ", NumberKind::Integer, std::nullopt, 0, 23391,
         "Der Wert '12.5' ist keine ganze Zahl. Der bisherige Wert bleibt erhalten."},
        {"300", NumberKind::Integer, NumberRange{0, 240}, 0, 23392,
         "Der Wert '300' muss zwischen 0 und 240 liegen. Der bisherige Wert bleibt erhalten."},
        {"0.5", NumberKind::Real, NumberRange{1, 2.5}, 2707, 2707,
         "Die Update-Rate muss zwischen 1 und 250 liegen."},
        {"2.25", NumberKind::Real, NumberRange{1, 2.5}, 2707, 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // A new dialog for each row, so the text restored by one row cannot hide a failure in the
        // next.
        ui::Dialog dialog(testing_ui::AlarmsTemplate());
        ASSERT_TRUE(dialog.Build());
        dialog.SetDlgItemText(1930, QString::fromUtf8(c.typed));
        // Must exist before the field is read, or a refusal would open a real box and wait for a
        // user.
        ui::MessageBoxRecorder boxes;
        const std::optional<double> v = ui::ReadNumberField(
            dialog, 1930, c.kind, QStringLiteral("7.5"), c.range, c.rangeMessage);
        if (c.shownId == 0)
        {
            // The one accepted row is 2.25, so the value is fixed here; another accepted row would
            // need its own expected value.
            EXPECT_EQ(v, 2.25);
            EXPECT_TRUE(boxes.Shown().empty());
            // A value that is taken leaves the typed text alone; only a refusal writes the old
            // text back.
            EXPECT_EQ(dialog.GetDlgItemText(1930), QString::fromUtf8(c.typed));
            continue;
        }
        EXPECT_FALSE(v.has_value());
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].stringId, c.shownId);
        EXPECT_EQ(boxes.Shown()[0].text, QString::fromUtf8(c.shownText));
        // The box must belong to the dialog that holds the field, so that it opens over that
        // dialog.
        EXPECT_EQ(boxes.Shown()[0].parent, &dialog);
        EXPECT_EQ(dialog.GetDlgItemText(1930), QStringLiteral("7.5"));
    }
}

} // namespace
