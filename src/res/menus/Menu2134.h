#pragma once
// Menu 2134: the sensor presets of user input 2 of a device of type 4. The frame adds the
// device's index to the ids and appends the temperature and voltage presets (ids 11101 + 100 * i,
// texts 2961 + i) and a note.
#include "ui/MenuTemplate.h"

namespace res
{

inline constexpr int kInput2RuntimePresetCount = 10;
inline constexpr int kInput2RuntimePresetBase = 11101;
inline constexpr int kInput2RuntimePresetStep = 100;

inline const ui::MenuTemplate& Menu2134()
{
    using ui::MenuPopup;
    static const ui::MenuTemplate t{
        2134,
        {
            MenuPopup("Benutzereingang &2 :: Sensor",
                      {
                          {8001, "0.0 to 5.0 Volt"},
                          {8401, "50 psi Ladedrucksensor (in psi/inHg)"},
                          {8501, "75 psi Ladedrucksensor (in psi/inHg)"},
                          {8601, "150 psi Drucksensor (in psi/inHg)"},
                          {8421, "50 psi Ladedrucksensor (in kPa)"},
                          {8521, "75 psi Ladedrucksensor (in kPa)"},
                          {8451, "3.5 bar Ladedrucksensor (in bar/mmHg)"},
                          {8551, "5.0 bar Ladedrucksensor (in bar/mmHg)"},
                          {8651, "10.0 bar Drucksensor (in bar/mmHg)"},
                          {8471, "3.5 bar Ladedrucksensor (in kPa)"},
                          {8571, "5.0 bar Ladedrucksensor (in kPa)"},
                      }),
        },
    };
    return t;
}

} // namespace res
