#pragma once
// Menu 2133: the commands of a device of type 4. Each id is the base of a range of thirteen; the
// frame adds the device's index in the log and inserts the user-input-2 submenu (menu 2134) at
// kMenu2133Input2Pos, right after the pressure ranges.
#include "ui/MenuTemplate.h"

namespace res
{

inline constexpr int kMenu2133Input2Pos = 8;

inline const ui::MenuTemplate& Menu2133()
{
    using ui::MenuPopup;
    using ui::MenuSeparator;
    static const ui::MenuTemplate t{
        2133,
        {
            MenuPopup("Gerät",
                      {
                          {5701, "&Einheiten :: Einstellungen..."},
                          {6501, "D&rehzahl :: Einstellungen"},
                          {3801, " 50 &psi Sensor (psi/inHg)"},
                          {4101, " 75 psi &Sensor (psi/inHg)"},
                          {4201, "150 psi Sensor (psi/&inHg)"},
                          {3851, " 3.5 &bar Sensor (bar/mmHg)"},
                          {4151, " 5.0 bar S&ensor (bar/mmHg)"},
                          {4251, "10.0 bar Sensor (bar/&mmHg)"},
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
                          {5801, "Rq-7 auf &Werkseinstellungen zurücksetzen"},
                      }),
        },
    };
    return t;
}

} // namespace res
