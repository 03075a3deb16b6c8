/*
 * Checks splitting, formatting, adding and subtracting of times on the calendar record SystemTime.
 * Make builds the records, including impossible dates for the failure cases. Functions that can
 * fail return 1 or 0, and on 0 the caller's variable must be unchanged. Adding and subtracting
 * treat the milliseconds of a record differently: the addition drops those of its start value,
 * while the difference counts them.
 */
#include "common/TimeHelpers.h"

#include <gtest/gtest.h>

#include "GermanLocale.h"

namespace
{
// Nothing is validated here, so month 13 or day 0 can be built on purpose. The weekday is not set.
platform::SystemTime Make(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    platform::SystemTime t;
    t.year = static_cast<std::uint16_t>(y);
    t.month = static_cast<std::uint16_t>(mo);
    t.day = static_cast<std::uint16_t>(d);
    t.hour = static_cast<std::uint16_t>(h);
    t.minute = static_cast<std::uint16_t>(mi);
    t.second = static_cast<std::uint16_t>(s);
    t.milliseconds = static_cast<std::uint16_t>(ms);
    return t;
}
} // namespace

TEST(TimeHelpers, SplitMilliseconds)
{
    struct Case
    {
        std::uint32_t ms;
        int days, hours, minutes, seconds;
        int totalHours;
    };
    // The largest 32-bit value is 4294967 full seconds: 49 days, 17 hours, 2 minutes and 47
    // seconds. Counted without days, that is 49 * 24 + 17 = 1193 hours.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0},
        {999, 0, 0, 0, 0, 0},
        {86400000u + 3600000u + 60000u + 1000u + 1u, 1, 1, 1, 1, 25},
        {59999, 0, 0, 0, 59, 0},
        {3599999, 0, 0, 59, 59, 0},
        {86399999, 0, 23, 59, 59, 23},
        {0xFFFFFFFFu, 49, 17, 2, 47, 1193},
    };
    for (const Case& c : cases)
    {
        int d = -1, h = -1, m = -1, s = -1;
        // The outputs come first and the input last; part seconds are cut off, so 999 ms gives 0
        // seconds.
        SplitMillisecondsDHMS(d, h, m, s, c.ms);
        EXPECT_EQ(d, c.days) << c.ms;
        EXPECT_EQ(h, c.hours) << c.ms;
        EXPECT_EQ(m, c.minutes) << c.ms;
        EXPECT_EQ(s, c.seconds) << c.ms;
        // Without a days output the hours run on past 23: the third case gives 25 instead of 1 day
        // and 1 hour.
        SplitMillisecondsHMS(h, m, s, c.ms);
        EXPECT_EQ(h, c.totalHours) << c.ms;
        EXPECT_EQ(m, c.minutes) << c.ms;
        EXPECT_EQ(s, c.seconds) << c.ms;
    }
}

TEST(TimeHelpers, FormatSystemTimeIsFixedGermanForm)
{
    // Active is not asked here, since the expectations hold with or without the German locale.
    GermanLocale german; // the form must not depend on it
    std::string text = "old";
    EXPECT_EQ(FormatSystemTime(Make(2024, 2, 3, 7, 5, 9, 456), &text), 1);
    // Day, month and time are padded to two digits, and the 456 milliseconds do not appear.
    EXPECT_EQ(text, "03.02.2024 07:05:09");
    EXPECT_EQ(FormatSystemTime(Make(2024, 2, 29, 23, 59, 59), &text), 1);
    EXPECT_EQ(text, "29.02.2024 23:59:59");
    for (const auto& bad :
         {Make(2023, 2, 29, 0, 0, 0), Make(2024, 13, 1, 0, 0, 0), Make(2024, 0, 1, 0, 0, 0),
          Make(2024, 1, 0, 0, 0, 0), Make(2024, 1, 1, 24, 0, 0), Make(2024, 1, 1, 0, 60, 0),
          Make(99, 1, 1, 0, 0, 0), Make(10000, 1, 1, 0, 0, 0)})
    {
        text = "keep";
        EXPECT_EQ(FormatSystemTime(bad, &text), 0);
        EXPECT_EQ(text, "keep");
    }
    EXPECT_EQ(FormatSystemTime(Make(2024, 1, 1, 0, 0, 0), nullptr), 0);
}

