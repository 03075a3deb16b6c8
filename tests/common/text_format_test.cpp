/*
 * Checks the program's own text formatter against the C library and against fixed expectations.
 * Printf produces the reference text in the C locale for ordinary number formats. Cases with
 * missing or mismatched arguments and widths counted in characters have their results written out
 * in a table instead. The last test repeats two conversions under a German locale, where the
 * decimal point must stay.
 */
#include "common/GermanLocale.h"
#include "common/TextFormat.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

using namespace text;

namespace
{

// Overloaded by argument type, so the value reaches snprintf as the type the caller passed.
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
    // 2.5 and 3.5 are exact halves and round to even, 2 and 4 with %.0f; -0.04 with %.1f must keep
    // its sign as -0.0.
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
            // Negative values are compared for the signed conversions only. The look at index 2
            // catches %#x, where the flag moves the letter one place on.
            if ((f[1] == 'x' || f[1] == 'X' || f[1] == 'o' || f[2] == 'x') && v < 0)
                continue;
            SCOPED_TRACE(std::string(f) + " " + std::to_string(v));
            EXPECT_EQ(Format(f, v), Printf(f, v));
        }
    struct Case
    {
        std::string got, want;
    };
    // A star takes its width or precision from the arguments before the value: 4, 7 prints 7 in
    // four places, and 1, 2.25 prints 2.2, an exact half rounded to even. An unknown conversion or
    // a lone percent sign is copied as it stands.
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
    GermanLocale german;
    if (!german.Active())
        GTEST_SKIP() << "no German locale can be made here";
    // The C library would print 14,70 at this moment.
    const std::string a = Format("%.2f", 14.7);
    const std::string b = FormatFixed(0.5, 1);
    EXPECT_EQ(a, "14.70");
    EXPECT_EQ(b, "0.5");
}

} // namespace
