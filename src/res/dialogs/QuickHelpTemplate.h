#pragma once
// Template 352: the quick help, one picture over the whole dialog.
#include "ui/DialogTemplate.h"

namespace res
{

inline const ui::DialogTemplate& QuickHelpTemplate()
{
    using ui::ControlKind;
    namespace s = ui::style;
    static const ui::DialogTemplate t{
        352,
        "Velmarist Data Logger - Schnell-Hilfe",
        "MS Shell Dlg",
        8,
        400,
        338,
        {
            {3401, ControlKind::Picture, "", 0, 0, 0, 400, 338},
            {1, ControlKind::PushButton, "OK", s::DefaultButton | s::TabStop, 7, 317, 50, 14},
        },
    };
    return t;
}

} // namespace res
