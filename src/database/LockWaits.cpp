/*
 * Turns off a connection's busy timeout for a scope and recognises the lock failures that then
 * surface at once.
 */
#include "database/LockWaits.h"

#include "database/DbFiles.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>
#include <string>

namespace dbfiles {

LockNotWaitedFor::LockNotWaitedFor(SQLite::Database& db) : mDb(db), mWaitMs(PragmaInt(db, "busy_timeout"))
{
    sqlite3_busy_timeout(db.getHandle(), 0);
}

LockNotWaitedFor::~LockNotWaitedFor() { sqlite3_busy_timeout(mDb.getHandle(), mWaitMs); }

bool IsBusy(const std::exception& e)
{
    const auto* error = dynamic_cast<const SQLite::Exception*>(&e);
    // The low byte is the primary code: SQLITE_BUSY_SNAPSHOT, 517, also masks to 5.
    return error && (error->getErrorCode() & 0xff) == SQLITE_BUSY;
}

} // namespace dbfiles
