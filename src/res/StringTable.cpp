#include "res/StringTable.h"

#include <algorithm>
#include <iterator>

namespace res
{
namespace
{
struct StringEntry
{
    unsigned id;
    std::string_view text;
};

// Sorted by id; the entries live in StringTableData.inc, one line per string.
constexpr StringEntry kStrings[] = {
#include "res/StringTableData.inc"
};

const StringEntry* Find(unsigned id)
{
    auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                               [](const StringEntry& e, unsigned v) { return e.id < v; });
    return (it != std::end(kStrings) && it->id == id) ? it : nullptr;
}
} // namespace

std::string_view LoadString(unsigned id)
{
    const StringEntry* e = Find(id);
    return e ? e->text : std::string_view{};
}

bool HasString(unsigned id)
{
    return Find(id) != nullptr;
}

} // namespace res
