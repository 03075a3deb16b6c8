#pragma once
// Splitting millisecond counts and calculating with calendar time records.
#include <cstdint>
#include <string>

#include "platform/SystemTime.h"

// days, hours (0-23), minutes, seconds of a millisecond count; the milliseconds are dropped.
void SplitMillisecondsDHMS(int& days, int& hours, int& minutes, int& seconds, std::uint32_t ms);
// As above without days: the hours are not wrapped.
void SplitMillisecondsHMS(int& hours, int& minutes, int& seconds, std::uint32_t ms);

// Whether the record is a calendar time that the helpers below accept: year 100-9999, a real
// month and day, hour 0-23, minute and second 0-59 (milliseconds and day of week are not looked
// at).
bool IsValidSystemTime(const platform::SystemTime& time);

// text = the date and time in a fixed German form that does not depend on the locale:
// "DD.MM.YYYY HH:MM:SS" (for example "03.02.2024 07:05:09"). 0 (text untouched) when text is
// missing or the record is no valid calendar time; else 1.
int FormatSystemTime(const platform::SystemTime& time, std::string* text);

// Adds ms to the record in place (day of week included). 0 when time is missing or is no valid
// calendar time, or when the sum is past the year 9999 (the record then keeps its date and time).
// Whenever the record was valid its millisecond field becomes ms % 1000: its own milliseconds
// are not carried.
int AddMillisecondsToSystemTime(std::uint32_t ms, platform::SystemTime* time);

// The absolute difference of two records in milliseconds (their millisecond fields included).
std::int64_t SystemTimeDifferenceMs(const platform::SystemTime& a, const platform::SystemTime& b);
