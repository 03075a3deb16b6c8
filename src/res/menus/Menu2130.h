/*
 * Describes a single popup as shared constant data. The ids in it are those for device index 0; as
 * the template is const, the index has to be added to the menu made from it, not to the entries
 * here.
 */
#pragma once
// Menu 2130: the commands of a device of type 2. Each id is the base of a range of thirteen; the
// frame adds the device's index in the log.
#include "ui/MenuTemplate.h"

namespace res
{

inline const ui::MenuTemplate& Menu2130()
{
    using ui::MenuPopup;
    using ui::MenuSeparator;
    // With index 2 the units command 5701 becomes 5703, and subtracting the base gives the index
    // back. The ranges must not overlap: 3801 covers 3801 to 3813, well clear of the next base
    // 3851. A new command needs a base whose thirteen ids are free in the other menus as well.
    static const ui::MenuTemplate t{
        2130,
        {
            MenuPopup("Gerät",
                      {
                          {5701, "&Einheiten :: Einstellungen..."},
                          {6501, "D&rehzahl :: Einstellungen"},
                          {3801, " 50 &psi Sensor (psi/inHg)"},
                          {4101, " 75 psi &Sensor (psi/inHg)"},
                          {3851, " 3.5 &bar Sensor (bar/mmHg)"},
                          {4151, " 5.0 bar S&ensor (bar/mmHg)"},
                          MenuSeparator(),
                          {4501, "Drucksensor :: Kalibrierung &zurücksetzen"},
                          {4601, "Drucksensor :: &Kalibrierung durchführen"},
                          MenuSeparator(),
                          {4801, "&Alarm :: Einstellungen..."},
                          {4901, "Alarm :: Alle &löschen"},
                          MenuSeparator(),
                          {5201, "Sprungpunkt &Verschiebung..."},
                          {5101, "&Sprungpunkt auf 14.7 AFR / 1.0 Lambda zurücksetzen"},
                          MenuSeparator(),
                          {5401, "Sprungsonden Ausgang = Seriensonde (0-1 Volt)"},
                          {5501, "Lineares Breitbandlambda Signal (0-5 Volt)"},
                      }),
        },
    };
    return t;
}

} // namespace res
