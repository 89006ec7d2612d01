#pragma once
// File-level helpers for the contacts database: where a connection's file
// lies, its side files, moves that never overwrite, copies that replace
// their target only once complete, and the online backup of a live database.
// Failures are FileError (file system) or DbError (SQLite).
#include <QString>
#include <QStringList>
#include <memory>

namespace SQLite {
class Database;
}

namespace dbfiles {

// The absolute path of the file the connection is open on ("" for none).
QString DatabaseFileOf(SQLite::Database* db);

// "-wal", "-shm", "-journal": the files SQLite keeps beside a database.
const QStringList& SideFileSuffixes();
// Whether any side file of the named database exists in the folder.
bool HasSideFile(const QString& folder, const QString& databaseName);
// Removes a discarded scratch database together with its side files.
void RemoveScratchDatabase(const QString& path);

// Opens an existing database read-write; never creates an empty one.
std::unique_ptr<SQLite::Database> OpenExisting(const QString& path);
// Creates (or opens) a database file read-write.
std::unique_ptr<SQLite::Database> OpenOrCreate(const QString& path);

// Renames a file; refuses to overwrite an existing target.
void MoveFile(const QString& from, const QString& to);
// Whether the two paths name the same existing file.
bool IsSameFile(const QString& a, const QString& b);
// Copies source over target through a temporary file in the target's
// folder, renamed over the target only when the copy is complete.
void CopyReplacing(const QString& source, const QString& target);
// Copies a live database (its write-ahead log included) with SQLite's
// online backup into a temporary file, then renames it over target.
void BackupDatabaseTo(SQLite::Database& source, const QString& target);

// "SELECT COUNT(*) AS C FROM Contacts"; -1 when no row comes back.
qint64 CountContacts(SQLite::Database& db);

} // namespace dbfiles
