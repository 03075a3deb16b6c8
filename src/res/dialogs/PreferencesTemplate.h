/*
 * Lays out the settings dialog as shared constant data, in three boxes for the configuration file,
 * the start-up behaviour and the text display speed. The current values are not part of it and
 * have to be set when the dialog opens.
 */
#pragma once
// Template 337: the program settings.
#include "ui/DialogTemplate.h"

namespace res
{

inline const ui::DialogTemplate& PreferencesTemplate()
{
    using ui::ControlKind;
    using ui::kNoId;
    namespace s = ui::style;
    // The path edit 1401 stands above the three buttons but comes after them in the list, so the
    // Tab key reaches it last of the four. Check box 1406 starts hidden, yet its row at y 106
    // stays reserved inside the box, which ends at 120. The slider runs from fast on the left to
    // slow on the right; as a trackbar counts up from left to right, a higher position means
    // slower text.
    static const ui::DialogTemplate t{
        337,
        "Grundeinstellungen",
        "MS Shell Dlg",
        8,
        320,
        196,
        {
            {kNoId, ControlKind::GroupBox,
             "Konfigurationsdatei:  (Bildschirmdarstellung, Warnungen und COM-Geräteeinstellungen)",
             0, 7, 7, 306, 58},
            {1402, ControlKind::PushButton, "Ändern", s::TabStop, 14, 42, 60, 14},
            {1403, ControlKind::PushButton, "Standart Speicherort", s::TabStop, 80, 42, 96, 14},
            {1404, ControlKind::PushButton, "Einstellungen zurücksetzten", s::TabStop, 182, 42, 124,
             14},
            {1401, ControlKind::Edit, "", s::ReadOnly | s::Border | s::AutoHScroll | s::TabStop, 14,
             21, 292, 14},
            {kNoId, ControlKind::GroupBox, "Settings", 0, 7, 70, 306, 50},
            {1313, ControlKind::CheckBox, "Datenaufzeichnung beginnt bei Programmstart.",
             s::AutoCheckBox | s::TabStop, 14, 82, 292, 10},
            {1405, ControlKind::CheckBox, "Automatische Suche und Verbindung zu Velmarist Geräten",
             s::AutoCheckBox | s::TabStop, 14, 94, 292, 10},
            {1406, ControlKind::CheckBox,
             "Automatische Anzeige-Einstellungen basierend auf Velmarist Geräten",
             s::AutoCheckBox | s::TabStop | s::Hidden, 14, 106, 292, 10},
            {1408, ControlKind::GroupBox, "Text Anzeige-Geschwindigkeit:", 0, 7, 125, 306, 46},
            {kNoId, ControlKind::Label, "Schnell", 0, 14, 137, 60, 8},
            {kNoId, ControlKind::Label, "Langsam", s::Right, 246, 137, 60, 8},
            {1407, ControlKind::Slider, "", s::NoTicks | s::TabStop, 14, 147, 292, 16},
            {1, ControlKind::PushButton, "OK", s::DefaultButton | s::TabStop, 196, 177, 54, 14},
            {2, ControlKind::PushButton, "Abbrechen", s::TabStop, 259, 177, 54, 14},
        },
    };
    return t;
}

} // namespace res
