// Feeds arbitrary values, as a hand-edited settings file can hold them, to every preference the
// program reads through its settings interface: the input is a list of entries (a byte picking
// one of the values the program asks for, a byte for its kind, a length byte and the value's
// bytes), put into an in-memory store. Loading must give preferences within their limits, and
// what is saved from them must load back to the same preferences.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <optional>
#include <tuple>
#include <vector>

#include "app/AppSettings.h"
#include "common/ProfileSection.h"
#include "device/LinearWBTable.h"
#include "platform/SettingsStoreMemory.h"

namespace
{
using Key = std::pair<std::string, std::string>;

// A store that notes every value asked for, to learn what the program reads.
class RecordingStore final : public platform::SettingsStore
{
public:
    std::vector<Key> asked;
    platform::MemorySettingsStore inner;

    std::optional<std::int32_t> ReadInt(std::string_view s, std::string_view n) const override
    {
        Note(s, n);
        return inner.ReadInt(s, n);
    }
    std::optional<std::string> ReadString(std::string_view s, std::string_view n) const override
    {
        Note(s, n);
        return inner.ReadString(s, n);
    }
    std::optional<std::vector<std::uint8_t>> ReadBinary(std::string_view s,
                                                        std::string_view n) const override
    {
        Note(s, n);
        return inner.ReadBinary(s, n);
    }
    bool WriteInt(std::string_view s, std::string_view n, std::int32_t v) override
    {
        return inner.WriteInt(s, n, v);
    }
    bool WriteString(std::string_view s, std::string_view n, std::string_view v) override
    {
        return inner.WriteString(s, n, v);
    }
    bool WriteBinary(std::string_view s, std::string_view n,
                     const std::vector<std::uint8_t>& v) override
    {
        return inner.WriteBinary(s, n, v);
    }
    bool RemoveValue(std::string_view s, std::string_view n) override
    {
        return inner.RemoveValue(s, n);
    }

private:
    void Note(std::string_view s, std::string_view n) const
    {
        const Key k{std::string(s), std::string(n)};
        for (const Key& a : asked)
            if (a == k)
                return;
        const_cast<RecordingStore*>(this)->asked.push_back(k);
    }
};

struct Loaded
{
    CAppSettings settings;
    WordArray linear;
};

void LoadAll(platform::SettingsStore& store, Loaded& out)
{
    CPreferencesSection prefs(store);
    out.settings.LoadPreferences(prefs);
    CProfileSection section(store);
    section.SetSectionName("Preferences");
    LoadLinearWBArray(section, out.linear);
}

void SaveAll(platform::SettingsStore& store, const Loaded& in)
{
    CPreferencesSection prefs(store);
    in.settings.SavePreferences(prefs);
    CProfileSection section(store);
    section.SetSectionName("Preferences");
    SaveLinearWBArray(section, in.linear);
}

const std::vector<Key>& KnownKeys()
{
    static const std::vector<Key> keys = []
    {
        RecordingStore store;
        Loaded loaded;
        LoadAll(store, loaded);
        return store.asked;
    }();
    return keys;
}

bool SameValue(const platform::MemorySettingsStore& a, const platform::MemorySettingsStore& b,
               const Key& k)
{
    return a.ReadInt(k.first, k.second) == b.ReadInt(k.first, k.second) &&
           a.ReadString(k.first, k.second) == b.ReadString(k.first, k.second) &&
           a.ReadBinary(k.first, k.second) == b.ReadBinary(k.first, k.second);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<Key>& keys = KnownKeys();
    platform::MemorySettingsStore store;
    std::size_t pos = 0;
    while (pos + 3 <= size)
    {
        const Key& key = keys[data[pos] % keys.size()];
        const int kind = data[pos + 1] % 3;
        const std::size_t length = std::min<std::size_t>(data[pos + 2], size - pos - 3);
        const std::uint8_t* value = data + pos + 3;
        pos += 3 + length;
        if (kind == 0)
        {
            std::int32_t v = 0;
            std::memcpy(&v, value, std::min<std::size_t>(length, sizeof v));
            store.WriteInt(key.first, key.second, v);
        }
        else if (kind == 1)
            store.WriteString(key.first, key.second,
                              std::string(reinterpret_cast<const char*>(value), length));
        else
            store.WriteBinary(key.first, key.second, std::vector<std::uint8_t>(value, value + length));
    }

    Loaded first;
    LoadAll(store, first);
    const CAppPreferences& p = first.settings.prefs;
    p.WarningFlashTimeMs(); // computed without overflow for any stored values
    const std::int32_t refresh = first.settings.refreshPeriod;
    if (refresh <= 0 || p.ConDlg_MaxDevs < 1 || p.ConDlg_MaxDevs > 12 || p.ConDlg_nDevs < 1 ||
        p.ConDlg_nDevs > 12 || p.PlotFlashDelay / 2 < refresh || p.PlotFlashDuration / 2 < refresh)
        std::abort();

    // Saved and loaded back, the preferences stay what they were.
    platform::MemorySettingsStore saved;
    SaveAll(saved, first);
    Loaded second;
    LoadAll(saved, second);
    platform::MemorySettingsStore again;
    SaveAll(again, second);
    for (const Key& k : keys)
        if (!SameValue(saved, again, k))
            std::abort();
    // The output points are saved as six values, so a shorter list comes back padded once.
    Loaded third;
    LoadAll(again, third);
    if (third.linear != second.linear)
        std::abort();
    return 0;
}
