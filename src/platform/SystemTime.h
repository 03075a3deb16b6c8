#pragma once
// A calendar time record (year, month 1-12, day of week 0-6 with 0 Sunday, day, hour, minute,
// second, millisecond) and the local wall time.
#include <cstdint>

namespace platform
{

struct SystemTime
{
    std::uint16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t dayOfWeek = 0;
    std::uint16_t day = 0;
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t milliseconds = 0;
};

// The current local time, and the current time in UTC.
SystemTime LocalTime();
SystemTime UtcTime();

} // namespace platform
