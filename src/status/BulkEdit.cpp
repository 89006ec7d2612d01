#include "status/BulkEdit.h"

#include "database/WriteScope.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace bulkedit {

QString UpdateSql(int field, bool currentGiven, bool matchCase)
{
    const QString column = QString::fromLatin1(kFields[field].column);
    const QString value = QStringLiteral("IFNULL(") + column + QStringLiteral(", '')");
    QString sql = QStringLiteral("UPDATE Contacts SET ") + column + QStringLiteral(" = ? WHERE PriKey = ? ");
    if (currentGiven)
        sql += QStringLiteral("AND ") + value + QStringLiteral(" = ? COLLATE ")
               + (matchCase ? QStringLiteral("BINARY ") : QStringLiteral("NOCASE "));
    return sql + QStringLiteral("AND ") + value + QStringLiteral(" <> ? COLLATE BINARY");
}

qint64 Apply(SQLite::Database& db, int field, const QList<qint64>& keys, const QString& currentValue,
             const QString& newValue, bool matchCase)
{
    const bool currentGiven = !currentValue.isEmpty();
    const std::string current = currentValue.toStdString();
    const std::string value = newValue.toStdString();
    dbwrite::Scope scope(db); // all or nothing
    // One statement for the whole run, bound afresh per key.
    SQLite::Statement update(db, UpdateSql(field, currentGiven, matchCase).toStdString());
    qint64 changed = 0;
    for (const qint64 key : keys) {
        int i = 0;
        update.bind(++i, value);
        update.bind(++i, static_cast<int64_t>(key));
        if (currentGiven)
            update.bind(++i, current);
        update.bind(++i, value);
        changed += update.exec(); // the statement's own count, as changes() gives it
        update.reset();
    }
    scope.commit();
    return changed;
}

} // namespace bulkedit
