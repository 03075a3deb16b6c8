/*
 * Converts between numbers and text without consulting the user's locale. Parsing and FormatFloat
 * rest on from_chars and to_chars, which ignore locales, while FormatText switches the calling
 * thread to the C locale around vsnprintf. The lenient readers and ParseDouble share prefix
 * parsers that report how many characters they consumed; ParseInt calls from_chars itself.
 */
#include "common/NumberFormat.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <locale.h>
#include <system_error>

namespace
{
// The six blanks are spelled out because isspace would depend on the current locale.
std::string_view TrimLeft(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' ||
                          s.front() == '\r' || s.front() == '\v' || s.front() == '\f'))
        s.remove_prefix(1);
    return s;
}

std::string_view Trim(std::string_view s)
{
    s = TrimLeft(s);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' ||
                          s.back() == '\r' || s.back() == '\v' || s.back() == '\f'))
        s.remove_suffix(1);
    return s;
}

// Parses a number prefix; `used` receives the characters consumed (0 when there is none).
double ParseDoublePrefix(std::string_view s, std::size_t& used)
{
    used = 0;
    std::string_view body = s;
    bool negative = false;
    if (!body.empty() && (body.front() == '+' || body.front() == '-'))
    {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    // from_chars takes neither a sign nor a leading '+', nor "0x" forms; the sign is ours.
    if (body.empty() || body.front() == '+' || body.front() == '-')
        return 0.0;
    double v = 0.0;
    const auto r = std::from_chars(body.data(), body.data() + body.size(), v);
    // Here used is still 0, which tells ParseDouble that there was no number.
    if (r.ec == std::errc::invalid_argument)
        return 0.0;
    // Measured from s and not body, so the sign counts: "-2.5mm" gives 4.
    used = static_cast<std::size_t>(r.ptr - s.data());
    if (r.ec == std::errc::result_out_of_range)
    {
        // Overflow saturates to infinity, underflow to zero, as strtod does.
        const std::string_view digits =
            body.substr(0, static_cast<std::size_t>(r.ptr - body.data()));
        // The sign of the exponent tells the two cases apart: "1e400" becomes infinity and
        // "1e-400" zero.
        const std::size_t e = digits.find_first_of("eE");
        const bool under =
            e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-';
        v = under ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -v : v;
}

long long ParseIntPrefix(std::string_view s, std::size_t& used)
{
    used = 0;
    std::string_view body = s;
    bool negative = false;
    if (!body.empty() && (body.front() == '+' || body.front() == '-'))
    {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (body.empty() || body.front() < '0' || body.front() > '9')
        return 0;
    unsigned long long v = 0;
    const auto r = std::from_chars(body.data(), body.data() + body.size(), v);
    used = static_cast<std::size_t>(r.ptr - s.data());
    // The magnitude is parsed unsigned, so kMax + 1 is allowed for a negative number alone:
    // "-2147483648" is exact, while "2147483648" saturates to 2147483647.
    constexpr auto kMax = static_cast<unsigned long long>(std::numeric_limits<int>::max());
    if (r.ec == std::errc::result_out_of_range || v > kMax + 1 || (!negative && v > kMax))
        return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    return negative ? -static_cast<long long>(v) : static_cast<long long>(v);
}

// The C locale object, made once; uselocale gives it to the calling thread only.
locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}
} // namespace

int FormatFloat(int decimals, std::string& text, float value)
{
    int precision = 2;
    // A count of 2 is left to the default, which it shares with 7 or -1.
    switch (decimals)
    {
    case 0:
    case 1:
    case 3:
    case 4:
    case 5:
    case 6:
        precision = decimals;
        break;
    default:
        break;
    }
    const double v = static_cast<double>(value);
    if (std::isnan(v))
    {
        text = std::signbit(v) ? "-nan" : "nan";
        return 1;
    }
    if (std::isinf(v))
    {
        text = v < 0 ? "-inf" : "inf";
        return 1;
    }
    // Ample room: the largest float has 39 digits before the point, plus a sign, the point and at
    // most 6 decimals.
    char buffer[400];
    const auto r =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, precision);
    text.assign(buffer, r.ec == std::errc() ? r.ptr : buffer);
    return 1;
}

std::string FormatText(const char* format, ...)
{
    if (format == nullptr)
        return {};
    // If the locale object could not be made, c is null and formatting runs in the thread's
    // current locale.
    const locale_t c = CLocale();
    const locale_t previous = c ? uselocale(c) : static_cast<locale_t>(nullptr);
    std::string out;
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring the length uses up an argument list, so it works on a copy and leaves args for the
    // real output.
    va_copy(copy, args);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n > 0)
    {
        // One extra character holds the terminator vsnprintf writes; the second resize drops it
        // again.
        out.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, args);
        out.resize(static_cast<std::size_t>(n));
    }
#pragma GCC diagnostic pop
    va_end(args);
    if (c)
        uselocale(previous);
    return out;
}

double TextToDouble(std::string_view text)
{
    std::size_t used = 0;
    return ParseDoublePrefix(TrimLeft(text), used);
}

int TextToInt(std::string_view text)
{
    std::size_t used = 0;
    // The prefix parser has already clamped to the int range, so the cast loses nothing.
    return static_cast<int>(ParseIntPrefix(TrimLeft(text), used));
}

bool ParseDouble(std::string_view text, double& value)
{
    const std::string_view t = Trim(text);
    std::size_t used = 0;
    const double v = ParseDoublePrefix(t, used);
    // The test for 0 is needed for blank text, where used and the size are both 0. "2.5 V" fails
    // on the size; value is then left unchanged.
    if (used == 0 || used != t.size())
        return false;
    value = v;
    return true;
}

bool ParseInt(std::string_view text, int& value)
{
    std::string_view t = Trim(text);
    if (!t.empty() && t.front() == '+')
    {
        t.remove_prefix(1);
        // After a '+' only digits may follow (from_chars would take a '-').
        if (t.empty() || t.front() < '0' || t.front() > '9')
            return false;
    }
    int v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // Unlike TextToInt, an out-of-range number is refused here and not saturated.
    if (r.ec != std::errc() || r.ptr != t.data() + t.size())
        return false;
    value = v;
    return true;
}
