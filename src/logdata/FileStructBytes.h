#pragma once
// Little-endian loads and stores at byte offsets, and the fixed-width UTF-16LE text slots of the
// log records. Records never rely on the compiler's struct layout.
#include "common/Utf.h"
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace filestruct
{

inline std::uint16_t LoadU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t LoadU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline float LoadF32(const std::uint8_t* p)
{
    const std::uint32_t u = LoadU32(p);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}
inline void StoreU16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void StoreU32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline void StoreF32(std::uint8_t* p, float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    StoreU32(p, u);
}

// Text of a slot of `chars` UTF-16 units: up to the first 0 or the end of the slot.
std::u16string LoadText(const std::uint8_t* p, std::size_t chars);
// Stores at most `chars` units of `text`, a 0 behind them when there is room in `slots`, and
// zeroes the rest of the slots. `slots` counts the units including the terminator slot.
void StoreText(std::uint8_t* p, std::size_t chars, std::size_t slots, std::u16string_view text);

// UTF-8 <-> UTF-16 for the convenience accessors; invalid sequences become U+FFFD.
using ::Utf16ToUtf8;
using ::Utf8ToUtf16;

} // namespace filestruct
