/*
 * Reads object definitions from sqlite_schema and remakes triggers whose text differs. StoredSql
 * is the one lookup; NotAsMade picks the triggers to pass to MakeAnew.
 */
#include "database/SchemaObjects.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace dbschema {

std::optional<std::string> StoredSql(SQLite::Database& db, const char* type, const std::string& name)
{
    SQLite::Statement q(db, "SELECT sql FROM sqlite_schema WHERE type = ? AND name = ?");
    q.bind(1, type);
    q.bind(2, name);
    if (!q.executeStep())
        return std::nullopt;
    return q.getColumn(0).getString();
}

bool Has(SQLite::Database& db, const char* type, const std::string& name)
{
    return StoredSql(db, type, name).has_value();
}

bool IsAsMade(SQLite::Database& db, const char* type, const std::string& name, const std::string& sql)
{
    // A missing object compares unequal to any text, so it counts as not as made.
    return StoredSql(db, type, name) == sql;
}

std::vector<Trigger> NotAsMade(SQLite::Database& db, const std::vector<Trigger>& triggers)
{
    std::vector<Trigger> other;
    for (const Trigger& trigger : triggers) {
        if (!IsAsMade(db, "trigger", trigger.name, trigger.sql))
            other.push_back(trigger);
    }
    return other;
}

// Opens no transaction: a caller that needs all or nothing must hold one.
void MakeAnew(SQLite::Database& db, const std::vector<Trigger>& triggers)
{
    for (const Trigger& trigger : triggers) {
        // The name must be the one the statement creates, or the old trigger stays and the CREATE
        // fails.
        db.exec("DROP TRIGGER IF EXISTS \"" + trigger.name + "\"");
        db.exec(trigger.sql);
    }
}

} // namespace dbschema
