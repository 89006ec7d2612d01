// The pending activations and the two small queries on pending contacts.
#include "pota/PendingActivations.h"

#include "core/App.h"
#include "core/Errors.h"
#include "core/modLog.h"
#include "mainwindow/Window1.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

namespace {

// NULL parts of the unique key read as empty text, so a contact without a
// mode still counts once instead of vanishing from the unique count.
constexpr const char* kActivationsSql =
    "SELECT ContactDate, UPPER(TRIM(COALESCE(My_Sig_Info, ''))) AS MyPark, COUNT(*) AS QSOCount, "
    "COUNT(DISTINCT UPPER(TRIM(COALESCE(Callsign, ''))) || '|' || UPPER(TRIM(COALESCE(Band, ''))) || '|' || "
    "UPPER(TRIM(COALESCE(Mode, ''))) || '|' || UPPER(TRIM(COALESCE(Sig_Info, '')))) AS UniqueQSOCount "
    "FROM Contacts WHERE POTA_Logged='Y' "
    "GROUP BY ContactDate, UPPER(TRIM(COALESCE(My_Sig_Info, ''))) ORDER BY ContactDate ASC, MyPark ASC";

QString text(const SQLite::Statement& query, int column)
{
    const SQLite::Column c = query.getColumn(column);
    return QString::fromUtf8(c.getText(), c.getBytes());
}

} // namespace

namespace pota {

QString ActivationStatus(const PendingPOTAActivation& activation)
{
    return activation.UniqueQSOCount >= 10 ? QStringLiteral("SUCCESS") : QStringLiteral("ATTEMPT");
}

} // namespace pota

QList<PendingPOTAActivation> Window1::BuildPendingActivations()
{
    QList<PendingPOTAActivation> result;
    SQLite::Database* db = App().db();
    if (!db)
        return result;
    try {
        SQLite::Statement query(*db, kActivationsSql);
        while (query.executeStep()) {
            PendingPOTAActivation a;
            a.ContactDate = text(query, 0).trimmed();
            a.MyPark = text(query, 1).trimmed();
            a.QSOCount = query.getColumn(2).getInt64();
            a.UniqueQSOCount = query.getColumn(3).getInt64();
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
        SQLite::Statement query(*db, "SELECT COUNT(DISTINCT ContactDate) AS DateCount FROM Contacts WHERE POTA_Logged='Y'");
        return query.executeStep() ? query.getColumn(0).getInt64() : 0;
    } catch (const DbError& e) {
        modLog::Write(QStringLiteral("CurrentPOTADateCount failed: ") + errorText(e));
        return 0;
    }
}
