/*
 * Hands out the build's application key unless a test has put a non-null key in its place.
 */
#include "logbooks/modClubLog.h"

#include "logbooks/LogbookBuildConfig.h"

namespace modClubLog {

namespace {
QString gKeyForTesting;
}

QString APIKey()
{
    if (!gKeyForTesting.isNull())
        return gKeyForTesting;
    return QStringLiteral(ORVANDEL_CLUBLOG_API_KEY);
}

void SetAPIKeyForTesting(const QString& key) { gKeyForTesting = key; }

} // namespace modClubLog
