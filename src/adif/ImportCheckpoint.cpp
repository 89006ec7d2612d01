/*
 * Reports the newest stored contact, as a display line and as a sort key, and compares that key
 * with a file's UTC modification time to tell whether the file may hold contacts already imported.
 * Database errors become neutral results instead of reaching the caller.
 */
#include "adif/ImportCheckpoint.h"

#include "core/Errors.h"

#include <QDateTime>
#include <QFileInfo>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <optional>

namespace adif {

namespace {

struct Newest {
    QString date, time;
};

std::optional<Newest> readNewest(SQLite::Database& db)
{
    // Text order is time order only for dates stored as yyyy-MM-dd; PriKey decides between equal
    // times.
    SQLite::Statement q(db, "SELECT ContactDate, ContactTime FROM Contacts "
                            "ORDER BY ContactDate DESC, ContactTime DESC, PriKey DESC LIMIT 1");
    if (!q.executeStep())
        return std::nullopt;
    return Newest{QString::fromUtf8(q.getColumn(0).getText()).trimmed(),
                  QString::fromUtf8(q.getColumn(1).getText()).trimmed()};
}

} // namespace

QString CheckpointLine(SQLite::Database* db)
{
    if (!db)
        return QStringLiteral("Newest QSO: None");
    try {
        const auto newest = readNewest(*db);
        if (!newest)
            return QStringLiteral("Newest QSO: none");
        QString shown = newest->date;
        if (!newest->time.isEmpty())
            shown += u' ' + newest->time;
        return QStringLiteral("Newest QSO: ") + shown;
    } catch (const DbError&) {
        return QStringLiteral("Newest QSO: unknown");
    }
}

QString NewestSortKey(SQLite::Database* db)
{
    if (!db)
        return {};
    try {
        const auto newest = readNewest(*db);
        if (!newest || newest->date.isEmpty())
            return {};
        return newest->time.isEmpty() ? newest->date : newest->date + u' ' + newest->time;
    } catch (const DbError&) {
        return {};
    }
}

QString FileStampUtc(const QString& path)
{
    const QDateTime modified = QFileInfo(path).lastModified();
    if (!modified.isValid())
        return {};
    return modified.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool FileMayRepeatImport(const QString& fileStamp, const QString& newestKey)
{
    if (newestKey.isEmpty())
        return false;
    // The stamp is cut to the key's precision. With key "2024-01-31 12:34", a stamp of "2024-01-31
    // 12:34:56" compares equal and gives true; "12:35:00" that day gives false. An empty stamp
    // also gives true.
    return !(fileStamp.left(newestKey.size()) > newestKey);
}

} // namespace adif
