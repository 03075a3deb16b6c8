/*
 * Looks up texts by id with a binary search over a constant table whose order is checked at
 * compile time.
 */
#include "res/StringTable.h"

#include <algorithm>
#include <iterator>

namespace res
{
namespace
{
// Sorted by id; the entries live in StringTableData.inc, one line per string.
constexpr StringEntry kStrings[] = {
#include "res/StringTableData.inc"
};

// Equal neighbours fail too, so a duplicate id stops the build just as a misplaced one does.
constexpr bool IsStrictlyAscending()
{
    for (std::size_t i = 1; i < std::size(kStrings); ++i)
    {
        if (kStrings[i - 1].id >= kStrings[i].id)
            return false;
    }
    return true;
}
static_assert(IsStrictlyAscending(), "string table entries must be sorted by id, each id once");

const StringEntry* Find(unsigned id)
{
    // Finds the first id not below the wanted one: among 10, 20, 30, a search for 25 lands on 30,
    // which the equality test rejects.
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

std::span<const StringEntry> AllStrings()
{
    return kStrings;
}

} // namespace res
