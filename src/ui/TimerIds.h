#pragma once
// The window timer ids of the system; each id belongs to one window.
namespace ui
{
inline constexpr int kTimerLedBlink = 1001;           // a status lamp's blinking
inline constexpr int kTimerAboutReport = 28817;       // about box, 150 ms, device report
inline constexpr int kTimerConnectPoll = 28818;       // connection dialog poll, 555 ms
inline constexpr int kTimerViewFirstScan = 28821;     // view, 150 ms, first scanner start
inline constexpr int kTimerSplash = 28822;            // splash window, 3750 ms
inline constexpr int kTimerStartupNotice = 28823;     // main frame, 3500 ms
inline constexpr int kTimerViewRedraw = 28824;        // view redraw
inline constexpr int kTimerViewRestartRecord = 28825; // view, restart after a delayed guard
inline constexpr int kTimerViewRefresh = 28826;       // view refresh, the refresh period
inline constexpr int kTimerViewIdle = 28827;          // view, 240000 ms
inline constexpr int kTimerViewAutoDetect = 28828;    // view, 1500 ms, auto-detection
inline constexpr int kTimerLinearWbGraph = 28829;     // linear wideband graph, 500 ms
} // namespace ui
