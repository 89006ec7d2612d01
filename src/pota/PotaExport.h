#pragma once
// Helpers of the POTA activation export that need no window.
#include <QString>

namespace pota {

// The file name offered for an activation's upload file:
// "CALL@PARK.DATE.adi", with "/", "\" and control characters made "_" so the
// name stays one file name in the chosen folder.
QString SuggestedExportName(const QString& userCall, const QString& park, const QString& date);

} // namespace pota
