#include "res/StringTable.h"
#include "ui/FormatText.h"
#include "ui/MessageBox.h"

#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

using namespace ui;

namespace
{

TEST(MessageBoxes, ARecorderSeesIdTextIconAndButtonsAndAnswers)
{
    MessageBoxRecorder rec;
    rec.Answer(IDNO);
    const unsigned id = 23501;
    EXPECT_EQ(MessageBoxId(id, MsgIcon::Question, MsgButtons::YesNo), IDNO);
    // The queue is empty now: the first button answers.
    EXPECT_EQ(MessageBoxId(id, MsgIcon::Information, MsgButtons::OkCancel), IDOK);
    EXPECT_EQ(MessageBoxFormat(id, MsgIcon::Exclamation, MsgButtons::RetryCancel, 3, "x"), IDRETRY);
    EXPECT_EQ(MessageBoxText(QStringLiteral("Schreibfehler!"), MsgIcon::Error), IDOK);

    ASSERT_EQ(rec.Shown().size(), 4u);
    const QString expected = QString::fromUtf8(res::LoadString(id).data(),
                                               static_cast<qsizetype>(res::LoadString(id).size()));
    EXPECT_EQ(rec.Shown()[0].stringId, id);
    EXPECT_EQ(rec.Shown()[0].text, expected);
    EXPECT_EQ(rec.Shown()[0].icon, MsgIcon::Question);
    EXPECT_EQ(rec.Shown()[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(rec.Shown()[1].icon, MsgIcon::Information);
    EXPECT_EQ(rec.Shown()[2].text, FormatId(id, 3, "x"));
    EXPECT_EQ(rec.Shown()[3].stringId, 0u);
    EXPECT_EQ(rec.Shown()[3].text, QStringLiteral("Schreibfehler!"));
    EXPECT_EQ(rec.Shown()[3].icon, MsgIcon::Error);
}

TEST(MessageBoxes, RecordersNestAndRestoreTheHandlerBefore)
{
    MessageBoxRecorder outer;
    {
        MessageBoxRecorder inner;
        MessageBoxText(QStringLiteral("a"));
        EXPECT_EQ(inner.Shown().size(), 1u);
    }
    MessageBoxText(QStringLiteral("b"));
    ASSERT_EQ(outer.Shown().size(), 1u);
    EXPECT_EQ(outer.Shown()[0].text, QStringLiteral("b"));
    EXPECT_EQ(ButtonIds(MsgButtons::YesNoCancel), (std::vector<int>{IDYES, IDNO, IDCANCEL}));
}

std::string Printf(const char* f, double v)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

std::string Printf(const char* f, long long v)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

TEST(FormatText, FloatsAgreeWithPrintfInTheCLocale)
{
    const char* formats[] = {"%.0f",    "%.1f",  "%.2f",   "%.3f", "%0.1f", "%8.2f",
                             "%-8.2f|", "%+.1f", "%08.3f", "%e",   "%.3g",  "%f"};
    const double values[] = {0.0, 2.5, 3.5, -0.04, 99.995, 100.5, 14.7, 1e7, -1234.5678, 0.125};
    for (const char* f : formats)
        for (double v : values)
        {
            SCOPED_TRACE(std::string(f) + " " + std::to_string(v));
            EXPECT_EQ(Format(f, v), Printf(f, v));
        }
}

TEST(FormatText, IntegersTextsAndOddCases)
{
    const char* formats[] = {"%d", "%2d", "%-4d|", "%05d", "%+d", "%x", "%X", "%#x", "%o", "%lld"};
    const long long values[] = {0, 1, -1, 42, 65535, -300, 2147483647};
    for (const char* f : formats)
        for (long long v : values)
        {
            if ((f[1] == 'x' || f[1] == 'X' || f[1] == 'o' || f[2] == 'x') && v < 0)
                continue;
            SCOPED_TRACE(std::string(f) + " " + std::to_string(v));
            EXPECT_EQ(Format(f, v), Printf(f, v));
        }
    struct Case
    {
        std::string got, want;
    };
    const Case cases[] = {
        {Format("Gerät %2d: Kann nicht öffnen COM%d\r\n", 1, 7),
         "Gerät  1: Kann nicht öffnen COM7\r\n"},
        {Format("Plot %u :%s(Gerät %d, COM%d)", 3u, " AFR ", 2, 4), "Plot 3 : AFR (Gerät 2, COM4)"},
        {Format("%u", -1), "4294967295"},
        {Format("100%% %s", "fertig"), "100% fertig"},
        {Format("%d and %s", 5), "5 and "}, // a missing argument prints nothing
        {Format("%d", "text"), "0"},        // a text for a number prints 0
        {Format("%s", 12), "12"},           // a number for a text prints the number
        {Format("%.2s|%4s|%-4s|", "Lambda", "ä", "ö"), "La|   ä|ö   |"}, // widths in characters
        {Format("%*d|%.*f", 4, 7, 1, 2.25), "   7|2.2"},
        {Format("ends with %"), "ends with %"},
        {Format("%q"), "%q"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(FormatText, ADecimalCommaLocaleChangesNothing)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE"))
        GTEST_SKIP() << "no German locale installed";
    const std::string a = Format("%.2f", 14.7);
    const std::string b = FormatFixed(0.5, 1);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(a, "14.70");
    EXPECT_EQ(b, "0.5");
}

} // namespace
