#pragma once
// Open flags of the band plan and web tools windows, read by the main
// window's close guard; each window sets its flag while it is open.
namespace modWindowGuards {

inline bool BandPlanOpen = false;
inline bool WebToolsOpen = false;

} // namespace modWindowGuards
