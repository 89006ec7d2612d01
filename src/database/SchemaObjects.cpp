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

} // namespace dbschema
