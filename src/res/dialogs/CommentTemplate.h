/*
 * Supplies the layout of the comment dialog as one shared constant table.
 */
#pragma once
// Template 332: the file comment, one multi-line edit over the dialog.
#include "ui/DialogTemplate.h"

namespace res
{

inline const ui::DialogTemplate& CommentTemplate()
{
    using ui::ControlKind;
    namespace s = ui::style;
    // Id 3341 also names the edit in the about box, so control ids are unique just within a
    // template. The edit's 7 + 226 + 7 makes the width of 240.
    static const ui::DialogTemplate t{
        332,
        "Kommentar",
        "MS Sans Serif",
        8,
        240,
        126,
        {
            {3341, ControlKind::Edit, "",
             s::Multiline | s::WantReturn | s::AutoVScroll | s::VScroll | s::Border | s::TabStop, 7,
             7, 226, 92},
            {1, ControlKind::PushButton, "OK", s::DefaultButton | s::TabStop, 122, 105, 54, 14},
            {2, ControlKind::PushButton, "Abbrechen", s::TabStop, 179, 105, 54, 14},
        },
    };
    return t;
}

} // namespace res
