#pragma once
// Conversions between the UTF-8 text of the program and the UTF-16 text of file records.
#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 to UTF-16; a malformed byte becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// Whether the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view text);
// Each byte taken as a Latin-1 character, as UTF-8.
std::string Latin1ToUtf8(std::string_view bytes);
// The number of UTF-16 units and of code points that the UTF-8 text holds.
std::size_t Utf16Length(std::string_view text);
std::size_t CodePointCount(std::string_view text);
// The first `count` code points of the UTF-8 text.
std::string_view CodePointPrefix(std::string_view text, std::size_t count);
