#pragma once
// The sample card layout the settings name for a new user
// ("Sample_QSOCard.icf" in the application-data folder). Nothing installs
// it, so editing the active layout writes it first when it is missing.
#include <QString>

namespace samplelayout {

// Whether path names the sample card layout.
bool IsSampleLayout(const QString& path);

// Writes the default layout to path with its picture beside it: the built-in
// background under the layout's picture name, or the file of that name that
// is already there (never replaced). Without either the layout names no
// picture. Throws FileError.
void Create(const QString& path);

} // namespace samplelayout
