/*
 * Splits millisecond counts into clock units and does arithmetic on calendar records. A record is
 * first checked, then turned into a day number and seconds since 1970, summed there and turned
 * back into fields, so month ends and leap years need no carry rules. The two civil-date helpers
 * are inverses and must keep the same epoch and the same March-based year.
 */
#include "common/TimeHelpers.h"

#include <cstdio>

namespace
{
// Days since 1 January 1970 of a proleptic Gregorian date (month 1-12).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // January and February count to the previous year, so that a leap day falls at the end of the
    // counted year.
    y -= m <= 2;
    // Division truncates toward zero; the offset makes it round down, which keeps yoe in 0-399 for
    // negative years too.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year with 1 March as 0. For 1 April the month term is 1: (153 + 2) / 5 + 1 - 1 =
    // 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days; 719468 is the distance from 1 March of year 0 to 1 January 1970.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out of the day count before dividing by 365; otherwise the last days of
    // a cycle would give a year too many.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // Month terms 0-9 are March to December, 10 and 11 January and February, whose year is raised
    // again below.
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

bool IsLeap(unsigned y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned DaysInMonth(unsigned y, unsigned m)
{
    static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Seconds since 1970 of a valid record (milliseconds not included).
std::int64_t ToSeconds(const platform::SystemTime& t)
{
    return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}
} // namespace

// 90061000 ms are 90061 s or 1501 min, giving 1 day, 1 hour, 1 minute and 1 second. The largest ms
// gives 49 days.
void SplitMillisecondsDHMS(int& days, int& hours, int& minutes, int& seconds, std::uint32_t ms)
{
    const std::uint32_t s = ms / 1000;
    const std::uint32_t m = s / 60;
    seconds = static_cast<int>(s - m * 60);
    minutes = static_cast<int>(m % 60);
    days = static_cast<int>(m / 60 / 24);
    hours = static_cast<int>((m / 60) % 24);
}

void SplitMillisecondsHMS(int& hours, int& minutes, int& seconds, std::uint32_t ms)
{
    const std::uint32_t s = ms / 1000;
    const std::uint32_t m = s / 60;
    hours = static_cast<int>(m / 60);
    minutes = static_cast<int>(m % 60);
    seconds = static_cast<int>(s - m * 60);
}

bool IsValidSystemTime(const platform::SystemTime& t)
{
    // The month test must stand before DaysInMonth, which uses the month as a table index.
    return t.year >= 100 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= DaysInMonth(t.year, t.month) && t.hour <= 23 && t.minute <= 59 &&
           t.second <= 59;
}

int FormatSystemTime(const platform::SystemTime& time, std::string* text)
{
    if (text == nullptr || !IsValidSystemTime(time))
        return 0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02u.%02u.%04u %02u:%02u:%02u", unsigned{time.day},
                  unsigned{time.month}, unsigned{time.year}, unsigned{time.hour},
                  unsigned{time.minute}, unsigned{time.second});
    *text = buffer;
    return 1;
}

int AddMillisecondsToSystemTime(std::uint32_t ms, platform::SystemTime* time)
{
    if (time == nullptr || !IsValidSystemTime(*time))
        return 0;
    int days = 0, hours = 0, minutes = 0, seconds = 0;
    SplitMillisecondsDHMS(days, hours, minutes, seconds, ms);
    const std::int64_t sum = ToSeconds(*time) + static_cast<std::int64_t>(days) * 86400 +
                             hours * 3600 + minutes * 60 + seconds;
    // Rounds down for times before 1970: a sum of -1 gives day -1 and second 86399, which is
    // 23:59:59 on 31 December 1969.
    const std::int64_t dayNumber = sum >= 0 ? sum / 86400 : (sum - 86399) / 86400;
    const std::int64_t secondOfDay = sum - dayNumber * 86400;
    std::int64_t y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(dayNumber, y, m, d);
    int result = 0;
    // Adding never lowers the year, so only the upper limit needs a test.
    if (y <= 9999)
    {
        time->year = static_cast<std::uint16_t>(y);
        time->month = static_cast<std::uint16_t>(m);
        time->day = static_cast<std::uint16_t>(d);
        time->hour = static_cast<std::uint16_t>(secondOfDay / 3600);
        time->minute = static_cast<std::uint16_t>(secondOfDay / 60 % 60);
        time->second = static_cast<std::uint16_t>(secondOfDay % 60);
        // 1 January 1970 was a Thursday (4, with Sunday 0).
        time->dayOfWeek = static_cast<std::uint16_t>(((dayNumber % 7) + 7 + 4) % 7);
        result = 1;
    }
    time->milliseconds = static_cast<std::uint16_t>(ms % 1000);
    return result;
}

std::int64_t SystemTimeDifferenceMs(const platform::SystemTime& a, const platform::SystemTime& b)
{
    // Field arithmetic works for any record; out-of-range months are taken into 1-12 so that
    // a damaged record still gives a defined (if meaningless) difference.
    const auto total = [](const platform::SystemTime& t)
    {
        const unsigned month = t.month < 1 ? 1u : (t.month > 12 ? 12u : t.month);
        // The day is added outside DaysFromCivil, in signed arithmetic, so day 0 simply counts as
        // the day before the first.
        return (DaysFromCivil(t.year, month, 1) + t.day - 1) * 86400000LL + t.hour * 3600000LL +
               t.minute * 60000LL + t.second * 1000LL + t.milliseconds;
    };
    const std::int64_t x = total(a);
    const std::int64_t y = total(b);
    return x > y ? x - y : y - x;
}
