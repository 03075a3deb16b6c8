/*
 * Builds five dialog layouts as constant data, each in a function that takes no arguments and
 * returns a reference to a local static object. The object is filled on the first call and shared
 * by later ones, so a caller gets data to read, not a copy to adjust. Within a layout the order of
 * the controls matters as much as their positions: it sets the tab order, the extent of each radio
 * group and the buddy of a spin control.
 */
#pragma once
// The templates of the small device-setting dialogs, as data in dialog units: display units
// (344), narrowband switch point (346), RPM scaling (351), fluid temperature sensor (355) and
// CAN bus (357).
#include "ui/DialogTemplate.h"

namespace res::dialogs
{

inline const ui::DialogTemplate& HwUnitsTemplate()
{
    using ui::ControlKind;
    using ui::kNoId;
    namespace s = ui::style;
    // After the id come caption, font, point size, width and height; a control gives id, kind,
    // text, style bits, x, y, width and height. A group runs from one control with Group to the
    // next: 1947 opens the temperature pair, 1945 the pressure pair, and the Group on OK ends the
    // latter. Without it the arrow keys would run on from the radio buttons to the push buttons.
    static const ui::DialogTemplate t{
        344,
        "Anzeige Einstellungen",
        "MS Sans Serif",
        8,
        176,
        84,
        {
            {kNoId, ControlKind::GroupBox, "Abgastemperatur:", 0, 7, 7, 78, 46},
            {1947, ControlKind::RadioButton, "&Fahrenheit", s::Group | s::TabStop, 15, 20, 64, 10},
            {1948, ControlKind::RadioButton, "&Celsius", 0, 15, 35, 64, 10},
            {kNoId, ControlKind::GroupBox, "Druck:", 0, 91, 7, 78, 46},
            {1945, ControlKind::RadioButton, "&psi / inHg", s::Group | s::TabStop, 99, 20, 64, 10},
            {1946, ControlKind::RadioButton, "&bar / mmHg", 0, 99, 35, 64, 10},
            {ui::IDOK, ControlKind::PushButton, "OK", s::DefaultButton | s::TabStop | s::Group, 33,
             63, 50, 14},
            {ui::IDCANCEL, ControlKind::PushButton, "Abbrechen", s::TabStop, 93, 63, 50, 14},
        }};
    return t;
}

inline const ui::DialogTemplate& NbSwitchPointTemplate()
{
    using ui::ControlKind;
    using ui::kNoId;
    namespace s = ui::style;
    // The edit has to stand directly before the spin control, as AutoBuddy takes the preceding
    // control as buddy. The spin covers the right end of the edit: 70 + 48 = 107 + 11 = 118.
    // Without SetBuddyInt it does not write its position into the edit, so the text for a step has
    // to be set by code.
    static const ui::DialogTemplate t{
        346,
        "Geregelter Lambdawert verschieben",
        "MS Sans Serif",
        8,
        194,
        76,
        {
            {kNoId, ControlKind::Label, "Geregelter Wert:", 0, 7, 11, 60, 8},
            {1930, ControlKind::Edit, "", s::Right | s::Border | s::AutoHScroll | s::TabStop, 70, 9,
             48, 14},
            {1931, ControlKind::Spin, "",
             s::AlignRight | s::ArrowKeys | s::AutoBuddy | s::NoThousands, 107, 9, 11, 14},
            {1941, ControlKind::ComboBox, "", s::DropDownList | s::VScroll | s::TabStop, 124, 9, 63,
             60},
            {1940, ControlKind::PushButton, "Lambdawert (1.0 bzw. 14.7)", s::TabStop, 70, 30, 117,
             14},
            {ui::IDOK, ControlKind::PushButton, "OK", s::DefaultButton | s::TabStop, 79, 55, 50,
             14},
            {ui::IDCANCEL, ControlKind::PushButton, "Abbrechen", s::TabStop, 137, 55, 50, 14},
        }};
    return t;
}

inline const ui::DialogTemplate& RpmSetupTemplate()
{
    using ui::ControlKind;
    using ui::kNoId;
    namespace s = ui::style;
    // The caption is broken by hand into two lines, hence a label height of 18 instead of 8. The
    // edit has no Number style, so a decimal separator can be typed too.
    static const ui::DialogTemplate t{
        351,
        "Drehzahl Einstellungen",
        "MS Sans Serif",
        8,
        186,
        70,
        {
            {kNoId, ControlKind::Label,
             "Anzahl der Zylinder bzw.\nNocken-/Kurbelwellensignale pro Umdrehung:", 0, 7, 7, 172,
             18},
            {22910, ControlKind::Edit, "", s::Right | s::Border | s::AutoHScroll | s::TabStop, 7,
             29, 50, 14},
            {ui::IDOK, ControlKind::PushButton, "OK", s::DefaultButton | s::TabStop, 71, 49, 50,
             14},
            {ui::IDCANCEL, ControlKind::PushButton, "Abbrechen", s::TabStop, 129, 49, 50, 14},
        }};
    return t;
}

// Both sensors form one radio pair below the picture, closed by the Group on OK. The second
// picture control starts where the first ends: 7 + 114 = 121.
inline const ui::DialogTemplate& TemperatureSensorTemplate()
{
    using ui::ControlKind;
    using ui::kNoId;
    namespace s = ui::style;
    // The two picture controls share the width of the 400 x 260 pixel picture; 3401 shows it
    // whole, as a bitmap static takes the size of its bitmap.
    static const ui::DialogTemplate t{
        355,
        "Wählen Flüssigkeitstemperatursensor",
        "MS Sans Serif",
        8,
        242,
        206,
        {
            {3401, ControlKind::Picture, "", 0, 7, 7, 114, 160},
            {3402, ControlKind::Picture, "", 0, 121, 7, 114, 160},
            {1952, ControlKind::RadioButton, "Silbersensor", s::Group | s::TabStop, 36, 172, 60,
             10},
            {1953, ControlKind::RadioButton, "Goldsensor", 0, 152, 172, 60, 10},
            {ui::IDOK, ControlKind::PushButton, "OK", s::DefaultButton | s::TabStop | s::Group, 127,
             186, 50, 14},
            {ui::IDCANCEL, ControlKind::PushButton, "Abbrechen", s::TabStop, 185, 186, 50, 14},
        }};
    return t;
}

inline const ui::DialogTemplate& CanTemplate()
{
    using ui::ControlKind;
    using ui::kNoId;
    namespace s = ui::style;
    // The bus id edit has no Number style because hexadecimal input needs the letters A to F; the
    // update rate is decimal and has it. The two range labels are plain text, 07FF being 2047 and
    // 7FFF being 32767, so the limits have to be checked by the code that reads the edit. Group on
    // the update rate label ends the radio pair 1954 and 1955.
    static const ui::DialogTemplate t{
        357,
        "CAN Bus Setup Window.",
        "MS Sans Serif",
        8,
        232,
        132,
        {
            {kNoId, ControlKind::Label, "CAN Bus ID (HEX):", 0, 7, 10, 70, 8},
            {1936, ControlKind::Edit, "", s::Border | s::AutoHScroll | s::TabStop, 80, 8, 44, 14},
            {1939, ControlKind::PushButton, "CANwert", s::TabStop, 165, 8, 60, 14},
            {kNoId, ControlKind::Label, "Range (HEX): 0000 to 07FF", 0, 7, 30, 106, 8},
            {kNoId, ControlKind::Label, "Range (HEX): 0000 to 7FFF", 0, 119, 30, 106, 8},
            {1954, ControlKind::RadioButton, "CAN Bus ID Standard", s::Group | s::TabStop, 7, 42,
             106, 10},
            {1955, ControlKind::RadioButton, "CAN Bus ID Extended", 0, 119, 42, 106, 10},
            {kNoId, ControlKind::Label, "Update-Rate (ms):", s::Group, 7, 64, 70, 8},
            {1937, ControlKind::Edit, "", s::Border | s::AutoHScroll | s::Number | s::TabStop, 80,
             62, 44, 14},
            {kNoId, ControlKind::Label, "Bus-Geschwindigkeit:", 0, 7, 85, 70, 8},
            {1938, ControlKind::ComboBox, "", s::DropDownList | s::VScroll | s::TabStop, 80, 83, 64,
             60},
            {ui::IDOK, ControlKind::PushButton, "OK", s::DefaultButton | s::TabStop, 117, 111, 50,
             14},
            {ui::IDCANCEL, ControlKind::PushButton, "Abbrechen", s::TabStop, 175, 111, 50, 14},
        }};
    return t;
}

} // namespace res::dialogs
