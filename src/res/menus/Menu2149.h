#pragma once
// Menu 2149: the commands of one plot control, as its context menu and in the plot settings of
// the main menu. Each id is the base of a range; the control's index is added to it.
#include "ui/MenuTemplate.h"

namespace res
{

inline constexpr int kPlotCommandShowAsPlot = 6901;
inline constexpr int kPlotCommandShowAsText = 7001;
inline constexpr int kPlotCommandShowAsGauge = 7101;
inline constexpr int kPlotCommandLastIndex = 21; // ranges 6901-6922 ... 7901-7922

inline const ui::MenuTemplate& Menu2149()
{
    using ui::MenuPopup;
    using ui::MenuSeparator;
    static const ui::MenuTemplate t{
        2149,
        {
            MenuPopup("Aufzeichnung",
                      {
                          {kPlotCommandShowAsPlot, "Anzeige als &Messkurve"},
                          {kPlotCommandShowAsText, "Anzeige als &Text"},
                          {kPlotCommandShowAsGauge, "Anzeige als &Instrument"},
                          MenuSeparator(),
                          {7301, "&Neue Messkurve einfügen..."},
                          {7401, "Messkurve ä&ndern..."},
                          {7501, "Messkurve &löschen"},
                          MenuSeparator(),
                          {7601, "Nach &oben verschieben"},
                          {7701, "Nach &unten verschieben"},
                          MenuSeparator(),
                          {7801, "Ü&berlappend anzeigen"},
                          {7901, "Nicht überlappend an&zeigen"},
                      }),
        },
    };
    return t;
}

} // namespace res
