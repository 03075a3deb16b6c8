/*
 * Formats text in printf style from a list of typed arguments instead of C varargs. FormatText
 * scans the format once, parses each conversion into a Spec, takes arguments in order and converts
 * them to the kind the conversion asks for. The digits are built without a sign, and Pad then
 * joins sign, digits and fill. Because arguments carry their own type, a mismatched or absent one
 * gives a defined value and not undefined behaviour.
 */
#include "common/TextFormat.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace text
{

namespace
{

// One parsed conversion, created anew for each percent sign so that no flag carries over to the
// next.
struct Spec
{
    bool left = false, plus = false, space = false, zero = false, alt = false;
    int width = 0;
    // -1 means no precision was given, which differs from an explicit 0.
    int precision = -1;
    char conv = 0;
};

// A double is cut toward zero, so 2.9 gives 2; infinities, NaN and text give 0.
std::int64_t AsSigned(const FormatArg::Value& v)
{
    if (auto p = std::get_if<std::int64_t>(&v))
        return *p;
    if (auto p = std::get_if<std::uint64_t>(&v))
        return static_cast<std::int64_t>(*p);
    if (auto p = std::get_if<double>(&v))
        return std::isfinite(*p) ? static_cast<std::int64_t>(*p) : 0;
    return 0;
}

// A negative integer wraps modulo 2^64, whereas a negative double gives 0.
std::uint64_t AsUnsigned(const FormatArg::Value& v)
{
    if (auto p = std::get_if<std::uint64_t>(&v))
        return *p;
    if (auto p = std::get_if<std::int64_t>(&v))
        return static_cast<std::uint64_t>(*p);
    if (auto p = std::get_if<double>(&v))
        return std::isfinite(*p) && *p >= 0 ? static_cast<std::uint64_t>(*p) : 0;
    return 0;
}

double AsDouble(const FormatArg::Value& v)
{
    if (auto p = std::get_if<double>(&v))
        return *p;
    if (auto p = std::get_if<std::int64_t>(&v))
        return static_cast<double>(*p);
    if (auto p = std::get_if<std::uint64_t>(&v))
        return static_cast<double>(*p);
    return 0.0;
}

std::size_t Utf8Length(std::string_view s)
{
    std::size_t n = 0;
    // Continuation bytes have the top bits 10 and are skipped, so a two-byte umlaut counts as one
    // character.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

// Cuts s to at most n characters (not inside a UTF-8 sequence).
std::string_view Utf8Prefix(std::string_view s, std::size_t n)
{
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
        {
            // The cut falls where the next character starts, which keeps all bytes of the last one
            // wanted.
            if (chars == n)
                return s.substr(0, i);
            ++chars;
        }
    }
    return s;
}

// The sign comes separately so that zeros can go between it and the digits: "-" and "42" at width
// 6 give "-00042". Left alignment takes precedence over zero fill, and a non-numeric body is
// filled with blanks.
void Pad(std::string& out, std::string_view sign, std::string_view body, const Spec& spec,
         bool numeric)
{
    // Width is counted in characters, not bytes, so columns with umlauts line up.
    const std::size_t len = Utf8Length(sign) + Utf8Length(body);
    const std::size_t fill = spec.width > 0 && static_cast<std::size_t>(spec.width) > len
                                 ? static_cast<std::size_t>(spec.width) - len
                                 : 0;
    if (spec.left)
    {
        out.append(sign).append(body).append(fill, ' ');
    }
    else if (spec.zero && numeric)
    {
        out.append(sign).append(fill, '0').append(body);
    }
    else
    {
        out.append(fill, ' ').append(sign).append(body);
    }
}

// Expects a magnitude: the callers pass the absolute value and add the sign themselves.
std::string FloatBody(double v, const Spec& spec)
{
    const int precision = spec.precision < 0 ? 6 : std::min(spec.precision, 60);
    if (!std::isfinite(v))
    {
        const bool upper = spec.conv == 'F' || spec.conv == 'E' || spec.conv == 'G';
        const char* t = std::isnan(v) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
        return t;
    }
    // The precision limit of 60 makes this large enough: the largest double has 309 digits before
    // the point in fixed form.
    char buf[512];
    std::to_chars_result r{};
    switch (spec.conv)
    {
    case 'e':
    case 'E':
        r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision);
        break;
    case 'g':
    case 'G':
        // For general notation a precision of 0 counts as 1, as in C.
        r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general,
                          precision == 0 ? 1 : precision);
        break;
    default:
        r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, precision);
        break;
    }
    if (r.ec != std::errc())
        return "0";
    std::string s(buf, r.ptr);
    if (spec.conv == 'e' || spec.conv == 'E')
    {
        // printf writes at least two exponent digits.
        const auto e = s.find('e');
        if (e != std::string::npos && s.size() - e == 3)
            s.insert(e + 2, "0");
    }
    if (spec.conv == 'E' || spec.conv == 'G')
        for (char& c : s)
            if (c == 'e')
                c = 'E';
    // The '#' flag demands a point even without decimals, so 3 becomes "3.".
    if (spec.alt && precision == 0 && (spec.conv == 'f' || spec.conv == 'F'))
        s += '.';
    return s;
}

} // namespace