TEST(TimeHelpers, AddMillisecondsCarriesOverDaysMonthsAndYears)
{
    struct Case
    {
        platform::SystemTime base;
        std::uint32_t ms;
        int result;
        platform::SystemTime want;
        // Sunday counts as 0, so Monday, 1 January 2024, is 1. The value -1 marks the failing
        // case, whose weekday is not compared.
        int dayOfWeek;
    };
    // The start's own milliseconds are dropped before adding: 23:59:59.900 plus 1500 counts from
    // 59.000 and ends at 00:00:00.500. Even adding 0 turns 999 into 0. A result after the year
    // 9999 is refused.
    const Case cases[] = {
        {Make(2023, 12, 31, 23, 59, 59, 900), 1500, 1, Make(2024, 1, 1, 0, 0, 0, 500), 1},
        {Make(2024, 2, 28, 12, 0, 0), 86400000u, 1, Make(2024, 2, 29, 12, 0, 0), 4},
        {Make(2023, 2, 28, 12, 0, 0), 86400000u, 1, Make(2023, 3, 1, 12, 0, 0), 3},
        {Make(2024, 5, 1, 0, 0, 0, 999), 0, 1, Make(2024, 5, 1, 0, 0, 0, 0), 3},
        {Make(2000, 1, 1, 0, 0, 0), 0xFFFFFFFFu, 1, Make(2000, 2, 19, 17, 2, 47, 295), 6},
        {Make(9999, 12, 31, 23, 59, 0), 120000, 0, Make(9999, 12, 31, 23, 59, 0, 0), -1},
    };
    for (const Case& c : cases)
    {
        platform::SystemTime t = c.base;
        EXPECT_EQ(AddMillisecondsToSystemTime(c.ms, &t), c.result);
        EXPECT_EQ(t.year, c.want.year);
        EXPECT_EQ(t.month, c.want.month);
        EXPECT_EQ(t.day, c.want.day);
        EXPECT_EQ(t.hour, c.want.hour);
        EXPECT_EQ(t.minute, c.want.minute);
        EXPECT_EQ(t.second, c.want.second);
        EXPECT_EQ(t.milliseconds, c.want.milliseconds);
        if (c.dayOfWeek >= 0)
        {
            EXPECT_EQ(t.dayOfWeek, c.dayOfWeek);
        }
    }
    platform::SystemTime invalid = Make(2024, 2, 30, 0, 0, 0, 7);
    EXPECT_EQ(AddMillisecondsToSystemTime(1234, &invalid), 0);
    // An invalid date is refused before its milliseconds are dropped, so the 7 is still there.
    EXPECT_EQ(invalid.milliseconds, 7);
    EXPECT_EQ(AddMillisecondsToSystemTime(1, nullptr), 0);
}

TEST(TimeHelpers, DifferenceIsAbsoluteAndCountsMilliseconds)
{
    const auto a = Make(2024, 3, 1, 0, 0, 0, 5);
    const auto b = Make(2024, 2, 28, 23, 59, 59, 995);
    // 2024 is a leap year, so the whole of 29 February lies between the two, plus 5 ms on either
    // side.
    const std::int64_t want = 86400000LL + 10;
    EXPECT_EQ(SystemTimeDifferenceMs(a, b), want);
    EXPECT_EQ(SystemTimeDifferenceMs(b, a), want);
    EXPECT_EQ(SystemTimeDifferenceMs(a, a), 0);
    // The span from 1601 to the end of 9999 needs a 64-bit result.
    EXPECT_EQ(
        SystemTimeDifferenceMs(Make(1601, 1, 1, 0, 0, 0), Make(9999, 12, 31, 23, 59, 59, 999)),
        265046774399999LL);
    // A damaged record still gives a defined value.
    platform::SystemTime damaged = Make(2024, 0, 40, 30, 70, 70, 5000);
    // For fields out of range just a result that is not negative is required, no particular
    // number.
    EXPECT_GE(SystemTimeDifferenceMs(damaged, a), 0);
}
