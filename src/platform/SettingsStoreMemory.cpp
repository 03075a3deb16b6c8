/*
 * Keeps settings in one ordered map from a section and name pair to a variant holding an integer,
 * a text or a byte block. Reads go through one lookup, then test which kind is stored; integers
 * and texts convert into each other where possible, byte blocks never do. Writes and removals
 * check the read-only flag before they touch the map, while reads ignore it.
 */
#include "platform/SettingsStoreMemory.h"

#include <charconv>

namespace platform
{

// The pointer refers to the value inside the map and holds until that entry is erased; the readers
// copy from it before they return.
const MemorySettingsStore::Value* MemorySettingsStore::Find(std::string_view section,
                                                            std::string_view name) const
{
    auto it = m_values.find(Key{std::string(section), std::string(name)});
    return it == m_values.end() ? nullptr : &it->second;
}

std::optional<std::int32_t> MemorySettingsStore::ReadInt(std::string_view section,
                                                         std::string_view name) const
{
    const Value* v = Find(section, name);
    if (v == nullptr)
        return std::nullopt;
    if (const auto* i = std::get_if<std::int32_t>(v))
        return *i;
    // Text counts as an integer only when the whole of it parses and fits 32 bits: "42" and "-7"
    // read as numbers, while "", "+42", " 42", "42x" and "2147483648" give nothing.
    if (const auto* s = std::get_if<std::string>(v))
    {
        std::int32_t parsed = 0;
        const char* end = s->data() + s->size();
        const auto r = std::from_chars(s->data(), end, parsed);
        if (!s->empty() && r.ec == std::errc() && r.ptr == end)
            return parsed;
    }
    return std::nullopt;
}

std::optional<std::string> MemorySettingsStore::ReadString(std::string_view section,
                                                           std::string_view name) const
{
    const Value* v = Find(section, name);
    if (v == nullptr)
        return std::nullopt;
    if (const auto* s = std::get_if<std::string>(v))
        return *s;
    // An integer reads back as decimal text, so a stored 42 gives "42"; a byte block gives
    // nothing.
    if (const auto* i = std::get_if<std::int32_t>(v))
        return std::to_string(*i);
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>>
MemorySettingsStore::ReadBinary(std::string_view section, std::string_view name) const
{
    const Value* v = Find(section, name);
    if (v == nullptr)
        return std::nullopt;
    if (const auto* b = std::get_if<std::vector<std::uint8_t>>(v))
        return *b;
    return std::nullopt;
}

bool MemorySettingsStore::WriteInt(std::string_view section, std::string_view name,
                                   std::int32_t value)
{
    if (m_readOnly)
        return false;
    // Replaces the kind along with the value: writing 5 over a byte block makes later binary reads
    // of that name return nothing.
    m_values.insert_or_assign(Key{std::string(section), std::string(name)}, Value{value});
    return true;
}

bool MemorySettingsStore::WriteString(std::string_view section, std::string_view name,
                                      std::string_view value)
{
    if (m_readOnly)
        return false;
    m_values.insert_or_assign(Key{std::string(section), std::string(name)},
                              Value{std::string(value)});
    return true;
}

bool MemorySettingsStore::WriteBinary(std::string_view section, std::string_view name,
                                      const std::vector<std::uint8_t>& value)
{
    if (m_readOnly)
        return false;
    m_values.insert_or_assign(Key{std::string(section), std::string(name)}, Value{value});
    return true;
}

bool MemorySettingsStore::RemoveValue(std::string_view section, std::string_view name)
{
    if (m_readOnly)
        return false;
    // A missing entry still counts as success, so false means only that the store is read-only.
    auto it = m_values.find(Key{std::string(section), std::string(name)});
    if (it != m_values.end())
        m_values.erase(it);
    return true;
}

bool MemorySettingsStore::Contains(std::string_view section, std::string_view name) const
{
    return Find(section, name) != nullptr;
}

} // namespace platform