std::string FormatFixed(double v, int decimals)
{
    Spec spec;
    spec.conv = 'f';
    // A negative count falls back to 6 decimals, and one above 60 is limited to 60.
    spec.precision = decimals;
    // The sign is taken from v and not from the rounded digits: -0.001 with two decimals gives
    // "-0.00".
    std::string body = FloatBody(std::fabs(v), spec);
    // A value that rounds to zero keeps its sign, as printf writes it.
    return std::signbit(v) && std::isfinite(v) ? "-" + body : body;
}

std::string FormatText(std::string_view f, const std::vector<FormatArg>& args)
{
    std::string out;
    out.reserve(f.size() + 16);
    std::size_t next = 0;
    // Hands out the arguments in order, and null once they run out; the conversions then use 0 or
    // empty text.
    auto take = [&]() -> const FormatArg::Value*
    { return next < args.size() ? &args[next++].value() : nullptr; };

    for (std::size_t i = 0; i < f.size(); ++i)
    {
        if (f[i] != '%')
        {
            out += f[i];
            continue;
        }
        // Kept so that an unfinished or unknown conversion can be copied out unchanged.
        const std::size_t start = i;
        if (++i >= f.size())
        {
            out += '%';
            break;
        }
        if (f[i] == '%')
        {
            out += '%';
            continue;
        }
        Spec spec;
        // Flags may come in any order and may repeat; the first other character ends them.
        for (; i < f.size(); ++i)
        {
            const char c = f[i];
            if (c == '-')
                spec.left = true;
            else if (c == '+')
                spec.plus = true;
            else if (c == ' ')
                spec.space = true;
            else if (c == '0')
                spec.zero = true;
            else if (c == '#')
                spec.alt = true;
            else
                break;
        }
        if (i < f.size() && f[i] == '*')
        {
            // A starred width takes its argument before the value does: "%*d" with 5 and 42 gives
            // three blanks and "42". A negative width means left alignment.
            const auto* a = take();
            const std::int64_t w = a ? AsSigned(*a) : 0;
            if (w < 0)
                spec.left = true;
            spec.width = static_cast<int>(std::min<std::int64_t>(std::llabs(w), 1000));
            ++i;
        }
        else
        {
            // Limiting after each digit also keeps the product from overflowing, however many
            // digits the format has.
            for (; i < f.size() && f[i] >= '0' && f[i] <= '9'; ++i)
                spec.width = std::min(spec.width * 10 + (f[i] - '0'), 1000);
        }
        if (i < f.size() && f[i] == '.')
        {
            ++i;
            // A point with no digits after it means precision 0, not the default.
            spec.precision = 0;
            if (i < f.size() && f[i] == '*')
            {
                const auto* a = take();
                const std::int64_t p = a ? AsSigned(*a) : 0;
                // A negative starred precision counts as not given.
                spec.precision = p < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(p, 1000));
                ++i;
            }
            else
            {
                for (; i < f.size() && f[i] >= '0' && f[i] <= '9'; ++i)
                    spec.precision = std::min(spec.precision * 10 + (f[i] - '0'), 1000);
            }
        }
        // Length modifiers: the argument knows its own size.
        while (i < f.size() && (f[i] == 'h' || f[i] == 'l' || f[i] == 'L' || f[i] == 'z' ||
                                f[i] == 'j' || f[i] == 't' || f[i] == 'w'))
            ++i;
        // Accepts the I64 size prefix, so "%I64d" is handled like "%d".
        if (i + 2 < f.size() && f[i] == 'I' && f[i + 1] == '6' && f[i + 2] == '4')
            i += 3;
        // The format ended before a conversion letter, so the text from the percent sign on is
        // output as it stands.
        if (i >= f.size())
        {
            out.append(f.substr(start));
            break;
        }
        spec.conv = f[i];
        switch (spec.conv)
        {
        case 'd':
        case 'i':
        {
            const auto* a = take();
            const std::int64_t v = a ? AsSigned(*a) : 0;
            // Negating in unsigned arithmetic also gives the right magnitude for the smallest
            // 64-bit value, which has no positive signed counterpart.
            std::string body = std::to_string(v < 0 ? -static_cast<std::uint64_t>(v)
                                                    : static_cast<std::uint64_t>(v));
            // Precision is the minimum number of digits and switches zero fill off: "%05.3d" with
            // 7 gives two blanks and "007". Zero with precision 0 prints no digits.
            if (spec.precision >= 0)
            {
                if (spec.precision == 0 && v == 0)
                    body.clear();
                else if (body.size() < static_cast<std::size_t>(spec.precision))
                    body.insert(0, spec.precision - body.size(), '0');
                spec.zero = false;
            }
            const char* sign = v < 0 ? "-" : spec.plus ? "+" : spec.space ? " " : "";
            Pad(out, sign, body, spec, true);
            break;
        }
        case 'u':
        case 'x':
        case 'X':
        case 'o':
        {
            const auto* a = take();
            // With "%x", -1 prints as ffffffff, while a value below INT32_MIN keeps all 64 bits.
            std::uint64_t v = a ? AsUnsigned(*a) : 0;
            // A negative value of a narrow signed argument prints as its 32-bit pattern.
            if (a && std::holds_alternative<std::int64_t>(*a) && std::get<std::int64_t>(*a) < 0 &&
                std::get<std::int64_t>(*a) >= INT32_MIN)
                v &= 0xFFFFFFFFull;
            const int base = spec.conv == 'u' ? 10 : spec.conv == 'o' ? 8 : 16;
            // The longest case is a 64-bit value in octal, 22 digits.
            char buf[32];
            auto r = std::to_chars(buf, buf + sizeof buf, v, base);
            std::string body(buf, r.ptr);
            if (spec.conv == 'X')
                for (char& c : body)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (spec.precision >= 0)
            {
                if (spec.precision == 0 && v == 0)
                    body.clear();
                else if (body.size() < static_cast<std::size_t>(spec.precision))
                    body.insert(0, spec.precision - body.size(), '0');
                spec.zero = false;
            }
            // Passed to Pad in place of a sign, so zeros follow it: "%#06x" with 255 gives
            // "0x00ff". The value 0 gets no prefix.
            std::string prefix;
            if (spec.alt && v != 0)
                prefix = spec.conv == 'o' ? "0" : spec.conv == 'x' ? "0x" : "0X";
            Pad(out, prefix, body, spec, true);
            break;
        }
        case 'c':
        {
            const auto* a = take();
            std::string body;
            if (a)
            {
                // Text yields its first whole character. A number keeps its low 7 bits, so the
                // output stays a single ASCII byte: 321 gives "A".
                if (auto s = std::get_if<std::string>(a))
                    body = std::string(Utf8Prefix(*s, 1));
                else
                    body = std::string(1, static_cast<char>(AsUnsigned(*a) & 0x7F));
            }
            Pad(out, "", body, spec, false);
            break;
        }
        case 's':
        case 'S':
        {
            const auto* a = take();
            std::string body;
            if (a)
            {
                // Numbers are accepted as well; a double prints with six decimals, 1.5 as
                // "1.500000".
                if (auto s = std::get_if<std::string>(a))
                    body = *s;
                else if (std::holds_alternative<double>(*a))
                    body = FormatFixed(std::get<double>(*a), 6);
                else if (std::holds_alternative<std::int64_t>(*a))
                    body = std::to_string(std::get<std::int64_t>(*a));
                else
                    body = std::to_string(std::get<std::uint64_t>(*a));
            }
            // Precision limits the characters, also those of a converted number: "%.3s" with 12345
            // gives "123".
            if (spec.precision >= 0)
                body = std::string(Utf8Prefix(body, static_cast<std::size_t>(spec.precision)));
            Pad(out, "", body, spec, false);
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        {
            const auto* a = take();
            const double v = a ? AsDouble(*a) : 0.0;
            // The sign is split off here and handed to Pad, so "%08.2f" with -2.5 gives
            // "-0002.50".
            const std::string body = FloatBody(std::fabs(v), spec);
            const char* sign = std::signbit(v) && !std::isnan(v) ? "-"
                               : spec.plus                       ? "+"
                               : spec.space                      ? " "
                                                                 : "";
            // Infinities and NaN count as non-numeric, so they are padded with blanks even under
            // the '0' flag.
            Pad(out, sign, body, spec, std::isfinite(v));
            break;
        }
        // The unknown letter takes no argument, so the next conversion still gets the one due to
        // it.
        default:
            // Not a conversion: keep the text as it stands.
            out.append(f.substr(start, i - start + 1));
            break;
        }
    }
    return out;
}

} // namespace text
