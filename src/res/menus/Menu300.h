/*
 * Describes the main menu bar and its keyboard shortcuts as constant data, together with the
 * positions that code needs to find its way in the bar. The two functions each build their table
 * on the first call and return a reference to the same object afterwards. The position constants
 * and the nested lists must agree: moving, adding or removing an entry ahead of a named position
 * means changing the constant too.
 */
#pragma once
// Menu 300: the menu bar of the main window, and accelerator table 300. The frame rebuilds the
// tail of "&Geräte", the tail of "Einstellungen Messkurven" and the fifth item of "A&nsicht"
// for the devices and screens of the current log; the positions below are what it relies on.
#include "ui/MenuTemplate.h"

namespace res
{

// Numbers both the menu and the accelerator table below, so a change here renumbers the two
// together.
inline constexpr int kMenuMain = 300;

// Positions in the menu bar that the frame's menu rebuild works on.
inline constexpr int kMainMenuDevicesPos = 1;      // "&Geräte"
// Positions count from 0: "&Datei" is 0, "&Geräte" 1, "&Aufzeichnung" 2 and "A&nsicht" 3.
inline constexpr int kMainMenuViewPos = 3;         // "A&nsicht"
// Separators count as items. Entries at position 2 and above are the variable tail.
inline constexpr int kDeviceMenuFixedItems = 2;    // "Anschlusseinstellungen..." and a separator
// Counted inside "A&nsicht", where the separator after the two "Zeige" entries takes position 2
// and so puts this popup at 3.
inline constexpr int kViewMenuPlotSettingsPos = 3; // "Einstellungen Messkurven"
// Id 2483 at this position also occurs in menus 2151 and 2152, so renumbering it concerns all
// three.
inline constexpr int kViewMenuDashboardPos = 4;    // the dashboard entry
// Four commands and two separators make 6, so the first per-plot menu lands at position 6, right
// after the closing separator.
inline constexpr int kPlotSettingsFixedItems = 6;  // the items before the per-plot menus

// The template is const, so entries for a particular log cannot be added through this reference.
inline const ui::MenuTemplate& Menu300()
{
    using ui::MenuPopup;
    using ui::MenuSeparator;
    static const ui::MenuTemplate t{
        kMenuMain,
        {
            MenuPopup("&Datei",
                      {
                          {57600, "&Neu\tCtrl+N"},
                          {57601, "&Öffnen...\tCtrl+Ö"},
                          {57603, "&Speichern\tCtrl+S"},
                          {57604, "Speichern &unter...\tCtrl+A"},
                          MenuSeparator(),
                          {2181, "Exportieren nach (*.csv, *.txt) ..."},
                          MenuSeparator(),
                          {57607, "&Drucken...\tCtrl+D"},
                          {57609, "Druckvorschau"},
                          {57606, "Druckeinstellungen..."},
                          MenuSeparator(),
                          {2183, "Programmeinstellungen..."},
                          MenuSeparator(),
                          {57665, "&Beenden"},
                      }),
            MenuPopup("&Geräte",
                      {
                          {2184, "Anschlusseinstellungen..."},
                          MenuSeparator(),
                      }),
            MenuPopup("&Aufzeichnung",
                      {
                          {2344, "&Aufzeichnung starten/stoppen"},
                          {2345, "&Pause/Fortfahren"},
                          MenuSeparator(),
                          {2202, "Datei-Kommentare zufügen..."},
                      }),
            MenuPopup("A&nsicht",
                      {
                          {2371, "Zeige &Messkurven"},
                          {2372, "Zeige &Instrumente"},
                          MenuSeparator(),
                          MenuPopup("Einstellungen Messkurven",
                                    {
                                        {7301, "&Neue Messkurve einfügen..."},
                                        MenuSeparator(),
                                        {6101, "&Rechts-Klick für Markierungen"},
                                        {6201, "&Letzte Markierung löschen"},
                                        {6301, "&Alle Markierungen löschen"},
                                        MenuSeparator(),
                                    }),
                          {2483, "Einstellungen Instrumente"},
                          MenuSeparator(),
                          MenuPopup("&Symbolleiste",
                                    {
                                        {1350, "&Kleine Icons"},
                                        {1351, "&Mittlere Icons"},
                                        {1352, "&Große Icons"},
                                    }),
                      }),
            MenuPopup("Hilf&e",
                      {
                          {2362, "Velmarist Data Logger &Schnell-Hilfe..."},
                          {2492, "VELMARIST Data Logger (VMR) &Hilfe..."},
                          {2493, "VELMARIST Data Logger (VMR) H&ilfe... (online)"},
                          MenuSeparator(),
                          {2494, "Zur &Velmarist Homepage... (online)"},
                          {2495, "Zum Velmarist Software &Update... (online)"},
                          {2496, "Auf VMR Software Updates prüfen ..."},
                          MenuSeparator(),
                          {57664, "&Über den VELMARIST Data Logger..."},
                      }),
        },
    };
    return t;
}

// Maps a key with Ctrl to a command id. Ctrl+N gives 57600, the id that "&Neu" carries in the
// menu, so one handler can serve both ways in.
inline const ui::AcceleratorTable& Accelerator300()
{
    using ui::acc::Ctrl;
    static const ui::AcceleratorTable t{
        kMenuMain,
        {
            {'N', Ctrl, 57600},
            {'O', Ctrl, 2180},
            {'P', Ctrl, 57607},
            {'S', Ctrl, 57603},
            {'A', Ctrl, 57604},
        },
    };
    return t;
}

} // namespace res
