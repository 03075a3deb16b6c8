#pragma once
// Menu 2152: a dashboard screen while no device of the log has a signal.
#include "ui/MenuTemplate.h"

namespace res
{

inline const ui::MenuTemplate& Menu2152()
{
    using ui::MenuPopup;
    static const ui::MenuTemplate t{
        2152,
        {
            MenuPopup("&Instrumentenansicht",
                      {
                          {2483, "Einstellungen Instrumente"},
                      }),
        },
    };
    return t;
}

} // namespace res
