#pragma once
// The CAN-bus settings a CAN device keeps in its 256-byte configuration block, their defaults
// by device type, and the parsing of a hexadecimal identifier.
#include <cstdint>
#include <string_view>

inline constexpr int kCanIdFormatOffset = 23; // 0 standard, 1 extended
inline constexpr int kCanIdHighOffset = 24;
inline constexpr int kCanIdLowOffset = 25;
inline constexpr int kCanSpeedOffset = 26; // 0 1 MBps, 1 500, 2 250, 3 125 KBps
inline constexpr int kCanRateOffset = 27;  // update rate in ms, 1 to 250

inline constexpr int kCanRateMinimum = 1;
inline constexpr int kCanRateMaximum = 250;

// The text as one hexadecimal number (leading blanks, a sign and a 0x prefix allowed, as the
// run-time library reads it), its n low-order bytes most significant first. 0 when a character
// is left unconverted or no digit is given.
int ParseHexBytes(std::string_view text, int n, std::uint8_t* bytes);

// The highest identifier high byte the format allows (07FF standard, 7FFF extended).
inline constexpr std::uint8_t CanIdHighLimit(bool extended)
{
    return extended ? 0x7F : 0x07;
}

struct CanDefaults
{
    std::uint16_t identifier;
    int rate;
};

// The defaults of a device type: 14 004B / 125 ms, 15 004C / 100 ms, others 005A / 10 ms.
CanDefaults GetCanDefaults(std::int32_t deviceType);

// Whether the device type fixes its update rate (the dialog shows it read-only).
inline constexpr bool CanRateIsFixed(std::int32_t deviceType)
{
    return deviceType == 14;
}
