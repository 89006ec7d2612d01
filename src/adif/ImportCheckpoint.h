#pragma once
// The newest contact of the log (by stored date, time and key): the panel
// line "Newest QSO: ..." and the sort key that the Import command compares
// with a file's modification time before it imports.
#include <QString>

namespace SQLite {
class Database;
}

namespace adif {

// The panel line for the connection (nullptr: not connected). Database
// errors give "Newest QSO: unknown"; nothing else is caught.
QString CheckpointLine(SQLite::Database* db);
// "YYYY-MM-DD HH:MM" or "YYYY-MM-DD", or empty when there is nothing to
// compare with (no connection, no contact, no date, a database error).
QString NewestSortKey(SQLite::Database* db);

// The file's modification time in UTC as "YYYY-MM-DD HH:MM:SS", the form
// the stored contact times (UTC) compare with; empty when it has none.
QString FileStampUtc(const QString& path);
// True when the stamp, cut to the key's length, is not after the key: the
// file may mostly hold contacts already in the log.
bool FileMayRepeatImport(const QString& fileStamp, const QString& newestKey);

} // namespace adif
