/*
 * Turns a string table entry, read as UTF-8, into a QString.
 */
#include "ui/Strings.h"

#include "res/StringTable.h"

namespace ui
{

QString LoadText(unsigned id)
{
    const std::string_view s = res::LoadString(id);
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace ui
