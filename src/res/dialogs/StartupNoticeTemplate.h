/*
 * Describes a short notice with a check box for not showing it again, as shared constant data;
 * storing that choice is left to the code that runs the dialog.
 */
#pragma once
// Template 335: the start-up notice about the warm-up time of the devices.
#include "ui/DialogTemplate.h"

namespace res
{

inline const ui::DialogTemplate& StartupNoticeTemplate()
{
    using ui::ControlKind;
    using ui::kNoId;
    namespace s = ui::style;
    // OK comes first in the list although it is drawn at the bottom, so as the first tab stop it
    // gets the initial focus.
    static const ui::DialogTemplate t{
        335,
        "Startinformation:",
        "MS Shell Dlg",
        8,
        240,
        96,
        {
            {1, ControlKind::PushButton, "OK", s::DefaultButton | s::TabStop, 176, 75, 57, 14},
            {kNoId, ControlKind::Label,
             "Beachte, dass es bis zu 15 Sekunden dauert vom Einschalten bis das VELMARIST "
             "Messwerte anzeigt.\n\nDiese Zeit wird zum Kalibrieren und Aufheizen der "
             "Lambdasonde benötigt.",
             0, 10, 10, 220, 48},
            {1951, ControlKind::CheckBox, "Diese Information nicht mehr anzeigen.",
             s::AutoCheckBox | s::TabStop, 10, 62, 220, 10},
        },
    };
    return t;
}

} // namespace res
