/*
 * Splits the current system clock reading into calendar fields, with one shared helper serving
 * both local time and UTC.
 */
#include "platform/SystemTime.h"

#include <chrono>
#include <ctime>

namespace platform
{

namespace
{
SystemTime Now(bool utc)
{
    using namespace std::chrono;
    // Read once, so that the seconds and milliseconds below come from the same instant.
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    if (utc)
        gmtime_r(&t, &tm);
    else
        localtime_r(&t, &tm);
    SystemTime st;
    // The C library counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    st.year = static_cast<std::uint16_t>(tm.tm_year + 1900);
    st.month = static_cast<std::uint16_t>(tm.tm_mon + 1);
    st.dayOfWeek = static_cast<std::uint16_t>(tm.tm_wday);
    st.day = static_cast<std::uint16_t>(tm.tm_mday);
    st.hour = static_cast<std::uint16_t>(tm.tm_hour);
    st.minute = static_cast<std::uint16_t>(tm.tm_min);
    st.second = static_cast<std::uint16_t>(tm.tm_sec);
    st.milliseconds = static_cast<std::uint16_t>(
        duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return st;
}
} // namespace

SystemTime LocalTime()
{
    return Now(false);
}

SystemTime UtcTime()
{
    return Now(true);
}

} // namespace platform
