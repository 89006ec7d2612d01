#pragma once
// What the schema of a connection holds: its tables, indexes, views and
// triggers as sqlite_schema names them.
#include <optional>
#include <string>

namespace SQLite {
class Database;
}

namespace dbschema {

// The statement that made the object of that type and name; none when the
// schema has no such object.
std::optional<std::string> StoredSql(SQLite::Database& db, const char* type, const std::string& name);
bool Has(SQLite::Database& db, const char* type, const std::string& name);

} // namespace dbschema
