#pragma once
// The three paths that Show File Locations passes to the file locations
// window, worked out without a window.
#include <QString>

namespace fileLocations {

// The card picture's path: empty unless both the card layout path and the
// IMAGEFILE value are non-blank; the picture beside an existing card layout
// file (an absolute IMAGEFILE stays as it is), else the IMAGEFILE value as
// it stands.
QString CardImagePath(const QString& layoutPath, const QString& imageFile);

} // namespace fileLocations
