#pragma once
// The program's own SQL functions of one argument, made known to a
// connection at their first use. Once known a function stays until the
// connection closes: registering it again while a statement uses it fails.
#include "core/Errors.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>
#include <string>

namespace sqlfunction {

using Body = void (*)(sqlite3_context*, int, sqlite3_value**);

// Registers `name` with the flags (SQLITE_UTF8 and any others) unless the
// connection knows it already; throws DbError when SQLite refuses.
inline void InstallOnce(SQLite::Database& db, const char* name, int flags, Body body)
{
    sqlite3* handle = db.getHandle();
    const std::string probeSql = std::string("SELECT ") + name + "(NULL)";
    sqlite3_stmt* probe = nullptr;
    const int found = sqlite3_prepare_v2(handle, probeSql.c_str(), -1, &probe, nullptr);
    sqlite3_finalize(probe);
    if (found == SQLITE_OK)
        return;
    const int rc = sqlite3_create_function_v2(handle, name, 1, flags, nullptr, body, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw DbError(handle, rc);
}

} // namespace sqlfunction
