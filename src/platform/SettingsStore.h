#pragma once
// The program's persistent settings: named values in named sections. Values are integers,
// strings (UTF-8) or byte blocks. The application keeps them in an INI file through QSettings
// (section = group, name = key); tests use the in-memory store.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform
{

class SettingsStore
{
public:
    virtual ~SettingsStore() = default;

    // The value, or nothing when the section has no such value or it does not read as the
    // asked kind (an integer value that was stored as text of a decimal number reads as one).
    virtual std::optional<std::int32_t> ReadInt(std::string_view section,
                                                std::string_view name) const = 0;
    virtual std::optional<std::string> ReadString(std::string_view section,
                                                  std::string_view name) const = 0;
    virtual std::optional<std::vector<std::uint8_t>> ReadBinary(std::string_view section,
                                                                std::string_view name) const = 0;

    // Store a value, replacing any value of that name; false when the store refused it.
    virtual bool WriteInt(std::string_view section, std::string_view name, std::int32_t value) = 0;
    virtual bool WriteString(std::string_view section, std::string_view name,
                             std::string_view value) = 0;
    virtual bool WriteBinary(std::string_view section, std::string_view name,
                             const std::vector<std::uint8_t>& value) = 0;

    // Removes one value (true also when there was none; false when the store refused).
    virtual bool RemoveValue(std::string_view section, std::string_view name) = 0;

    // The value or the default.
    std::int32_t GetInt(std::string_view section, std::string_view name,
                        std::int32_t defaultValue) const
    {
        return ReadInt(section, name).value_or(defaultValue);
    }
    std::string GetString(std::string_view section, std::string_view name,
                          std::string_view defaultValue) const
    {
        auto v = ReadString(section, name);
        return v ? std::move(*v) : std::string(defaultValue);
    }
};

} // namespace platform
