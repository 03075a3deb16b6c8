/*
 * Supplies the layout of the connection settings as one constant table, built on the first call
 * and returned by reference from then on. It describes a single device row at the top, the
 * connection log below it and a line of device number, search and closing buttons at the bottom.
 */
#pragma once
// Template 336: the connection settings with the first device row; further rows are replicated
// from it at run time.
#include "ui/DialogTemplate.h"

namespace res
{

// The table is const and shared between callers, so code that adds rows has to work on its own
// copy or on the created controls.
inline const ui::DialogTemplate& ConnectTemplate()
{
    using ui::ControlKind;
    namespace s = ui::style;
    // From top to bottom the row takes y 2 to 38, the log 41 to 87 and the buttons 89 to 104 of a
    // height of 106, so a further row needs a taller dialog and the lower parts moved down. The
    // labels 1231 to 1242 are empty and all lie on the same spot at (375, 10); a change of
    // position must reach all twelve. The combo boxes' height of 249 is more than the whole dialog
    // and makes room for the opened list. The plus button at y 148 lies below the dialog's edge
    // until it is moved.
    static const ui::DialogTemplate t{
        336,
        "Anschlusseinstellungen",
        "MS Shell Dlg",
        8,
        414,
        106,
        {
            {1125, ControlKind::GroupBox, "Gerät 1", 0, 7, 2, 400, 36},
            {1071, ControlKind::RadioButton, "Verbunden",
             s::AutoRadioButton | s::Group | s::TabStop, 16, 13, 48, 10},
            {1111, ControlKind::RadioButton, "Aus", s::AutoRadioButton | s::TabStop, 16, 26, 27,
             10},
            {1161, ControlKind::Label, "Port:", 0, 68, 13, 17, 8},
            {1031, ControlKind::ComboBox, "", s::DropDownList | s::VScroll | s::TabStop, 89, 10, 48,
             249},
            {1181, ControlKind::Label, "Geräte Typ:", 0, 144, 13, 47, 8},
            {1051, ControlKind::ComboBox, "", s::DropDownList | s::VScroll | s::TabStop, 195, 10,
             132, 249},
            {1211, ControlKind::Label, "Aktivität:", 0, 338, 11, 28, 8},
            {1231, ControlKind::Label, "", 0, 375, 10, 8, 8},
            {1232, ControlKind::Label, "", 0, 375, 10, 8, 8},
            {1233, ControlKind::Label, "", 0, 375, 10, 8, 8},
            {1234, ControlKind::Label, "", 0, 375, 10, 8, 8},
            {1235, ControlKind::Label, "", 0, 375, 10, 8, 8},
            {1236, ControlKind::Label, "", 0, 375, 10, 8, 8},
            {1237, ControlKind::Label, "", 0, 375, 10, 8, 8},
            {1238, ControlKind::Label, "", 0, 375, 10, 8, 8},
            {1239, ControlKind::Label, "", 0, 375, 10, 8, 8},
            {1240, ControlKind::Label, "", 0, 375, 10, 8, 8},
            {1241, ControlKind::Label, "", 0, 375, 10, 8, 8},
            {1242, ControlKind::Label, "", 0, 375, 10, 8, 8},
            {1251, ControlKind::Label, "RPM Mult:", 0, 338, 25, 33, 8},
            {1281, ControlKind::Edit, "", s::Border | s::AutoHScroll, 373, 23, 24, 12},
            {1141, ControlKind::Label, "", s::NoWordWrap | s::Group, 67, 26, 270, 8},
            {1297, ControlKind::GroupBox, "Verbindungs-Log", 0, 7, 41, 400, 46},
            {2020, ControlKind::Edit, "",
             s::Multiline | s::ReadOnly | s::Border | s::VScroll | s::AutoVScroll | s::AutoHScroll,
             16, 51, 384, 32},
            {1321, ControlKind::GroupBox, "Anschlusseinstellungen", s::Hidden, 7, 88, 114, 9},
            {1322, ControlKind::Label, "Gerätenummer:", 0, 15, 92, 64, 8},
            {1323, ControlKind::ComboBox, "", s::DropDownList | s::VScroll | s::TabStop, 84, 89, 27,
             121},
            {1324, ControlKind::GroupBox, "Gerätesuche", s::Hidden, 127, 88, 177, 9},
            {1299, ControlKind::PushButton, "VELMARIST Geräte suchen", s::TabStop, 136, 89, 102,
             15},
            {1300, ControlKind::PushButton, "WINDOWS Geräte Manager", s::TabStop, 245, 89, 102, 15},
            {1, ControlKind::PushButton, "OK", s::DefaultButton | s::TabStop, 314, 89, 46, 15},
            {2, ControlKind::PushButton, "Abbrechen", s::TabStop, 363, 89, 46, 15},
            {1301, ControlKind::PushButton, "+", s::TabStop, 0, 148, 10, 10},
        },
    };
    return t;
}

} // namespace res
