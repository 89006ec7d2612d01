// The pending activations and the two small queries on pending contacts.
#include "pota/PendingActivations.h"
#include "pota/PotaReportSql.h"

#include "core/App.h"
#include "core/Errors.h"
#include "core/modLog.h"
#include "mainwindow/Window1.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

namespace {

// Takes the length from the column instead of searching for a terminator, so a text with an
// embedded zero character stays whole. NULL gives an empty text.
QString text(const SQLite::Statement& query, int column)
{
    const SQLite::Column c = query.getColumn(column);
    return QString::fromUtf8(c.getText(), c.getBytes());
}

} // namespace

namespace pota {

QString ActivationStatus(const PendingPOTAActivation& activation)
{
    // Repeated contacts do not help: 12 contacts with 9 unique ones are still an attempt.
    return activation.UniqueQSOCount >= 10 ? QStringLiteral("SUCCESS") : QStringLiteral("ATTEMPT");
}

} // namespace pota

// Gives an empty list when no database is open. A database error is logged, not thrown, and the
// activations read before it are returned.
QList<PendingPOTAActivation> Window1::BuildPendingActivations()
{
    QList<PendingPOTAActivation> result;
    SQLite::Database* db = App().db();
    if (!db)
        return result;
    try {
        SQLite::Statement query(*db, pota::kActivationsSql);
        while (query.executeStep()) {
            PendingPOTAActivation a;
            // Columns are read by position, so kActivationsSql has to deliver date, own park, all
            // contacts and unique contacts in this order.
            a.ContactDate = text(query, 0).trimmed();
            a.MyPark = text(query, 1).trimmed();
            a.QSOCount = query.getColumn(2).getInt64();
            a.UniqueQSOCount = query.getColumn(3).getInt64();
            // 12 contacts with 9 unique ones leave 3 possible duplicates.
            a.PossibleDuplicateCount = a.QSOCount - a.UniqueQSOCount;
            result << a;
        }
    } catch (const DbError& e) {
        modLog::Write(QStringLiteral("BuildPendingActivations failed: ") + errorText(e), true);
    }
    return result;
}

QString Window1::CurrentPOTAActivationDate()
{
    SQLite::Database* db = App().db();
    if (!db)
        return {};
    try {
        SQLite::Statement query(*db, "SELECT MAX(ContactDate) AS ActivationDate FROM Contacts WHERE POTA_Logged='Y'");
        if (!query.executeStep())
            return {};
        // "2024-05-01" becomes "20240501". Without pending contacts MAX still returns one row,
        // holding NULL, which ends as an empty text.
        return text(query, 0).trimmed().remove(QLatin1Char('-'));
    } catch (const DbError& e) {
        modLog::Write(QStringLiteral("CurrentPOTAActivationDate failed: ") + errorText(e));
        return {};
    }
}

qint64 Window1::CurrentPOTADateCount()
{
    SQLite::Database* db = App().db();
    if (!db)
        return 0;
    try {
        // COUNT(DISTINCT) skips NULL, so contacts without a stored date add nothing to the number.
        SQLite::Statement query(*db, "SELECT COUNT(DISTINCT ContactDate) AS DateCount FROM Contacts WHERE POTA_Logged='Y'");
        return query.executeStep() ? query.getColumn(0).getInt64() : 0;
    } catch (const DbError& e) {
        modLog::Write(QStringLiteral("CurrentPOTADateCount failed: ") + errorText(e));
        return 0;
    }
}
