#pragma once
// Menu 2132: the commands of a device of type 3. Each id is the base of a range of
// thirteen; the frame adds the device's index in the log.
#include "ui/MenuTemplate.h"

namespace res
{

inline const ui::MenuTemplate& Menu2132()
{
    using ui::MenuPopup;
    using ui::MenuSeparator;
    static const ui::MenuTemplate t{
        2132,
        {
            MenuPopup("Gerät",
                      {
                          {5201, "Sprungpunkt &Verschiebung..."},
                          {5101, "&Sprungpunkt auf 14.7 AFR / 1.0 Lambda zurücksetzen"},
                          MenuSeparator(),
                          {13101, "Linearer Breitbandausgang :: &Setup"},
                          {14101, "CAN Bus :: &Setup"},
                      }),
        },
    };
    return t;
}

} // namespace res
