/*
 * Lays out the export options and the preview as constant data shared by all callers. File name,
 * columns, time format and range are chosen in the upper part, and the result can be shown in the
 * read-only edit below before the export is started.
 */
#pragma once
// Template 348: the export of the displayed data as a text file, with a preview.
#include "ui/DialogTemplate.h"

namespace res
{

inline const ui::DialogTemplate& ExportTemplate()
{
    using ui::ControlKind;
    using ui::kNoId;
    namespace s = ui::style;
    // The range has two sets of controls in the same places: edits 22830 and 22831, and the hidden
    // combo boxes 22834 and 22835 at the same x, y and width. Code that shows one set has to hide
    // the other, or they draw over each other. Group on 22810 ends the time radio group begun by
    // 22821. AutoHScroll keeps the preview from wrapping, so one exported row stays one line. The
    // access keys must stay distinct: E is taken by the file name button, so the export button
    // uses x.
    static const ui::DialogTemplate t{
        348,
        "Daten exportieren",
        "MS Sans Serif",
        8,
        330,
        236,
        {
            {22802, ControlKind::PushButton, "&Exportdateiname wählen", s::TabStop, 7, 7, 100, 14},
            {22801, ControlKind::Edit, "", s::Border | s::AutoHScroll | s::TabStop, 112, 7, 211,
             14},
            {kNoId, ControlKind::GroupBox, "Optionen", 0, 7, 26, 154, 44},
            {22803, ControlKind::CheckBox, "&Zusammenfassung hinzufügen",
             s::AutoCheckBox | s::TabStop, 14, 39, 140, 10},
            {22804, ControlKind::CheckBox, "&Spaltennamen hinzufügen", s::AutoCheckBox | s::TabStop,
             14, 53, 140, 10},
            {kNoId, ControlKind::GroupBox, "Zeitspalte", 0, 169, 26, 154, 44},
            {22821, ControlKind::RadioButton, "&Datum und Zeit",
             s::AutoRadioButton | s::Group | s::TabStop, 176, 36, 140, 10},
            {22822, ControlKind::RadioButton, "Zeit", s::AutoRadioButton, 176, 47, 140, 10},
            {22823, ControlKind::RadioButton, "&Nichts", s::AutoRadioButton, 176, 58, 140, 10},
            {kNoId, ControlKind::GroupBox, "Messwerte", 0, 7, 74, 154, 44},
            {22810, ControlKind::CheckBox, "Messwerte der Instrumentenanzeige",
             s::AutoCheckBox | s::Group | s::TabStop, 14, 87, 140, 10},
            {22811, ControlKind::CheckBox, "Messwerte der Graphanzeige",
             s::AutoCheckBox | s::TabStop, 14, 101, 140, 10},
            {kNoId, ControlKind::GroupBox, "Bereich", 0, 169, 74, 154, 44},
            {kNoId, ControlKind::Label, "Startpunkt:", 0, 176, 88, 56, 8},
            {22830, ControlKind::Edit, "", s::Border | s::AutoHScroll | s::TabStop, 236, 86, 80,
             12},
            {kNoId, ControlKind::Label, "Endpunkt:", 0, 176, 102, 56, 8},
            {22831, ControlKind::Edit, "", s::Border | s::AutoHScroll | s::TabStop, 236, 100, 80,
             12},
            {22834, ControlKind::ComboBox, "", s::DropDownList | s::Hidden, 236, 86, 80, 60},
            {22835, ControlKind::ComboBox, "", s::DropDownList | s::Hidden, 236, 100, 80, 60},
            {kNoId, ControlKind::Label, "Vorschau:", 0, 7, 123, 100, 8},
            {22805, ControlKind::Edit, "",
             s::Multiline | s::ReadOnly | s::VScroll | s::HScroll | s::AutoHScroll |
                 s::AutoVScroll | s::Border,
             7, 133, 316, 78},
            {1, ControlKind::PushButton, "E&xportieren", s::DefaultButton | s::TabStop, 212, 216,
             54, 14},
            {2, ControlKind::PushButton, "Abbrechen", s::TabStop, 269, 216, 54, 14},
        },
    };
    return t;
}

} // namespace res
