/*
 * Helpers for the files that make up an SQLite database: the main file and the -wal, -shm and
 * -journal files SQLite keeps beside it. Some open, check, back up or flush a database through
 * SQLite, while others move, copy, compare or delete files by path. New content for a target is
 * prepared apart and then put in its place by a rename, so a failure midway leaves the old target
 * as it was. Failures mostly surface as FileError for file operations and DbError for the flush
 * helpers, but CheckDatabase turns exceptions into text in its result.
 */
#include "database/DbFiles.h"
#include "database/LockWaits.h"
#include "database/Interrupter.h"

#include "core/Errors.h"
#include "core/FileOps.h"
#include "core/Platform.h"
#include "core/PrivateFiles.h"
#include "database/ContactsSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QUrl>
#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace dbfiles {
namespace {

// Reads the error from the file object itself, so call it before another operation on that object
// can change it.
[[noreturn]] void throwFileError(const QFileDevice& file, const QString& what)
{
    throw FileError(int(file.error()), what + QStringLiteral(": ") + file.errorString());
}

// rename(2) replaces the target in one step, so readers never see a
// half-written file under the target's name.
void renameOver(const QString& from, const QString& to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        // Saved at once, because building the message below makes calls that may change errno.
        const int error = errno;
        throw FileError(error, QStringLiteral("Could not rename %1 to %2: %3")
                                   .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to),
                                        QString::fromLocal8Bit(std::strerror(error))));
    }
}

// The path with the links in its folder resolved, the name kept as it is.
QString inRealFolder(const QString& path)
{
    // Only the folder is resolved, so this also works for a file that does not exist yet. A
    // missing folder has no canonical path, and the cleaned absolute path is used instead.
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : QDir(folder).filePath(info.fileName());
}

} // namespace

int PragmaInt(SQLite::Database& db, const char* name)
{
    SQLite::Statement q(db, std::string("PRAGMA ") + name);
    return q.executeStep() ? q.getColumn(0).getInt() : 0;
}

bool InWriteAheadMode(SQLite::Database& db)
{
    SQLite::Statement mode(db, "PRAGMA journal_mode");
    return mode.executeStep() && QString::fromUtf8(mode.getColumn(0).getText()).compare(u"wal", Qt::CaseInsensitive) == 0;
}

QString DatabaseFileOf(SQLite::Database* db)
{
    if (!db)
        return {};
    // Empty for a database without a file, such as one in memory.
    const char* name = sqlite3_db_filename(db->getHandle(), "main");
    return name ? QString::fromUtf8(name) : QString();
}

const QStringList& SideFileSuffixes()
{
    static const QStringList suffixes{QStringLiteral("-wal"), QStringLiteral("-shm"),
                                      QStringLiteral("-journal")};
    return suffixes;
}

bool IsFileOfDatabase(const QString& path, const QString& database)
{
    if (path.trimmed().isEmpty() || database.isEmpty())
        return false;
    const QString chosen = inRealFolder(path);
    const QString base = inRealFolder(database);
    QStringList files{base};
    for (const QString& suffix : SideFileSuffixes())
        files << base + suffix;
    // Comparing names catches side files that do not exist at the moment: for /a/x.db, the path
    // /a/x.db-wal matches even when no log is there. IsSameFile catches an existing file reached
    // by another name, such as a link.
    return std::any_of(files.cbegin(), files.cend(),
                       [&](const QString& file) { return chosen == file || IsSameFile(path, file); });
}

bool HasSideFile(const QString& folder, const QString& databaseName)
{
    const QDir dir(folder);
    for (const QString& suffix : SideFileSuffixes()) {
        if (QFileInfo::exists(dir.filePath(databaseName + suffix)))
            return true;
    }
    return false;
}

void RemoveScratchDatabase(const QString& path)
{
    for (const QString& suffix : SideFileSuffixes())
        QFile::remove(path + suffix);
    // A main file that is already gone is no error; one that exists and cannot be deleted is.
    QFile file(path);
    if (file.exists() && !file.remove())
        throwFileError(file, QStringLiteral("Could not delete %1").arg(QDir::toNativeSeparators(path)));
}

