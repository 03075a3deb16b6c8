/*
 * Lays out the editor for one signal as shared constant data, from the source at the top through
 * conversion and smoothing to the appearance at the bottom. Lists, values and the selected options
 * are filled in at run time.
 */
#pragma once
// Template 353: the signal editor (data source, range entry, conversion, smoothing, unit,
// display range, decimals, line width and colour of one signal).
#include "ui/DialogTemplate.h"

namespace res
{

inline const ui::DialogTemplate& VisualsEditorTemplate()
{
    using ui::ControlKind;
    using ui::kNoId;
    namespace s = ui::style;
    // AutoHScroll lets the user type more than fits into the box, which matters for narrow fields
    // such as the 47 unit wide factor 1815.
    constexpr ui::StyleBits edit = s::Border | s::AutoHScroll | s::TabStop;
    // DropDownList restricts the input to the listed entries. The height given for such a combo
    // box includes the opened list, which is why values such as 197 reach far over the controls
    // below.
    constexpr ui::StyleBits list = s::DropDownList | s::VScroll | s::TabStop;
    // The radio buttons 1811 and 1814 are listed one after the other, ahead of the edit and the
    // button they belong to, so that they form one group; the extra Group on edit 1815 ends it.
    // The limits run against their ids: 1602 on the left is the minimum and 1601 on the right the
    // maximum. The decimals do too, with 1453 for negative and 1452 for positive values.
    // NoWordWrap on 1817 cuts off a long line instead of wrapping it, so only explicit line breaks
    // use its second line.
    static const ui::DialogTemplate t{
        353,
        "Messsignal hinzufügen",
        "MS Shell Dlg",
        8,
        337,
        315,
        {
            {kNoId, ControlKind::GroupBox, "Messwert", 0, 5, 4, 323, 73},
            {kNoId, ControlKind::Label, "Datenquelle:", 0, 18, 17, 79, 8},
            {1450, ControlKind::ComboBox, "", list, 142, 14, 176, 197},
            {kNoId, ControlKind::Label, "Anzeigename:", 0, 18, 35, 46, 8},
            {1911, ControlKind::Edit, "", edit, 142, 32, 176, 14},
            {kNoId, ControlKind::Label, "Beschreibung:", 0, 18, 53, 59, 8},
            {1460, ControlKind::ComboBox, "", list, 142, 50, 176, 162},
            {1449, ControlKind::Label, "", 0, 18, 66, 300, 8},
            {kNoId, ControlKind::GroupBox, "Datenspezifische Optionen", 0, 5, 83, 323, 108},
            {1811, ControlKind::RadioButton, "Multipliziere Messwert mit:",
             s::AutoRadioButton | s::Group | s::TabStop, 18, 99, 100, 10},
            {1814, ControlKind::RadioButton, "Eigene Umrechnung:", s::AutoRadioButton, 18, 117, 115,
             10},
            {1815, ControlKind::Edit, "", edit | s::Group, 142, 97, 47, 14},
            {1816, ControlKind::PushButton, "Eigene Umrechnung einstellen...", s::TabStop, 142, 115,
             128, 14},
            {1821, ControlKind::PushButton, "Einstellungen zurücksetzen", s::TabStop, 222, 91, 96,
             14},
            {1817, ControlKind::Label, "<none>", s::NoWordWrap, 26, 133, 272, 18},
            {1456, ControlKind::CheckBox, "Messwerte glätten", s::AutoCheckBox | s::TabStop, 18,
             155, 79, 10},
            {1809, ControlKind::ComboBox, "", list, 142, 153, 128, 200},
            {1458, ControlKind::CheckBox, "Drosselklappensignal auf 0-100% anpassen",
             s::AutoCheckBox | s::TabStop, 18, 173, 198, 10},
            {kNoId, ControlKind::GroupBox, "Aussehen", 0, 6, 197, 323, 97},
            {kNoId, ControlKind::Label, "Einheit:", 0, 18, 213, 40, 8},
            {1455, ControlKind::Edit, "", edit, 130, 210, 99, 14},
            {kNoId, ControlKind::Label, "Grenzwert Min/Max:", 0, 18, 233, 53, 8},
            {1602, ControlKind::Edit, "", edit, 130, 230, 77, 14},
            {kNoId, ControlKind::Label, "bis", 0, 214, 232, 8, 8},
            {1601, ControlKind::Edit, "", edit, 229, 230, 77, 14},
            {kNoId, ControlKind::Label, "Anzahl Nachkommastellen:", 0, 18, 253, 66, 8},
            {kNoId, ControlKind::Label, "Negative\nWerte:", 0, 130, 249, 66, 20},
            {1453, ControlKind::ComboBox, "", list, 170, 252, 40, 162},
            {kNoId, ControlKind::Label, "Positive\nWerte:", 0, 229, 249, 66, 20},
            {1452, ControlKind::ComboBox, "", list, 260, 252, 40, 162},
            {kNoId, ControlKind::Label, "Linienbreite:", 0, 18, 274, 58, 8},
            {1501, ControlKind::ComboBox, "", list, 130, 273, 48, 162},
            {1503, ControlKind::Label, "", s::Border, 192, 273, 20, 12},
            {ui::IDOK, ControlKind::PushButton, "OK", s::DefaultButton | s::TabStop, 225, 298, 50,
             14},
            {ui::IDCANCEL, ControlKind::PushButton, "Abbrechen", s::TabStop, 279, 298, 50, 14},
        },
    };
    return t;
}

} // namespace res
