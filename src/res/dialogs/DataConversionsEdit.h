/*
 * Supplies the layout of the conversion dialog as one shared constant table: two columns of
 * limits, input on the left and output on the right, with a worked example in text below them.
 */
#pragma once
// Template 342: the custom conversion dialog (two points of a linear conversion).
#include "ui/DialogTemplate.h"

namespace res
{

inline const ui::DialogTemplate& DataConversionsEditTemplate()
{
    using ui::ControlKind;
    using ui::kNoId;
    namespace s = ui::style;
    // One style for the four limit fields, so that they look and behave alike.
    constexpr ui::StyleBits edit = s::Border | s::AutoHScroll | s::TabStop;
    // The ids of the limits do not follow the reading order: 1915 and 1916 are the upper limits of
    // input and output, 1913 and 1914 the lower ones. In the example of the text 0.5 to 4.5 volts
    // stand for -1.0 to 2.5 bar, which is 0.875 bar per volt, so 2.5 volts read as 0.75 bar.
    static const ui::DialogTemplate t{
        342,
        "Messwertumwandlung",
        "MS Shell Dlg",
        8,
        272,
        170,
        {
            {kNoId, ControlKind::Label,
             "1. Setze die Grenzwerte des Eingangssignals.\n2. Setze die Grenzwerte des "
             "Ausgangssignals.",
             0, 59, 6, 192, 22},
            {kNoId, ControlKind::Label, "Eingangssignal", 0, 59, 29, 72, 8},
            {kNoId, ControlKind::Label, "Ausgangssignal", 0, 159, 30, 72, 8},
            {kNoId, ControlKind::Label, "Oberer Grenzwert:", 0, 7, 48, 37, 8},
            {kNoId, ControlKind::Label, "Unterer Grenzwert:", 0, 7, 67, 36, 8},
            {1915, ControlKind::Edit, "", edit, 69, 45, 46, 14},
            {1913, ControlKind::Edit, "", edit, 69, 65, 46, 14},
            {1916, ControlKind::Edit, "", edit, 169, 45, 46, 14},
            {1914, ControlKind::Edit, "", edit, 169, 65, 46, 14},
            {kNoId, ControlKind::Label,
             "Beispiel:  Umwandlung Benutzereingang 1 von Spannung (Volt) in Druck (bar)...", 0, 7,
             94, 255, 9},
            {kNoId, ControlKind::Label,
             "Der 3.5 bar Ladedrucksensor am Benutzereingang 1 hat 0.5 Volt bei -1.0 bar und "
             "4.5 Volt bei 2.5 bar.",
             0, 7, 108, 255, 20},
            {kNoId, ControlKind::Label,
             "Speicher die Spannungsgrenzen des Eingangssignals und die Druckwerte des "
             "Ausgangssignals.  Der angezeigte Messwert ist jetzt der Druck in bar.",
             0, 7, 129, 255, 17},
            {ui::IDOK, ControlKind::PushButton, "OK", s::DefaultButton | s::TabStop, 160, 150, 50,
             14},
            {ui::IDCANCEL, ControlKind::PushButton, "Abbrechen", s::TabStop, 215, 150, 50, 14},
        },
    };
    return t;
}

} // namespace res
