#pragma once
// The program's own Club Log application key, from the build option
// ORVANDEL_CLUBLOG_API_KEY (empty in a build without one).
#include <QString>

namespace modClubLog {

QString APIKey();
// Tests only: another key (a null string goes back to the build's).
void SetAPIKeyForTesting(const QString& key);

} // namespace modClubLog
