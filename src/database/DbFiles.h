#pragma once
// File-level helpers for the contacts database: where a connection's file
// lies, its side files, moves that never overwrite, copies that replace
// their target only once complete, and the online backup of a live database.
// Failures are FileError (file system) or DbError (SQLite).
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace SQLite {
class Database;
}
struct sqlite3_file;

namespace dbfiles {

class Interrupter;

// The absolute path of the file the connection is open on ("" for none).
QString DatabaseFileOf(SQLite::Database* db);
// A setting of the connection read as a number ("PRAGMA name"; 0 when it
// reads none).
int PragmaInt(SQLite::Database& db, const char* name);
// Whether the connection's database keeps a write-ahead log.
bool InWriteAheadMode(SQLite::Database& db);
// SQLite's own handle of the connection's database file. Reading or
// syncing the live log goes through it: a descriptor opened on the file by
// path, once closed, drops every lock SQLite holds on the file, and another
// program closing its connection then deletes the write-ahead log this one
// still writes into. Throws DbError when there is none.
sqlite3_file* OwnFileHandle(SQLite::Database& db);
// Puts what the disk still owes for the connection's database file on the
// disk, through that handle.
void SyncDatabaseFile(SQLite::Database& db);
// Copies the write-ahead log into the database file as far as it can
// without waiting for any writer or reader (a passive checkpoint): no
// further than the oldest snapshot a reader holds. True when all of it is
// in the file now.
bool CopyLogIntoFile(SQLite::Database& db);
// A lock held by another connection waited for in short steps, for as long
// as the window's connection waits for one, so that a quit signal (or the
// caller's own stop) ends the wait: a busy handler's answer after `tries`.
bool WaitForLockInSteps(int tries, int stepMs);

// "-wal", "-shm", "-journal": the files SQLite keeps beside a database.
const QStringList& SideFileSuffixes();
// Whether `path` leads to the database file `database` or one of its side
// files: by the same name (a side file SQLite has not made yet included),
// or by any other way to the same file (a link on the way, a second name).
bool IsFileOfDatabase(const QString& path, const QString& database);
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
// Gives a file a second name beside its first (a hard link; a complete copy
// where the file system has none). The first name stays in place; an
// existing second name is never replaced.
void KeepUnderSecondName(const QString& file, const QString& secondName);
// Renames `from` over `to` in one step: `to` names either its old file or
// the new one, never nothing.
void RenameOver(const QString& from, const QString& to);
// Whether the two paths lead to the same existing file, by whatever names
// (a link on the way, a second name).
bool IsSameFile(const QString& a, const QString& b);
// Copies source over target through a temporary file in the target's
// folder, renamed over the target only when the copy is complete. The copy
// is readable by this user only (it may be the settings file). `scratch`,
// when given, is the temporary file's exact name: a fixed name only the
// caller writes, made new (a file already there fails with EEXIST); the
// source is then read whole (a small file: the settings).
void CopyReplacing(const QString& source, const QString& target, const QString& scratch = {});
// Copies a live database (its write-ahead log included) with SQLite's
// online backup into a temporary file, then renames it over target.
void BackupDatabaseTo(SQLite::Database& source, const QString& target);

// "SELECT COUNT(*) AS C FROM Contacts"; -1 when no row comes back.
qint64 CountContacts(SQLite::Database& db);

// What SQLite's quick check and a count of the contacts say of a file.
struct Health {
    QString problem; // empty when the file passes
    qint64 contacts = -1;
    bool ok() const { return problem.isEmpty(); }
};
// Opens the file (read-only as an unchanging file, which reads no side
// files; or read-write, so that a write-ahead log it makes beside it is
// removed again on close), runs "PRAGMA quick_check" and counts the
// contacts. Never throws: a failure is the problem. `stop`, asked now and
// then on the checking thread, ends the check early as a failure; so does
// `interrupter`, from another thread, where `stop` is not asked (inside
// the quick check's walk of the file).
Health CheckDatabase(const QString& path, bool readOnly = true, const std::function<bool()>& stop = {},
                     Interrupter* interrupter = nullptr);

} // namespace dbfiles
