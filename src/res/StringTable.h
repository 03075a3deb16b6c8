#pragma once
// The system's string table: every message, status text, label and name by its id, in German,
// as UTF-8. Readable from Qt-free code; the Qt side converts with QString::fromUtf8.
//
// The entries live in StringTableData.inc, one line per id, as C++ string literals: "\r\n" in a
// text is CR LF, "\n" LF, "\t" a tab; format specifiers (%d, %s, %u, %.1f, ...) stand as the
// callers format them. Every text is NUL-terminated, so LoadString(id).data() may be handed to a
// printf-style formatter (see common/TextFormat.h).
//
// How code names a string id (a test scans src/ for these forms and checks that each id exists):
//   res::LoadString(2608)         the text of a fixed id;
//   res::StringId(2608)           a fixed id handed on (message boxes, status texts, tables);
//   res::StringIdBase(22920) + c  an id computed from a base (the base itself need not be an
//                                 entry); the owner of the range tests the range itself.
// Write the id as a decimal literal directly inside the parentheses; do not hide ids in plain
// integer constants, so that the scan sees every use.
#include <span>
#include <string_view>

namespace res
{

struct StringEntry
{
    unsigned id;
    std::string_view text;
};

// The text of a string id; an empty view when the table has no entry for it.
std::string_view LoadString(unsigned id);

// Whether the table has an entry for the id (an entry may be an empty text).
bool HasString(unsigned id);

// Marks a string id in code; returns it unchanged.
constexpr unsigned StringId(unsigned id)
{
    return id;
}

// Marks the base of a range of string ids in code; returns it unchanged.
constexpr unsigned StringIdBase(unsigned id)
{
    return id;
}

// Every entry, sorted by id.
std::span<const StringEntry> AllStrings();

} // namespace res
