#pragma once
// Menu 2131: the commands of a device of type 1 (version 1.0). 2331 is a single command; the
// RPM item is the base of a range of thirteen.
#include "ui/MenuTemplate.h"

namespace res
{

inline constexpr int kCommandDeviceUpgradeInfo = 2331;

inline const ui::MenuTemplate& Menu2131()
{
    using ui::MenuPopup;
    using ui::MenuSeparator;
    static const ui::MenuTemplate t{
        2131,
        {
            MenuPopup("Gerät",
                      {
                          {6501, "D&rehzahl :: Einstellungen"},
                          MenuSeparator(),
                          {kCommandDeviceUpgradeInfo,
                           "&Kontaktiere Velmarist für weitere Informationen..."},
                      }),
        },
    };
    return t;
}

} // namespace res
