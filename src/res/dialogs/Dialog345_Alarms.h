/*
 * Describes one wide dialog as shared constant data, built on the first call. The upper part has
 * three list columns: suppressed thresholds on the left, single alarms in the middle and combined
 * alarms on the right. The lower part holds the settings of a threshold and the extra alarm
 * duration. The template carries no list columns, rows or values; these have to be filled in once
 * the dialog exists.
 */
#pragma once
// Dialog template 345, the alarms dialog "Alarme".
#include "ui/DialogTemplate.h"

namespace res
{

// Each heading shares x and width with the list below it, for example 174 and 154 for the middle
// column, so a column has to be moved or resized as a whole. The buttons 2003 and 2004 have the
// same caption and differ only by id, which tells the code whose list is meant.
inline const ui::DialogTemplate& Dialog345_Alarms()
{
    namespace s = ui::style;
    // Each spin control follows its edit directly, because AutoBuddy binds it to the preceding
    // control. Only the duration spin 2013 has SetBuddyInt and writes its position, a whole number
    // of seconds, into edit 2012 by itself; the text of the threshold edit 1930 is left to code.
    // The duration controls 2010 to 2015, labels included, have ids, so code can address the block
    // as a whole. Ids 1 and 2 are the standard OK and Cancel commands.
    static const ui::DialogTemplate t{
        345,
        "Alarme",
        "MS Sans Serif",
        8,
        512,
        246,
        {
            {ui::kNoId, ui::ControlKind::Label, "Einfach-Alarm:", s::Centre, 174, 4, 154, 10},
            {ui::kNoId, ui::ControlKind::Label,
             "(Jede überschrittene Alarmschwelle\nerzeugt einen Alarm)", s::Centre, 174, 15, 154,
             19},
            {ui::kNoId, ui::ControlKind::Label, "Mehrfach-Alarm:", s::Centre, 332, 4, 178, 10},
            {ui::kNoId, ui::ControlKind::Label,
             "(Alle Alarmschwellen müssen für einen\nAlarm überschritten werden)", s::Centre, 332,
             15, 178, 18},
            {ui::kNoId, ui::ControlKind::Label, "Unterdrückte Alarmschwellen:", 0, 5, 23, 142, 10},
            {2005, ui::ControlKind::ListView, "",
             s::Report | s::ShowSelectionAlways | s::NoSortHeader | s::Border, 3, 36, 166, 114},
            {2006, ui::ControlKind::ListView, "",
             s::Report | s::ShowSelectionAlways | s::NoSortHeader | s::Border, 174, 36, 154, 114},
            {2007, ui::ControlKind::ListView, "",
             s::Report | s::ShowSelectionAlways | s::NoSortHeader | s::Border, 332, 36, 178, 114},
            {2001, ui::ControlKind::PushButton, "Als Einfach-Alarm", s::TabStop, 3, 151, 68, 14},
            {2002, ui::ControlKind::PushButton, "Als Mehrfach-Alarm", s::TabStop, 80, 151, 68, 14},
            {2003, ui::ControlKind::PushButton, "Markierte entfernen", s::TabStop, 216, 151, 68,
             14},
            {2004, ui::ControlKind::PushButton, "Markierte entfernen", s::TabStop, 400, 151, 68,
             14},
            {ui::kNoId, ui::ControlKind::GroupBox, "Einstellungen:", 0, 5, 175, 201, 67},
            {ui::kNoId, ui::ControlKind::Label, "Einheit:", 0, 15, 190, 45, 8},
            {2008, ui::ControlKind::Label, "", 0, 67, 190, 77, 8},
            {ui::kNoId, ui::ControlKind::Label, "Gleichung:", 0, 15, 205, 45, 8},
            {2016, ui::ControlKind::Label, "", 0, 67, 205, 100, 8},
            {ui::kNoId, ui::ControlKind::Label, "Alarmschwelle:", 0, 15, 222, 52, 8},
            {1930, ui::ControlKind::Edit, "", s::Right | s::Border | s::AutoHScroll | s::TabStop,
             72, 220, 51, 14},
            {1931, ui::ControlKind::Spin, "",
             s::AlignRight | s::ArrowKeys | s::AutoBuddy | s::NoThousands, 115, 220, 11, 14},
            {1941, ui::ControlKind::ComboBox, "", s::DropDownList | s::VScroll | s::TabStop, 134,
             220, 63, 83},
            {2010, ui::ControlKind::GroupBox, "Alarmdauer:", 0, 228, 175, 200, 48},
            {2011, ui::ControlKind::Label, "Zusätzliche Alarmdauer:", 0, 237, 190, 86, 8},
            {2012, ui::ControlKind::Edit, "", s::Right | s::Border | s::AutoHScroll | s::TabStop,
             326, 188, 32, 14},
            {2013, ui::ControlKind::Spin, "",
             s::AlignRight | s::ArrowKeys | s::AutoBuddy | s::NoThousands | s::SetBuddyInt, 353,
             188, 11, 14},
            {2014, ui::ControlKind::Label, "(Sekunden)", 0, 371, 190, 47, 8},
            {2015, ui::ControlKind::CheckBox, "Nicht bei der Anzeige als Graph verwenden",
             s::TabStop, 237, 206, 170, 10},
            {1, ui::ControlKind::PushButton, "OK", s::DefaultButton | s::TabStop, 402, 228, 50, 14},
            {2, ui::ControlKind::PushButton, "Abbrechen", s::TabStop, 460, 228, 50, 14},
        }};
    return t;
}

} // namespace res
