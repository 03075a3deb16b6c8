/*
 * Lays out a characteristic editor as shared constant data: a graph on the left and the values it
 * is drawn from on the right. The template fixes only the voltages; the output values, the unit
 * entries and the axis texts start empty and have to be supplied at run time.
 */
#pragma once
// Dialog template 354, the linear wideband output setting "Lineare Breitbandausgang
// Einstellung": the choice of characteristic, the unit, the graph with its axis labels, the six
// points at 0 to 5 V and the button that spaces the middle points evenly.
#include "ui/DialogTemplate.h"

namespace res
{

inline const ui::DialogTemplate& Dialog354_LinearWB()
{
    namespace s = ui::style;
    using ui::ControlKind;
    using ui::kNoId;
    // The edits follow a fixed rule that code can use to loop over them: the point at i volts has
    // id 3341 + i and y = 36 + 16 * i, so 3 V is edit 3344 at y 84, with its label 2 units lower.
    // The axis labels are tied to the picture: 2108 stands at its top and 2107 near its bottom,
    // and the 5 V label ends at 172 + 20 = 192, the right edge 42 + 150. Group on combo box 1941
    // ends the radio pair 3511 and 3512.
    static const ui::DialogTemplate t{
        354,
        "Lineare Breitbandausgang Einstellung",
        "MS Sans Serif",
        8,
        276,
        190,
        {
            {3511, ControlKind::RadioButton, "Grundeinstellungen laden", s::Group | s::TabStop, 8,
             6, 120, 10},
            {3512, ControlKind::RadioButton, "Eigene Einstellungen laden", 0, 8, 18, 120, 10},
            {1941, ControlKind::ComboBox, "", s::DropDownList | s::VScroll | s::TabStop | s::Group,
             206, 6, 62, 60},
            {1817, ControlKind::Label, "", s::Centre, 4, 52, 10, 60},
            {2108, ControlKind::Label, "", s::Right, 14, 36, 26, 8},
            {2107, ControlKind::Label, "", s::Right, 14, 132, 26, 8},
            {3401, ControlKind::Picture, "", s::Border, 42, 36, 150, 106},
            {kNoId, ControlKind::Label, "0 V", 0, 42, 144, 20, 8},
            {kNoId, ControlKind::Label, "5 V", s::Right, 172, 144, 20, 8},
            {kNoId, ControlKind::Label, "0.0 V:", 0, 204, 38, 26, 8},
            {3341, ControlKind::Edit, "", s::Right | s::Border | s::AutoHScroll | s::TabStop, 230,
             36, 38, 12},
            {kNoId, ControlKind::Label, "1.0 V:", 0, 204, 54, 26, 8},
            {3342, ControlKind::Edit, "", s::Right | s::Border | s::AutoHScroll | s::TabStop, 230,
             52, 38, 12},
            {kNoId, ControlKind::Label, "2.0 V:", 0, 204, 70, 26, 8},
            {3343, ControlKind::Edit, "", s::Right | s::Border | s::AutoHScroll | s::TabStop, 230,
             68, 38, 12},
            {kNoId, ControlKind::Label, "3.0 V:", 0, 204, 86, 26, 8},
            {3344, ControlKind::Edit, "", s::Right | s::Border | s::AutoHScroll | s::TabStop, 230,
             84, 38, 12},
            {kNoId, ControlKind::Label, "4.0 V:", 0, 204, 102, 26, 8},
            {3345, ControlKind::Edit, "", s::Right | s::Border | s::AutoHScroll | s::TabStop, 230,
             100, 38, 12},
            {kNoId, ControlKind::Label, "5.0 V:", 0, 204, 118, 26, 8},
            {3346, ControlKind::Edit, "", s::Right | s::Border | s::AutoHScroll | s::TabStop, 230,
             116, 38, 12},
            {1942, ControlKind::PushButton, "Berechnung", s::TabStop, 214, 134, 54, 14},
            {1, ControlKind::PushButton, "OK", s::DefaultButton | s::TabStop, 162, 170, 50, 14},
            {2, ControlKind::PushButton, "Abbrechen", s::TabStop, 218, 170, 50, 14},
        }};
    return t;
}

} // namespace res
