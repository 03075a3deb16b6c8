/*
 * Converts between the fixed-width text slots of log records and UTF-16 strings, one unit at a
 * time through the little-endian helpers.
 */
#include "logdata/FileStructBytes.h"

namespace filestruct
{

std::u16string LoadText(const std::uint8_t* p, std::size_t chars)
{
    std::u16string out;
    for (std::size_t i = 0; i < chars; ++i)
    {
        const char16_t c = static_cast<char16_t>(LoadU16(p + 2 * i));
        if (c == 0)
            break;
        out.push_back(c);
    }
    return out;
}

void StoreText(std::uint8_t* p, std::size_t chars, std::size_t slots, std::u16string_view text)
{
    const std::size_t n = text.size() < chars ? text.size() : chars;
    for (std::size_t i = 0; i < n; ++i)
        StoreU16(p + 2 * i, static_cast<std::uint16_t>(text[i]));
    // Clearing the rest also wipes what a longer earlier text left behind.
    for (std::size_t i = n; i < slots; ++i)
        StoreU16(p + 2 * i, 0);
}

} // namespace filestruct
