#pragma once
// Texts of the string table as Qt strings, and formatted with printf-style arguments.
#include "common/TextFormat.h"

#include <QString>

namespace ui
{

// The application title (the caption of message boxes, the end of the main window's title) and
// the name of a document that has no file yet, in the string table.
constexpr unsigned kAppTitleStringId = 57344;
constexpr unsigned kUntitledStringId = 61443;

QString LoadText(unsigned id);

template <class... A>
QString FormatId(unsigned id, const A&... args);

// Formats a UTF-8 format text.
template <class... A>
QString FormatQ(std::string_view format, const A&... args)
{
    return QString::fromStdString(text::Format(format, args...));
}

} // namespace ui

#include "res/StringTable.h"

template <class... A>
QString ui::FormatId(unsigned id, const A&... args)
{
    return FormatQ(res::LoadString(id), args...);
}
