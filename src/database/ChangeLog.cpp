#include "database/ChangeLog.h"

#include "database/ContactsSchema.h"
#include "database/RawStatement.h"
#include "database/SchemaObjects.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Savepoint.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <sqlite3.h>
#include <string>

namespace changelog {
namespace {

// The change log as this version makes it.
struct Made {
    std::string table;
    std::vector<dbschema::Trigger> triggers;
};

Made AsMade()
{
    const std::vector<std::string> statements = ContactsSchema::CreateChangeLog();
    Made made{statements.front(), {}};
    for (size_t i = 0; i < std::size(ContactsSchema::kChangeLogTriggers); ++i)
        made.triggers.push_back({ContactsSchema::kChangeLogTriggers[i], statements[i + 1]});
    return made;
}

bool TableAsMade(SQLite::Database& db, const Made& made)
{
    return dbschema::IsAsMade(db, "table", ContactsSchema::kChangeLogTable, made.table);
}

qint64 SchemaVersion(SQLite::Database& db)
{
    SQLite::Statement q(db, "PRAGMA schema_version");
    return q.executeStep() ? q.getColumn(0).getInt64() : 0;
}

// The last entry's number and the schema's version, in one statement so
// that both are of one moment. AUTOINCREMENT keeps the last number given,
// also once its entry is dropped.
std::optional<Place> ReadPlace(SQLite::Database& db)
{
    SQLite::Statement q(db, "SELECT (SELECT seq FROM sqlite_sequence WHERE name = ?), schema_version "
                            "FROM pragma_schema_version");
    q.bind(1, ContactsSchema::kChangeLogTable);
    if (!q.executeStep())
        return std::nullopt;
    return Place{q.getColumn(0).getInt64(), q.getColumn(1).getInt64()};
}

} // namespace

bool Has(SQLite::Database& db)
{
    const Made made = AsMade();
    return TableAsMade(db, made) && dbschema::NotAsMade(db, made.triggers).empty();
}

void Ensure(SQLite::Database& db)
{
    const Made made = AsMade();
    const bool table = TableAsMade(db, made);
    const std::vector<dbschema::Trigger> triggers = table ? dbschema::NotAsMade(db, made.triggers) : made.triggers;
    if (triggers.empty())
        return;
    SQLite::Savepoint savepoint(db, "contacts_change_log");
    if (!table) {
        // Its trim trigger goes with it.
        db.exec(std::string("DROP TABLE IF EXISTS ") + ContactsSchema::kChangeLogTable);
        db.exec(made.table);
    }
    dbschema::MakeAnew(db, triggers);
    savepoint.release();
}

std::optional<Place> Position(SQLite::Database& db)
{
    if (!sqlite3_get_autocommit(db.getHandle()))
        return std::nullopt;
    // The place, then the objects, each read by a statement of its own.
    // Whole at the check, the change log was whole from the place on unless
    // another connection dropped or made a trigger in between, which moves
    // the version on: Since, which checks the version, then tells nothing.
    const std::optional<Place> place = ReadPlace(db);
    if (!place || !Has(db))
        return std::nullopt;
    return place;
}

std::optional<Written> Since(SQLite::Database& db, const Place& position, qint64 cap)
{
    if (!sqlite3_get_autocommit(db.getHandle()))
        return std::nullopt;
    // The schema as it was at `position`: the change log is still the one
    // Position found whole there, so it need not be looked over again.
    const std::optional<Place> now = ReadPlace(db);
    if (!now || now->schema != position.schema || now->entry < position.entry)
        return std::nullopt;
    Written written{{}, *now};
    if (now->entry == position.entry)
        return written;
    if (now->entry - position.entry > cap)
        return std::nullopt;
    dbraw::Statement q(db, "SELECT PriKey FROM ContactsChanges WHERE Seq > ? AND Seq <= ?");
    q.bind(1, int64_t(position.entry));
    q.bind(2, int64_t(now->entry));
    qint64 entries = 0;
    while (q.step()) {
        written.keys.push_back(q.int64(0));
        ++entries;
    }
    // Numbers follow one another without a gap: one missing was dropped.
    // The schema still the same: the entries were read from the change log
    // the numbers belong to.
    if (entries != now->entry - position.entry || SchemaVersion(db) != now->schema)
        return std::nullopt;
    std::sort(written.keys.begin(), written.keys.end());
    written.keys.erase(std::unique(written.keys.begin(), written.keys.end()), written.keys.end());
    return written;
}

} // namespace changelog
