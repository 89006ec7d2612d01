#pragma once
// Open band plan and web tools windows, read by the main window's close
// guard and by the web tools' own close. Several of each may be open at
// once, so these count them: closing one of two keeps the guard.
namespace modWindowGuards {

inline int BandPlanOpen = 0;
inline int WebToolsOpen = 0;

} // namespace modWindowGuards
