#include "database/ChangeLog.h"

#include "database/ContactsSchema.h"
#include "database/RawStatement.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Savepoint.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <sqlite3.h>
#include <string>

namespace changelog {

bool Has(SQLite::Database& db)
{
    std::string names = std::string("'") + ContactsSchema::kChangeLogTable + "'";
    for (const char* trigger : ContactsSchema::kChangeLogTriggers)
        names += std::string(", '") + trigger + "'";
    SQLite::Statement q(db, "SELECT COUNT(*) FROM sqlite_schema WHERE type IN ('table', 'trigger') AND name IN ("
                                + names + ")");
    return q.executeStep() && q.getColumn(0).getInt64() == qint64(std::size(ContactsSchema::kChangeLogTriggers)) + 1;
}

void Ensure(SQLite::Database& db)
{
    if (Has(db))
        return;
    SQLite::Savepoint savepoint(db, "contacts_change_log");
    for (const char* trigger : ContactsSchema::kChangeLogTriggers)
        db.exec(std::string("DROP TRIGGER IF EXISTS ") + trigger);
    db.exec(std::string("DROP TABLE IF EXISTS ") + ContactsSchema::kChangeLogTable);
    for (const std::string& statement : ContactsSchema::CreateChangeLog())
        db.exec(statement);
    savepoint.release();
}

std::optional<qint64> Position(SQLite::Database& db)
{
    if (!sqlite3_get_autocommit(db.getHandle()) || !Has(db))
        return std::nullopt;
    // AUTOINCREMENT keeps the last number given, also once its entry is dropped.
    SQLite::Statement q(db, "SELECT seq FROM sqlite_sequence WHERE name = ?");
    q.bind(1, ContactsSchema::kChangeLogTable);
    return q.executeStep() ? q.getColumn(0).getInt64() : 0;
}

std::optional<Written> Since(SQLite::Database& db, qint64 position, qint64 cap)
{
    const std::optional<qint64> now = Position(db);
    if (!now || *now < position)
        return std::nullopt;
    Written written{{}, *now};
    if (*now == position)
        return written;
    if (*now - position > cap)
        return std::nullopt;
    dbraw::Statement q(db, "SELECT PriKey FROM ContactsChanges WHERE Seq > ? AND Seq <= ?");
    q.bind(1, int64_t(position));
    q.bind(2, int64_t(*now));
    qint64 entries = 0;
    while (q.step()) {
        written.keys.push_back(q.int64(0));
        ++entries;
    }
    // Numbers follow one another without a gap: one missing was dropped.
    if (entries != *now - position)
        return std::nullopt;
    std::sort(written.keys.begin(), written.keys.end());
    written.keys.erase(std::unique(written.keys.begin(), written.keys.end()), written.keys.end());
    return written;
}

} // namespace changelog