std::unique_ptr<SQLite::Database> OpenExisting(const QString& path)
{
    // Without OPEN_CREATE a missing file makes the constructor throw, where OpenOrCreate would
    // make an empty database.
    return std::make_unique<SQLite::Database>(path.toStdString(), SQLite::OPEN_READWRITE);
}

std::unique_ptr<SQLite::Database> OpenOrCreate(const QString& path)
{
    return std::make_unique<SQLite::Database>(path.toStdString(),
                                              SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
}

void MoveFile(const QString& from, const QString& to)
{
    QFile file(from);
    // Unlike RenameOver, QFile::rename refuses a target that already exists, so nothing is
    // overwritten here.
    if (!file.rename(to))
        throwFileError(file, QStringLiteral("Could not move %1 to %2")
                                 .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to)));
}

void KeepUnderSecondName(const QString& file, const QString& secondName)
{
    const QByteArray from = QFile::encodeName(file);
    const QByteArray to = QFile::encodeName(secondName);
    if (::link(from.constData(), to.constData()) == 0)
        return;
    const int error = errno;
    // A taken second name or a missing source is final. Other errors, such as a file system
    // without hard links, fall through to a real copy.
    if (error == EEXIST || error == ENOENT)
        throw FileError(error, QStringLiteral("Could not keep %1 as %2: %3")
                                   .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(secondName),
                                        QString::fromLocal8Bit(std::strerror(error))));
    fileops::CopyFile(file, secondName);
}

void RenameOver(const QString& from, const QString& to) { renameOver(from, to); }

bool IsSameFile(const QString& a, const QString& b)
{
    // Device and inode together identify a file, and stat follows links. If either path cannot be
    // examined the answer is false.
    struct stat sa {}, sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void CopyReplacing(const QString& source, const QString& target, const QString& scratch)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throwFileError(in, QStringLiteral("Could not read %1").arg(QDir::toNativeSeparators(source)));
    const QString writing = QStringLiteral("Could not write %1").arg(QDir::toNativeSeparators(target));
    if (!scratch.isEmpty()) {
        // A small file, written whole through the caller's temporary file
        // as every such file is.
        const QByteArray bytes = in.readAll();
        if (in.error() != QFileDevice::NoError)
            throwFileError(in, QStringLiteral("Could not read %1").arg(QDir::toNativeSeparators(source)));
        try {
            fileops::ReplaceFile(target, bytes, true, scratch);
        } catch (const FileError& e) {
            throw FileError(e.number(), writing + QStringLiteral(": ") + e.message());
        }
        return;
    }
    QSaveFile out(target);
    // QSaveFile writes to a temporary file, and the permissions are set before any data goes in.
    // Leaving by an exception before commit() discards it and keeps the old target.
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(privatefiles::kFileMode))
        throwFileError(out, writing);
    QByteArray chunk;
    // Reads at most 1 MiB at a time, so a 2.5 MiB file takes three chunks. An empty chunk means
    // either the end or a read error, hence the check after the loop, before commit().
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size())
            throwFileError(out, writing);
    }
    if (in.error() != QFileDevice::NoError)
        throwFileError(in, QStringLiteral("Could not read %1").arg(QDir::toNativeSeparators(source)));
    if (!out.commit())
        throwFileError(out, writing);
}

