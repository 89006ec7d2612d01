#pragma once
// What the schema of a connection holds: its tables, indexes, views and
// triggers as sqlite_schema names them.
#include <optional>
#include <string>
#include <vector>

namespace SQLite {
class Database;
}

namespace dbschema {

// The statement that made the object of that type and name; none when the
// schema has no such object.
std::optional<std::string> StoredSql(SQLite::Database& db, const char* type, const std::string& name);
bool Has(SQLite::Database& db, const char* type, const std::string& name);

// Whether the object is stored as `sql` makes it: SQLite keeps the text it
// was made with, so one made by an older version or another tool (or none)
// is told apart from the one this version makes.
bool IsAsMade(SQLite::Database& db, const char* type, const std::string& name, const std::string& sql);

// A trigger by its name and the statement that makes it.
struct Trigger {
    std::string name;
    std::string sql;
};
// Those of `triggers` not stored as their statement makes them.
std::vector<Trigger> NotAsMade(SQLite::Database& db, const std::vector<Trigger>& triggers);
// Makes each anew from its statement (one of its name is dropped first).
void MakeAnew(SQLite::Database& db, const std::vector<Trigger>& triggers);

} // namespace dbschema
