/*
 * Converts hexadecimal text into bytes, most significant first, and supplies the default CAN
 * identifier and rate for a device type. The parser gathers a magnitude, limits it to the range of
 * a long, applies the sign and then splits the bit pattern.
 */
#include "device/CanConfig.h"

#include <climits>

int ParseHexBytes(std::string_view text, int n, std::uint8_t* bytes)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                               text[i] == '\r' || text[i] == '\v' || text[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    {
        negative = text[i] == '-';
        ++i;
    }
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        i += 2;
    const std::size_t firstDigit = i;
    unsigned long long magnitude = 0;
    bool overflow = false;
    for (; i < text.size(); ++i)
    {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        // Tested before multiplying, so the magnitude cannot wrap. After an overflow the digits
        // are still consumed, so that trailing text is still detected below.
        if (magnitude > (static_cast<unsigned long long>(LONG_MAX) >> 4))
            overflow = true;
        else
            magnitude = magnitude * 16 + static_cast<unsigned>(digit);
    }
    // "12G" stops at G and fails, leaving the output untouched.
    if (i == firstDigit || i != text.size() || !bytes || n < 0)
        return 0;
    // Beyond the range of a long the conversion gives its limit, as the run-time library does.
    long long value;
    if (overflow || magnitude > static_cast<unsigned long long>(LONG_MAX))
        value = negative ? LONG_MIN : LONG_MAX;
    else
        value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    // Negative values become two's complement: "-1" with n = 2 gives FF FF, while "7FF" gives 07
    // FF.
    const auto pattern = static_cast<unsigned long long>(value);
    for (int b = 0; b < n; ++b)
    {
        const int shift = 8 * (n - 1 - b);
        // Shifting a 64-bit value by 64 or more is undefined, so bytes beyond the eighth repeat
        // the sign.
        bytes[b] = shift < 64 ? static_cast<std::uint8_t>((pattern >> shift) & 0xFF)
                              : static_cast<std::uint8_t>(value < 0 ? 0xFF : 0);
    }
    return 1;
}

CanDefaults GetCanDefaults(std::int32_t deviceType)
{
    switch (deviceType)
    {
    case 14:
        return {0x004B, 125};
    case 15:
        return {0x004C, 100};
    default:
        return {0x005A, 10};
    }
}
