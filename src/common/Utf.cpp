/*
 * Converts between UTF-8, UTF-16 and Latin-1 and measures or cuts UTF-8 by characters. Whatever
 * reads UTF-8 here steps through it with one decoder, so conversion, counting and cutting agree on
 * where a character ends and on how malformed bytes count. Whatever writes UTF-8 goes through one
 * encoder. Malformed input is replaced rather than reported; only the validity check tells the
 * caller about it.
 */
#include "common/Utf.h"

namespace
{
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at text[i]; advances i past it. Malformed input gives U+FFFD and
// consumes one byte.
char32_t DecodeOne(std::string_view text, std::size_t& i)
{
    // char may be signed; without the cast, bytes from 0x80 up could turn negative and fail the
    // mask tests.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80)
    {
        ++i;
        return c;
    }
    std::size_t len = 0;
    char32_t cp = 0;
    // The smallest code point that needs this length; a lower result is an overlong form and is
    // rejected below.
    char32_t min = 0;
    if ((c & 0xE0) == 0xC0)
    {
        len = 2;
        cp = c & 0x1F;
        min = 0x80;
    }
    else if ((c & 0xF0) == 0xE0)
    {
        len = 3;
        cp = c & 0x0F;
        min = 0x800;
    }
    else if ((c & 0xF8) == 0xF0)
    {
        len = 4;
        cp = c & 0x07;
        min = 0x10000;
    }
    else
    {
        ++i;
        return kReplacement;
    }
    // A sequence cut off by the end of the text gives one U+FFFD per byte: E2 82 alone gives two.
    if (i + len > text.size())
    {
        ++i;
        return kReplacement;
    }
    for (std::size_t k = 1; k < len; ++k)
    {
        const unsigned char cc = byte(i + k);
        if ((cc & 0xC0) != 0x80)
        {
            // Only the lead byte is consumed, so a character after it survives: C3 41 gives U+FFFD
            // and then "A".
            ++i;
            return kReplacement;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 over 0x82 to 0x20AC.
        cp = (cp << 6) | (cc & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    {
        ++i;
        return kReplacement;
    }
    i += len;
    return cp;
}

// Does not check cp: callers must pass no surrogate and nothing above 0x10FFFF.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80)
    {
        out.push_back(static_cast<char>(cp));
    }
    else if (cp < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else if (cp < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}
} // namespace

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // Enough for any input, as no sequence yields more UTF-16 units than it has bytes.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
    {
        const char32_t cp = DecodeOne(text, i);
        if (cp >= 0x10000)
        {
            // U+1F600 less 0x10000 is 0xF600: the upper ten bits give D83D, the lower ten DE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
        else
        {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        char32_t cp = text[i];
        // A high surrogate pairs only with a low one directly after it; the length test keeps
        // text[i + 1] inside the view.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
        {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        else if (cp >= 0xD800 && cp <= 0xDFFF)
        {
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

bool IsValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();)
    {
        const std::size_t at = i;
        if (DecodeOne(text, i) == kReplacement)
        {
            // A literal U+FFFD (EF BF BD) is valid; a replaced byte is not.
            if (!(i - at == 3 && text.substr(at, 3) == "\xEF\xBF\xBD"))
                return false;
        }
    }
    return true;
}

std::string Latin1ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    // The cast keeps the byte in 0-255; E9 becomes C3 A9.
    for (const char c : bytes)
        AppendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

std::size_t Utf16Length(std::string_view text)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size();)
        n += DecodeOne(text, i) >= 0x10000 ? 2 : 1;
    return n;
}

std::size_t CodePointCount(std::string_view text)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++n)
        DecodeOne(text, i);
    return n;
}

std::string_view CodePointPrefix(std::string_view text, std::size_t count)
{
    // The result is a view into text's storage and must not outlive it. A count beyond the end
    // gives the whole text.
    std::size_t i = 0;
    for (std::size_t n = 0; n < count && i < text.size(); ++n)
        DecodeOne(text, i);
    return text.substr(0, i);
}
