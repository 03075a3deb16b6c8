#pragma once
// A settings store held in memory, for tests and tools. It can be made read-only to show how
// callers treat a refused write.
#include <map>
#include <string>
#include <variant>

#include "platform/SettingsStore.h"

namespace platform
{

class MemorySettingsStore final : public SettingsStore
{
public:
    std::optional<std::int32_t> ReadInt(std::string_view section,
                                        std::string_view name) const override;
    std::optional<std::string> ReadString(std::string_view section,
                                          std::string_view name) const override;
    std::optional<std::vector<std::uint8_t>> ReadBinary(std::string_view section,
                                                        std::string_view name) const override;
    bool WriteInt(std::string_view section, std::string_view name, std::int32_t value) override;
    bool WriteString(std::string_view section, std::string_view name,
                     std::string_view value) override;
    bool WriteBinary(std::string_view section, std::string_view name,
                     const std::vector<std::uint8_t>& value) override;
    bool RemoveValue(std::string_view section, std::string_view name) override;

    // While set, every write and removal fails and changes nothing.
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // Whether the section holds a value of that name (of any kind).
    bool Contains(std::string_view section, std::string_view name) const;
    // The number of values in all sections.
    std::size_t ValueCount() const { return m_values.size(); }

private:
    using Value = std::variant<std::int32_t, std::string, std::vector<std::uint8_t>>;
    using Key = std::pair<std::string, std::string>;
    const Value* Find(std::string_view section, std::string_view name) const;

    std::map<Key, Value, std::less<>> m_values;
    bool m_readOnly = false;
};

} // namespace platform
