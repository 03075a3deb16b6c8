/*
 * Checks the conversions between numbers and text twice, first in the C locale and then under a
 * German one, with the same expectations both times. The three Check functions hold those
 * expectations, and the two tests at the end differ in the locale they set up around them. A
 * helper that followed the process locale would pass the first run and fail the second.
 */
#include "common/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "GermanLocale.h"

namespace
{
struct FloatCase
{
    int decimals;
    float value;
    const char* text;
};

// Decimals from 0 to 6 are used as given; -1, 7 and 9 fall back to two, so 3.14159 at 9 gives
// 3.14.
const FloatCase kFloatCases[] = {
    {0, 2.5f, "2"}, // exact halves round to even, as printf does
    {0, 3.5f, "4"},
    {0, -0.4f, "-0"},
    {1, 14.7f, "14.7"},
    {1, -30.0f, "-30.0"},
    {2, 0.6122449f, "0.61"},
    {3, 1.4285715f, "1.429"},
    {4, 0.1f, "0.1000"},
    {5, 1234.5f, "1234.50000"},
    {6, 0.1f, "0.100000"}, // the float's own value, widened: 0.100000001490116...
    {9, 3.14159f, "3.14"},
    {-1, 3.14159f, "3.14"},
    {7, 2.0f, "2.00"},
    {2, 16777216.0f, "16777216.00"},
    {2, 1e20f, "100000002004087734272.00"},
};

void CheckFloatCases()
{
    for (const FloatCase& c : kFloatCases)
    {
        std::string text = "old";
        EXPECT_EQ(FormatFloat(c.decimals, text, c.value), 1);
        EXPECT_EQ(text, c.text) << c.decimals << " " << c.value;
    }
    std::string text;
    FormatFloat(2, text, std::numeric_limits<float>::infinity());
    EXPECT_EQ(text, "inf");
    FormatFloat(2, text, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(text, "nan");
}

void CheckParsing()
{
    // The lenient readers skip leading blanks, take the longest number at the start and ignore the
    // rest; without a number they give 0.
    EXPECT_DOUBLE_EQ(TextToDouble("  4.5 Zylinder"), 4.5);
    EXPECT_DOUBLE_EQ(TextToDouble("-1.25e2"), -125.0);
    EXPECT_DOUBLE_EQ(TextToDouble("+7"), 7.0);
    EXPECT_DOUBLE_EQ(TextToDouble("4,5"), 4.0); // a comma is no decimal point here
    EXPECT_DOUBLE_EQ(TextToDouble("abc"), 0.0);
    EXPECT_DOUBLE_EQ(TextToDouble(""), 0.0);
    EXPECT_DOUBLE_EQ(TextToDouble("--3"), 0.0);
    EXPECT_TRUE(std::isinf(TextToDouble("1e999")));
    EXPECT_DOUBLE_EQ(TextToDouble("1e-999"), 0.0);
    EXPECT_EQ(TextToInt(" 42abc"), 42);
    EXPECT_EQ(TextToInt("-17"), -17);
    EXPECT_EQ(TextToInt("x"), 0);
    // Values beyond the int range stop at its ends instead of wrapping around.
    EXPECT_EQ(TextToInt("99999999999"), std::numeric_limits<int>::max());
    EXPECT_EQ(TextToInt("-99999999999"), std::numeric_limits<int>::min());

    double d = -1;
    // The strict readers accept blanks around the number, but anything else left over makes them
    // fail.
    EXPECT_TRUE(ParseDouble(" 0.5 ", d));
    EXPECT_DOUBLE_EQ(d, 0.5);
    EXPECT_FALSE(ParseDouble("0,5", d));
    EXPECT_FALSE(ParseDouble("", d));
    EXPECT_FALSE(ParseDouble("1.5x", d));
    int i = -1;
    EXPECT_TRUE(ParseInt("+12", i));
    EXPECT_EQ(i, 12);
    EXPECT_TRUE(ParseInt("-2147483648", i));
    EXPECT_EQ(i, std::numeric_limits<int>::min());
    // One above the largest int: refused here, where TextToInt would stop at the maximum.
    EXPECT_FALSE(ParseInt("2147483648", i));
    EXPECT_FALSE(ParseInt("12.0", i));
    EXPECT_FALSE(ParseInt("+-1", i));
}

void CheckFormatText()
{
    EXPECT_EQ(FormatText("Text Anzeigegeschwindigkeit: %.2f Sekunden", 0.5),
              "Text Anzeigegeschwindigkeit: 0.50 Sekunden");
    EXPECT_EQ(FormatText("%d messdaten, %s, %.1f", 12, "ok", 35.71), "12 messdaten, ok, 35.7");
    EXPECT_EQ(FormatText("%s", ""), "");
    // The result of 5001 characters shows that long output is not cut at a small buffer size.
    const std::string longText(5000, 'x');
    EXPECT_EQ(FormatText("%s!", longText.c_str()), longText + "!");
}
} // namespace

TEST(NumberFormat, FormatsAndParsesInTheCLocale)
{
    CheckFloatCases();
    CheckParsing();
    CheckFormatText();
}

TEST(NumberFormat, UnaffectedByAGermanLocale)
{
    // The object must live to the end of the test: its destructor restores the old locale, also
    // when the skip below returns early.
    GermanLocale german;
    if (!german.Active())
        GTEST_SKIP() << "no German locale available";
    // The locale really uses a decimal comma for the C library ...
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
    // Without this the checks below could pass under a locale with a decimal point and prove
    // nothing.
    ASSERT_STREQ(buffer, "1,5");
    // ... and the helpers still use a point.
    CheckFloatCases();
    CheckParsing();
    CheckFormatText();
    // The thread's locale is the German one again after FormatText.
    std::snprintf(buffer, sizeof buffer, "%.1f", 2.5);
    EXPECT_STREQ(buffer, "2,5");
}
