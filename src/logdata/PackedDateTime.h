#pragma once
// The 10-byte date and time stamp stored in the data header: year (16-bit), month, day of week,
// day, hour, minute, second (8-bit each), milliseconds (16-bit), little-endian. All zero means
// that no time is stored.
#include <cstdint>

struct PackedDateTime
{
    std::uint16_t year = 0;
    std::uint8_t month = 0;
    std::uint8_t dayOfWeek = 0;
    std::uint8_t day = 0;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    std::uint16_t milliseconds = 0;

    static constexpr unsigned kSize = 10;

    // Reads and writes the 10 stored bytes at `p`.
    static PackedDateTime FromBytes(const std::uint8_t* p)
    {
        PackedDateTime t;
        t.year = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
        t.month = p[2];
        t.dayOfWeek = p[3];
        t.day = p[4];
        t.hour = p[5];
        t.minute = p[6];
        t.second = p[7];
        t.milliseconds = static_cast<std::uint16_t>(p[8] | (p[9] << 8));
        return t;
    }
    void ToBytes(std::uint8_t* p) const
    {
        p[0] = static_cast<std::uint8_t>(year);
        p[1] = static_cast<std::uint8_t>(year >> 8);
        p[2] = month;
        p[3] = dayOfWeek;
        p[4] = day;
        p[5] = hour;
        p[6] = minute;
        p[7] = second;
        p[8] = static_cast<std::uint8_t>(milliseconds);
        p[9] = static_cast<std::uint8_t>(milliseconds >> 8);
    }
    bool operator==(const PackedDateTime&) const = default;
};
