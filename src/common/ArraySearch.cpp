#include "common/ArraySearch.h"

#include <cstddef>

namespace
{
// Folds ASCII letters and the two-byte UTF-8 forms of the Latin-1 capitals (U+00C0-U+00DE,
// except U+00D7) to lower case, so that German umlauts compare without case.
std::u32string FoldCase(std::string_view s)
{
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp = c;
        if (c == 0xC3 && i + 1 < s.size())
        {
            cp = 0xC0 + (static_cast<unsigned char>(s[i + 1]) & 0x3F);
            ++i;
        }
        else if (c >= 0x80)
        {
            cp = 0x100 + c; // other bytes stand for themselves, apart from Latin-1 letters
        }
        if (cp >= U'A' && cp <= U'Z')
            cp += 32;
        else if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7)
            cp += 32;
        out.push_back(cp);
    }
    return out;
}
} // namespace

int FindWord(const WordArray& array, std::uint16_t value)
{
    for (std::size_t i = 0; i < array.size(); ++i)
        if (array[i] == value)
            return static_cast<int>(i);
    return -1;
}

int FindPointer(const std::vector<const void*>& array, const void* pointer)
{
    for (std::size_t i = 0; i < array.size(); ++i)
        if (array[i] == pointer)
            return static_cast<int>(i);
    return -1;
}

int FindStringNoCase(const std::vector<std::string>& array, std::string_view text)
{
    const std::u32string wanted = FoldCase(text);
    for (std::size_t i = 0; i < array.size(); ++i)
        if (FoldCase(array[i]) == wanted)
            return static_cast<int>(i);
    return -1;
}

int CopyWordArray(const WordArray& source, WordArray& destination)
{
    destination = source;
    return 1;
}
