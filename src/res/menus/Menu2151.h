/*
 * Builds one popup whose first five entries change the instruments at the four corners and in the
 * centre, and whose last entry, set off by a separator, changes the bar display at the bottom.
 */
#pragma once
// Menu 2151: the instruments of a dashboard screen, when the log's devices have signals.
#include "ui/MenuTemplate.h"

namespace res
{

inline const ui::MenuTemplate& Menu2151()
{
    using ui::MenuPopup;
    using ui::MenuSeparator;
    // Built on the first call and then shared, so callers may keep the reference.
    static const ui::MenuTemplate t{
        2151,
        {
            MenuPopup("&Instrumentenansicht",
                      {
                          {2481, "Instrument oben &links ändern..."},
                          {2482, "Instrument oben &rechts ändern..."},
                          {2483, "Instrument in der &Mitte ändern..."},
                          {2484, "Instrument unten l&inks ändern..."},
                          {2485, "Instrument unten r&echts ändern..."},
                          MenuSeparator(),
                          {2486, "&Balkenanzeige unten ändern..."},
                      }),
        },
    };
    return t;
}

} // namespace res
