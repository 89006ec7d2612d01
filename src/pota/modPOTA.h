#pragma once
// The park list and the POTA logger's open flag.
namespace modPOTA {

// True while the POTA logger window is open (the main window's close guard reads it).
inline bool POTAActive = false;

// Makes sure the park list file exists in the application-data folder and loads it.
void EnsureInitialParkList();

} // namespace modPOTA
