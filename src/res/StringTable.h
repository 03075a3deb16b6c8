#pragma once
// The system's string table: every message, status text, label and name by its id, in German,
// as UTF-8. Readable from Qt-free code; the Qt side converts with QString::fromUtf8.
#include <string_view>

namespace res
{

// The text of a string id; an empty view when the table has no entry for it.
std::string_view LoadString(unsigned id);

// Whether the table has an entry for the id (an entry may be an empty text).
bool HasString(unsigned id);

} // namespace res
