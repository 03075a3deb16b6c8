#pragma once
// printf-style formatting of the string table's texts (UTF-8), locale-independent and safe: each
// argument carries its type, so a conversion that does not match its argument converts the value
// (or prints nothing for a missing one) instead of reading the wrong thing.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace text
{

class FormatArg
{
public:
    using Value = std::variant<std::int64_t, std::uint64_t, double, std::string>;

    template <class T>
    requires std::is_integral_v<T> FormatArg(T v) // NOLINT: implicit by design
    {
        if constexpr (std::is_signed_v<T>)
            value_ = static_cast<std::int64_t>(v);
        else
            value_ = static_cast<std::uint64_t>(v);
    }
    FormatArg(double v) : value_(v) {}
    FormatArg(float v) : value_(static_cast<double>(v)) {}
    FormatArg(std::string v) : value_(std::move(v)) {}
    FormatArg(std::string_view v) : value_(std::string(v)) {}
    FormatArg(const char* v) : value_(std::string(v ? v : "")) {}

    const Value& value() const { return value_; }

private:
    Value value_;
};

// Formats with the conversions d i u x X o c s f F e E g G and %%, with flags - + space 0 #,
// width and precision (also *), and the length modifiers h hh l ll I64 (ignored: the argument
// knows its size). Numbers always use a decimal point. Text widths count characters.
std::string FormatText(std::string_view format, const std::vector<FormatArg>& args);

template <class... A>
std::string Format(std::string_view format, const A&... args)
{
    return FormatText(format, std::vector<FormatArg>{FormatArg(args)...});
}

// v with decimals digits after the point (C locale), rounded as printf does.
std::string FormatFixed(double v, int decimals);

} // namespace text
