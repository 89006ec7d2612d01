#pragma once
// The fixed script of the map page that turns its data into markers,
// popups and lines.

namespace mappage {

extern const char* const kDrawScript;

} // namespace mappage
