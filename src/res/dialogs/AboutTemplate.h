/*
 * Supplies the layout of the about box as a constant table, built on the first call and shared by
 * later ones.
 */
#pragma once
// Template 334: the about box with the device status report.
#include "ui/DialogTemplate.h"

namespace res
{

inline const ui::DialogTemplate& AboutTemplate()
{
    using ui::ControlKind;
    using ui::kNoId;
    namespace s = ui::style;
    // The controls keep a margin of 7: 7 + 306 + 7 makes the width of 320, and 215 + 14 + 7 the
    // height of 236.
    static const ui::DialogTemplate t{
        334,
        "Über den VMR",
        "MS Shell Dlg",
        8,
        320,
        236,
        {
            {3401, ControlKind::Picture, "", 0, 7, 7, 306, 60},
            {kNoId, ControlKind::GroupBox, "Momentaner Status:", 0, 7, 72, 306, 136},
            {3341, ControlKind::Edit, "",
             s::Multiline | s::ReadOnly | s::HScroll | s::VScroll | s::AutoHScroll |
                 s::AutoVScroll | s::Border | s::TabStop,
             14, 84, 292, 117},
            {1, ControlKind::PushButton, "OK", s::DefaultButton | s::TabStop, 256, 215, 57, 14},
            {1980, ControlKind::PushButton, "In die Zwischenablage kopieren", s::TabStop, 7, 215,
             130, 14},
        },
    };
    return t;
}

} // namespace res