void BackupDatabaseTo(SQLite::Database& source, const QString& target)
{
    // Created beside the target so that the final rename stays within one file system. Until
    // auto-remove is switched off, an exception deletes it.
    QTemporaryFile scratch(QFileInfo(target).absoluteFilePath() + QStringLiteral(".XXXXXX"));
    if (!scratch.open())
        throwFileError(scratch, QStringLiteral("Could not write %1").arg(QDir::toNativeSeparators(target)));
    scratch.close();
    const QString scratchPath = scratch.fileName();
    {
        // The inner block closes the backup and then the copy before the rename, so no connection
        // is open on the file when it takes the target's name.
        SQLite::Database copy(scratchPath.toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Backup backup(copy, source);
        // -1 asks for all remaining pages in a single step.
        backup.executeStep(-1);
        // The copy stands alone: one file, no write-ahead log beside it.
        copy.exec("PRAGMA journal_mode=DELETE");
    }
    renameOver(scratchPath, target);
    scratch.setAutoRemove(false);
}

qint64 CountContacts(SQLite::Database& db)
{
    // -1 means no row came back, which keeps it apart from a real count of 0; CheckDatabase relies
    // on this.
    SQLite::Statement count(db, ContactsSchema::kCountContacts);
    return count.executeStep() ? count.getColumn("C").getInt64() : -1;
}

Health CheckDatabase(const QString& path, bool readOnly, const std::function<bool()>& stop,
                     Interrupter* interrupter)
{
    Health health;
    try {
        // Read-only as immutable: SQLite then makes no side files beside a
        // file in WAL mode (a backup), and leaves the file as it is.
        const std::string name =
            readOnly ? (QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)
                        + QStringLiteral("?immutable=1"))
                           .toStdString()
                     : path.toStdString();
        SQLite::Database db(name, readOnly ? SQLite::OPEN_READONLY | SQLite::OPEN_URI : SQLite::OPEN_READWRITE);
        const Interrupter::Scope interruptible(interrupter, db.getHandle());
        // SQLite calls the handler about every 1000 virtual machine instructions, and a nonzero
        // result interrupts the running statement. That arrives as an exception and ends up in
        // health.problem. Only a pointer to stop is passed, which is enough as db does not outlive
        // this call.
        if (stop)
            sqlite3_progress_handler(
                db.getHandle(), 1000,
                [](void* check) { return (*static_cast<const std::function<bool()>*>(check))() ? 1 : 0; },
                const_cast<std::function<bool()>*>(&stop));
        // The argument 1 ends the check at the first problem, so one row holds either "ok" or that
        // problem.
        SQLite::Statement check(db, "PRAGMA quick_check(1)");
        const QString verdict = check.executeStep() ? QString::fromUtf8(check.getColumn(0).getText())
                                                    : QStringLiteral("no answer from the check");
        check.reset();
        if (verdict != QLatin1String("ok")) {
            health.problem = verdict;
            return health;
        }
        health.contacts = CountContacts(db);
        if (health.contacts < 0)
            health.problem = QStringLiteral("the contacts could not be counted");
    } catch (const std::exception& e) {
        health.problem = errorText(e);
    }
    return health;
}

// The handle belongs to the connection: callers must not close it or use it after db is closed. A
// null pMethods means that no file is open behind it.
sqlite3_file* OwnFileHandle(SQLite::Database& db)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db.getHandle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods)
        throw DbError("the database file could not be read", SQLITE_ERROR);
    return file;
}

void SyncDatabaseFile(SQLite::Database& db)
{
    sqlite3_file* file = OwnFileHandle(db);
    // Flushes the main file only; changes still in a write-ahead log are not covered, so
    // CopyLogIntoFile has to come first if they matter.
    const int rc = file->pMethods->xSync(file, SQLITE_SYNC_NORMAL);
    if (rc != SQLITE_OK)
        throw DbError(std::string("the database file could not be put on the disk: ") + sqlite3_errstr(rc), rc);
}

bool CopyLogIntoFile(SQLite::Database& db)
{
    // PASSIVE does not wait for readers or writers, so it may copy only part of the log: 10 frames
    // with 7 copied gives false. Outside WAL mode both counts are -1, which gives true.
    SQLite::Statement copy(db, "PRAGMA wal_checkpoint(PASSIVE)");
    // busy, frames in the log, frames copied
    return copy.executeStep() && copy.getColumn(2).getInt64() >= copy.getColumn(1).getInt64();
}

bool WaitForLockInSteps(int tries, int stepMs)
{
    // The caller counts the tries, and their product with stepMs is the time already waited: 3
    // tries of 50 ms make 150 ms. Sleeping one step per call lets a request to quit be noticed
    // between steps.
    if (platform::quitRequested() || tries * stepMs >= kLockWaitMs)
        return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    return true;
}

} // namespace dbfiles
