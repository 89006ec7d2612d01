#include "database/WriteStamp.h"

#include "core/App.h"
#include "database/ListIndexes.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

namespace dbstamp {

WriteStamp Of(SQLite::Database& db)
{
    WriteStamp stamp;
    stamp.generation = App().dbGeneration();
    // The search index's merge steps write no contact.
    stamp.changes = listindexes::ContentChanges(db);
    stamp.inTransaction = !sqlite3_get_autocommit(db.getHandle());
    // Rises with every commit to the file from another connection.
    SQLite::Statement version(db, "PRAGMA data_version");
    if (version.executeStep())
        stamp.dataVersion = static_cast<unsigned>(version.getColumn(0).getInt64());
    return stamp;
}

} // namespace dbstamp
