#include "core/StartupBackupJob.h"

#include "core/App.h"
#include "core/Errors.h"
#include "core/FileOps.h"
#include "core/Platform.h"
#include "database/DbFiles.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace startupbackup {

std::function<void(const std::atomic_bool&)> gSnapshotTakenForTesting;
std::function<void(const std::atomic_bool&)> gCopyStepForTesting;
std::function<void(const std::atomic_bool&)> gFlushPartForTesting;
std::function<void(const std::atomic_bool&, dbfiles::Interrupter&)> gCheckingForTesting;

namespace {

const QString kPrefix = QStringLiteral("StartupBackup_Orvandel_");
constexpr int kBusyTimeoutMs = 1000;

struct Abandoned {};

// The copy failed SQLite's check; it is discarded, never counted.
struct CopyCheckFailed {
    QString problem;
};

// Which file a path names, and its size and last change as the file system
// gives them: a backup replaced or touched since its facts were kept is not
// taken for the one they describe.
struct FileIdentity {
    qint64 size = -1, modifiedNs = -1, inode = -1, device = -1;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identityOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, qint64(st.st_ino),
            qint64(st.st_dev)};
}

// What is kept of the newest good backup: which file it is, and the size
// and a hash of every byte of the database file it was made from. The hash
// decides, not times: a clock set back or a program that edits the file and
// puts its time back cannot make a changed database look unchanged.
struct Facts {
    QString backup;
    FileIdentity backupFile;
    qint64 databaseSize = -1;
    QByteArray databaseHash;
};

Facts readFacts(const QString& path)
{
    Facts facts;
    QFile file(path);
    if (!OpenOwnFile(file))
        return facts;
    const QList<QByteArray> lines = file.read(64 * 1024).split('\n');
    for (const QByteArray& line : lines) {
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq);
        const QByteArray value = line.mid(eq + 1);
        if (key == "backup")
            facts.backup = QString::fromUtf8(value);
        else if (key == "backupSize")
            facts.backupFile.size = value.toLongLong();
        else if (key == "backupModifiedNs")
            facts.backupFile.modifiedNs = value.toLongLong();
        else if (key == "backupInode")
            facts.backupFile.inode = value.toLongLong();
        else if (key == "backupDevice")
            facts.backupFile.device = value.toLongLong();
        else if (key == "databaseSize")
            facts.databaseSize = value.toLongLong();
        else if (key == "databaseHash")
            facts.databaseHash = QByteArray::fromHex(value);
    }
    return facts;
}

void writeFacts(const QString& path, const Facts& facts)
{
    const auto number = [](qint64 n) { return QByteArray::number(n); };
    fileops::ReplaceFile(path, "backup=" + facts.backup.toUtf8() + "\nbackupSize=" + number(facts.backupFile.size)
                                   + "\nbackupModifiedNs=" + number(facts.backupFile.modifiedNs)
                                   + "\nbackupInode=" + number(facts.backupFile.inode) + "\nbackupDevice="
                                   + number(facts.backupFile.device) + "\ndatabaseSize=" + number(facts.databaseSize)
                                   + "\ndatabaseHash=" + facts.databaseHash.toHex() + "\n");
}

// Hashes the database file's bytes through SQLite's own file handle.
QByteArray hashDatabaseFile(SQLite::Database& db, qint64& size, const StopCheck& stop)
{
    sqlite3_file* file = dbfiles::OwnFileHandle(db);
    sqlite3_int64 total = 0;
    if (file->pMethods->xFileSize(file, &total) != SQLITE_OK)
        throw DbError("the database file's size could not be read", SQLITE_IOERR);
    size = total;
    // It only has to tell a changed file from an unchanged one; Qt's SHA-1
    // reads a log of a million contacts in a second, its BLAKE2b in 2.4 s.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    static constexpr int kChunk = 1 << 20;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (sqlite3_int64 offset = 0; offset < total; offset += kChunk) {
        if (stop())
            throw Abandoned{};
        const int n = int(std::min<sqlite3_int64>(kChunk, total - offset));
        if (file->pMethods->xRead(file, buffer.data(), n, offset) != SQLITE_OK)
            throw DbError("the database file could not be read", SQLITE_IOERR);
        hash.addData(QByteArrayView(buffer.constData(), n));
    }
    return hash.result();
}

bool isDamage(const DbError& e)
{
    const int code = e.getErrorCode() & 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// Puts the copy on the disk a part at a time, asking `stop` between parts:
// one flush of a large file would hold a stop until all of it is written.
void flushCopy(const QString& scratch, const StopCheck& stop, const std::atomic_bool& finishing)
{
    const fileops::Fd file{::open(QFile::encodeName(scratch).constData(), O_RDONLY | O_CLOEXEC)};
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0)
        fileops::ThrowErrno(errno);
    const off_t part = std::max<qint64>(1, gPartBytes.load());
    for (off_t offset = 0; offset < st.st_size; offset += part) {
        if (stop())
            throw Abandoned{};
        if (::sync_file_range(file.fd, offset, part,
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER)
            != 0)
            fileops::ThrowErrno(errno);
        if (gFlushPartForTesting)
            gFlushPartForTesting(finishing);
    }
    if (::fdatasync(file.fd) != 0)
        fileops::ThrowErrno(errno);
}

// Copies the snapshot the source connection holds into `scratch`: one
// stand-alone file with every committed row, on the disk when this
// returns. Asks `stop` between steps, so that a large log's copy ends
// within one step of being asked.
void copyDatabase(SQLite::Database& source, const QString& scratch, const StopCheck& stop,
                  const std::atomic_bool& finishing)
{
    {
        SQLite::Database copy(scratch.toStdString(), SQLite::OPEN_READWRITE);
        // Nothing is flushed while it is copied: flushCopy puts it on the
        // disk when complete. Nor is anything kept to undo: a copy cut short
        // is discarded whole, by the waiting thread (undone, it would be
        // truncated here, behind the window).
        copy.exec("PRAGMA synchronous=OFF");
        copy.exec("PRAGMA journal_mode=OFF");
        sqlite3_backup* backup = sqlite3_backup_init(copy.getHandle(), "main", source.getHandle(), "main");
        if (!backup)
            throw DbError(copy.getHandle());
        int rc = SQLITE_OK;
        while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (stop()) {
                sqlite3_backup_finish(backup);
                throw Abandoned{};
            }
            rc = sqlite3_backup_step(backup, kPagesPerCopyStep);
            if (gCopyStepForTesting)
                gCopyStepForTesting(finishing);
        }
        sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE)
            throw DbError(sqlite3_errstr(rc), rc);
        // The copy stands alone: one file, no write-ahead log beside it.
        copy.exec("PRAGMA journal_mode=DELETE");
    }
    flushCopy(scratch, stop, finishing);
}

// Whether two databases hold the same contacts: the same columns, and row
// by row in key order the same values of the same types.
bool sameContacts(const QString& a, const QString& b, const StopCheck& stop)
{
    SQLite::Database first(a.toStdString(), SQLite::OPEN_READONLY, kBusyTimeoutMs);
    SQLite::Database second(b.toStdString(), SQLite::OPEN_READONLY, kBusyTimeoutMs);
    const char* count = "SELECT count(*) FROM Contacts";
    if (first.execAndGet(count).getInt64() != second.execAndGet(count).getInt64())
        return false;
    const char* rows = "SELECT * FROM Contacts ORDER BY PriKey";
    SQLite::Statement p(first, rows), q(second, rows);
    const int columns = p.getColumnCount();
    if (q.getColumnCount() != columns)
        return false;
    for (int i = 0; i < columns; ++i)
        if (qstrcmp(p.getColumnName(i), q.getColumnName(i)) != 0)
            return false;
    for (;;) {
        if (stop())
            throw Abandoned{};
        const bool more = p.executeStep();
        if (more != q.executeStep())
            return false;
        if (!more)
            return true;
        for (int i = 0; i < columns; ++i) {
            const SQLite::Column x = p.getColumn(i), y = q.getColumn(i);
            if (x.getType() != y.getType() || x.getBytes() != y.getBytes()
                || std::memcmp(x.getBlob(), y.getBlob(), size_t(x.getBytes())) != 0)
                return false;
        }
    }
}

const QByteArray kSeenMark = QByteArrayLiteral("seen ");

// Writes the list: each backup's line, and after it, for one the program
// has seen in place (before, or now), a line saying so. That record is
// what lets a later start tell a backup deleted since from a line that
// never named one; a version that knows no such line drops it and keeps
// the backup's own line.
void writeKept(const QString& path, const QStringList& backups, const QSet<QString>& seenBefore)
{
    if (backups.isEmpty()) {
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
            fileops::RemoveFile(path);
        return;
    }
    QByteArray text;
    for (const QString& backup : backups) {
        const QByteArray line = PathLine(backup);
        text += line;
        if (seenBefore.contains(backup) || QFileInfo(backup).isFile())
            text += kSeenMark + line;
    }
    fileops::ReplaceFile(path, text);
}

// The backup a line of the list names: a line as the list is written,
// naming a startup backup by its full path. Empty for anything else.
QString listedBackup(const QByteArray& line)
{
    const QString path = PathOfLine(line);
    return IsStartupBackupName(QFileInfo(path).fileName()) ? path : QString();
}

// The log's lines for listed backups no longer kept for one reason: one
// each for the first few, saying `why`, then how many more.
void logNoLongerKept(const QStringList& backups, const std::function<QString(const QString&)>& why,
                     const QString& whyOfMore, QStringList& log)
{
    constexpr qsizetype kNamed = 5;
    for (qsizetype i = 0; i < backups.size() && i < kNamed; ++i)
        log << QStringLiteral("Startup backup ") + EscapedForLog(QFileInfo(backups[i]).fileName())
                   + QStringLiteral(" is no longer kept: ") + why(backups[i]) + u'.';
    if (backups.size() > kNamed)
        log << QString::number(backups.size() - kNamed)
                   + QStringLiteral(" more listed startup backups are no longer kept: ") + whyOfMore + u'.';
}

// The kept backups that still need keeping now that `made` is a good
// backup of the live log: one deleted by hand is dropped, and so is one
// whose contacts `made` holds exactly (the log was restored from it).
QStringList keptAfter(const QString& keptFile, const QString& made, QStringList& log, const StopCheck& stop)
{
    const KeptList list = ReadKeptList(keptFile);
    // Gone: seen in place once, so deleted since; or never seen there, a
    // line written by hand or by a version that kept no such record: all
    // that is known of it is that it is not in its folder.
    QStringList still, deleted, notThere;
    for (const QString& backup : list.backups) {
        const QString name = QFileInfo(backup).fileName();
        if (!QFileInfo(backup).isFile()) {
            (list.seen.contains(backup) ? deleted : notThere) << backup;
            continue;
        }
        bool restored = false;
        try {
            restored = sameContacts(made, backup, stop);
        } catch (const DbError&) {
            // Unreadable now: it stays as it is, for the operator to judge.
        }
        if (restored)
            log << QStringLiteral("Startup backup ") + EscapedForLog(name)
                       + QStringLiteral(" is no longer kept: the log holds its contacts again.");
        else
            still << backup;
    }
    logNoLongerKept(deleted, [](const QString&) { return QStringLiteral("it was deleted"); },
                    QStringLiteral("they were deleted"), log);
    logNoLongerKept(
        notThere,
        [](const QString& backup) {
            return QStringLiteral("it is not in ")
                   + EscapedForLog(QDir::toNativeSeparators(QFileInfo(backup).absolutePath()));
        },
        QStringLiteral("they are not in their folders"), log);
    // A list an older version wrote gets its records once.
    const bool unrecorded =
        std::any_of(still.begin(), still.end(), [&](const QString& b) { return !list.seen.contains(b); });
    if (still != list.backups || list.dropped > 0 || unrecorded) {
        writeKept(keptFile, still, list.seen);
        if (list.dropped > 0)
            log << list.droppedLine();
    }
    return still;
}

const QString kStampForm = QStringLiteral("yyyyMMdd_HHmmss");

// A whole name of the form the backups get: the prefix, the stamp
// ("YYYYMMDD_HHMMSS") and ".sqlite".
QRegularExpression backupNameForm(QRegularExpression::PatternOptions options)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(QRegularExpression::escape(kPrefix)
                                                                  + QStringLiteral("\\d{8}_\\d{6}\\.sqlite")),
                              options);
}

} // namespace

QString BackupNameAt(const QDateTime& time) { return kPrefix + time.toString(kStampForm) + QStringLiteral(".sqlite"); }

bool IsStartupBackupName(const QString& name)
{
    // Only a name of the form the backups get: pruning deletes what this
    // says is a backup, and the operator may keep a copy of his own there
    // under another name.
    static const QRegularExpression form = backupNameForm(QRegularExpression::CaseInsensitiveOption);
    return form.match(name).hasMatch();
}

bool IsUnfinishedCopyName(const QString& name)
{
    // Letter for letter as the backup makes it: a name another program or
    // the operator gave a file is not taken for one.
    static const QRegularExpression form = backupNameForm(QRegularExpression::NoPatternOption);
    const QString backup = fileops::ScratchNameTarget(name);
    return !backup.isEmpty() && form.match(backup).hasMatch();
}

std::function<void(const QString&)> gPruningForTesting;

QStringList BackupsNewestFirst(const QString& folder)
{
    QStringList backups;
    const QDir dir(folder);
    // Files only: a folder or a link under a backup's name is none of the
    // program's, and neither counts nor is deleted.
    for (const QString& name : dir.entryList(QDir::Files | QDir::NoSymLinks | QDir::Hidden))
        if (IsStartupBackupName(name))
            backups << dir.filePath(name);
    std::sort(backups.begin(), backups.end(), [](const QString& a, const QString& b) {
        return Application::CompareBackupNamesDescending(a, b) < 0;
    });
    return backups;
}

QString NewestGoodBackup(const QString& folder)
{
    for (const QString& backup : BackupsNewestFirst(folder))
        if (dbfiles::CheckDatabase(backup).ok())
            return backup;
    return {};
}

QString KeptList::droppedLine() const
{
    if (dropped == 0)
        return {};
    return QStringLiteral("The list of kept startup backups held ") + QString::number(dropped)
           + QStringLiteral(" line(s) naming no startup backup; they were dropped. The first: \"") + firstDropped
           + u'"';
}

KeptList ReadKeptList(const QString& keptFile)
{
    KeptList list;
    QFile file(keptFile);
    if (!OpenOwnFile(file))
        return list;
    // No line the program writes comes near this; a longer one is dropped
    // without being held whole.
    constexpr qsizetype kLongestLine = 64 * 1024;
    constexpr qsizetype kShownOfDropped = 120;
    QSet<QString> listed;
    const auto take = [&](const QByteArray& line, bool tooLong) {
        const QByteArray entry = line.trimmed();
        if (entry.isEmpty() && !tooLong)
            return;
        const bool seen = entry.startsWith(kSeenMark);
        const QString backup = tooLong ? QString() : listedBackup(seen ? entry.mid(kSeenMark.size()) : entry);
        if (seen && !backup.isEmpty()) {
            list.seen.insert(backup);
            return;
        }
        if (backup.isEmpty()) {
            if (list.dropped++ == 0) {
                const bool cut = tooLong || line.size() > kShownOfDropped;
                list.firstDropped = EscapedForLog(QString::fromUtf8(line.left(kShownOfDropped)))
                                    + (cut ? QStringLiteral("...") : QString());
            }
        } else if (!listed.contains(backup)) {
            listed.insert(backup);
            list.backups << backup;
        }
    };
    SplitLines([&] { return file.read(64 * 1024); }, kLongestLine, take);
    return list;
}

QStringList KeptBackups(const QString& keptFile) { return ReadKeptList(keptFile).backups; }

bool KeepBackup(const QString& keptFile, const QString& backup, QStringList& log)
{
    const KeptList list = ReadKeptList(keptFile);
    const QString path = QFileInfo(backup).absoluteFilePath();
    if (list.backups.contains(path) && list.seen.contains(path) && list.dropped == 0)
        return true;
    QStringList backups = list.backups;
    if (!backups.contains(path))
        backups << path;
    try {
        writeKept(keptFile, backups, list.seen);
    } catch (const FileError&) {
        return false;
    }
    if (list.dropped > 0)
        log << list.droppedLine();
    return true;
}

void PruneBackups(const QString& folder, qint64 keep, const QStringList& protect,
                  const std::function<void(const QString&)>& log)
{
    if (folder.isEmpty() || !QFileInfo::exists(folder))
        return;
    QStringList backups = BackupsNewestFirst(folder);
    // The protected ones always stay and count among those kept.
    const qsizetype protectedHere = backups.removeIf([&](const QString& b) {
        return std::any_of(protect.begin(), protect.end(),
                           [&](const QString& p) { return !p.isEmpty() && QFileInfo(b) == QFileInfo(p); });
    });
    const qint64 othersKept = qMax<qint64>(0, keep - protectedHere);
    for (qsizetype i = othersKept; i < backups.size(); ++i) {
        if (gPruningForTesting)
            gPruningForTesting(backups[i]);
        try {
            fileops::RemoveFile(backups[i]);
        } catch (const FileError& e) {
            log(QStringLiteral("Prune: delete failed for ") + QFileInfo(backups[i]).fileName()
                + QStringLiteral(" error: ") + e.message());
        }
    }
}

Job::Job(Request request, std::function<void()> whenDone)
    : mRequest(std::move(request)), mWhenDone(std::move(whenDone)), mThread([this] { run(); })
{
}

Job::~Job()
{
    if (mThread.joinable())
        finish(true);
}

bool Job::stopAsked() const { return mAbandon || platform::quitRequested(); }

Result Job::finish(bool abandon)
{
    if (abandon)
        mAbandon = true;
    mFinishing = true;
    // The worker runs behind the window, slowly on a busy machine: after a
    // stop it is left only short work. What its connections run is
    // interrupted, again until it ends.
    {
        std::unique_lock lock(mFinishedMutex);
        while (!mFinished) {
            if (stopAsked())
                mInterrupter.interrupt();
            mFinishedChanged.wait_for(lock, std::chrono::milliseconds(10));
        }
    }
    if (mThread.joinable())
        mThread.join();
    // The copy it stopped is removed here, at this thread's priority. After
    // a quit signal the next start removes it, as it does a copy a kill
    // cut short: freeing the blocks of a large file takes a second or more
    // on a busy disk, and a log-out would wait with it.
    // One the record does not name no later start would know: it goes now.
    if (!mStoppedCopy.isEmpty() && (!platform::quitRequested() || !mCopyRecorded)) {
        try {
            dbfiles::RemoveScratchDatabase(mStoppedCopy);
        } catch (...) {
            // Removed at the next start with the other leftovers.
        }
    }
    mStoppedCopy.clear();
    return mResult;
}

void Job::run()
{
    // Behind the window on a busy machine: the user-interface thread goes first.
    ::setpriority(PRIO_PROCESS, pid_t(::gettid()), 10);
    mResult = work();
    {
        const std::lock_guard lock(mFinishedMutex);
        mFinished = true;
    }
    mFinishedChanged.notify_all();
    if (mWhenDone)
        mWhenDone();
}

namespace {

QString stoppedLine()
{
    return (platform::quitRequested() ? QStringLiteral("Startup backup stopped by the quit signal")
                                      : QStringLiteral("Startup backup stopped"))
           + QStringLiteral(" before it was complete: no backup was made and no older backup was deleted.");
}

} // namespace

void Job::leaveStopped(QString& copy, QStringList& log)
{
    if (copy.isEmpty())
        return;
    if (platform::quitRequested() && mCopyRecorded) {
        // Removing it would hold the program's end until its blocks are
        // freed: the next start removes it, wherever the backup location
        // is by then.
        log << QStringLiteral("The part copied, ") + ShownPath(copy) + QStringLiteral(" (")
                   + QString::number(QFileInfo(copy).size())
                   + QStringLiteral(" bytes), is left for the next start to remove.");
        NoteQuitPart(mRequest.unfinishedFile, copy);
    } else {
        // Left to the waiting thread: a large file takes a while.
        mStoppedCopy = copy;
    }
    copy.clear();
}

void Job::discard(QString& copy, QStringList& log)
{
    if (copy.isEmpty())
        return;
    if (RemoveCopy(copy, [this] { return stopAsked(); }))
        NoteCopyGone(mRequest.unfinishedFile, copy);
    else if (stopAsked())
        leaveStopped(copy, log);
    // One that could not be removed stays recorded, when the record names
    // it: the next start tries again.
    copy.clear();
}

Result Job::work()
{
    Result result;
    QStringList& log = result.logLines;
    const Request& r = mRequest;
    // A quit signal stops it as the program's own request does: a log-out
    // would not wait for the copy of a large log to end.
    const StopCheck stop = [this] { return stopAsked(); };

    // What earlier copies left goes first: it may be the room this copy
    // needs.
    const LogLine logAtOnce = r.logAtOnce ? r.logAtOnce : LogLine([&log](const QString& line) { log << line; });
    const Leftovers leftovers = RemoveLeftovers(r.unfinishedFile, r.databaseFile, r.folder, stop, logAtOnce);
    if (leftovers == Leftovers::Stopped) {
        if (!r.target.isEmpty())
            log << stoppedLine();
        result.outcome = Result::Outcome::Abandoned;
        return result;
    }
    // A record that is there but cannot be read (a folder in its place, a
    // file this user may not read) stays as it is, and the copy is made
    // without it: a backup at every start is worth more than the removal of
    // what a kill might leave.
    mCopyRecorded = leftovers != Leftovers::RecordUnusable;
    if (r.target.isEmpty()) {
        result.outcome = Result::Outcome::LeftoversOnly;
        return result;
    }

    QString scratch;
    Facts facts; // of the database as this backup copies it
    bool hashed = false;
    try {
        SQLite::Database source(r.databaseFile.toStdString(), SQLite::OPEN_READWRITE, kBusyTimeoutMs);
        // Rows a crash left in the write-ahead log go into the file first;
        // when a reader or writer is busy the log simply stays.
        source.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        // One read transaction for the whole backup: its snapshot does not
        // move whatever the program writes meanwhile. Begun on an empty log,
        // it also keeps every checkpoint out of the file, so the file's bytes
        // are that snapshot for as long as it lasts.
        source.exec("BEGIN");
        source.execAndGet("SELECT count(*) FROM sqlite_master");
        const QFileInfo wal(r.databaseFile + QStringLiteral("-wal"));
        const bool fileIsSnapshot = !wal.exists() || wal.size() == 0;
        if (gSnapshotTakenForTesting)
            gSnapshotTakenForTesting(mFinishing);

        if (fileIsSnapshot) {
            facts.databaseHash = hashDatabaseFile(source, facts.databaseSize, stop);
            hashed = true;
            const Facts newest = readFacts(r.factsFile);
            if (!newest.backup.isEmpty() && QFileInfo(newest.backup).absolutePath() == QDir(r.folder).absolutePath()
                && newest.backupFile.size > 0 && identityOf(newest.backup) == newest.backupFile
                && newest.databaseSize == facts.databaseSize && newest.databaseHash == facts.databaseHash) {
                if (r.testMode)
                    log << QStringLiteral("Startup backup skipped: the database is unchanged since ")
                               + QFileInfo(newest.backup).fileName();
                result.outcome = Result::Outcome::Unchanged;
                return result;
            }
        }

        struct stat existing {};
        if (::lstat(QFile::encodeName(r.target).constData(), &existing) == 0)
            fileops::ThrowErrno(EEXIST);
        scratch = mCopyRecorded ? MakeRecordedCopy(r.unfinishedFile, r.target) : fileops::MakeScratchFile(r.target);
        try {
            copyDatabase(source, scratch, stop, mFinishing);
        } catch (const DbError& e) {
            if (!isDamage(e))
                throw;
            throw CopyCheckFailed{errorText(e)};
        }
        source.exec("COMMIT");
        if (gCheckingForTesting)
            gCheckingForTesting(mFinishing, mInterrupter);
        const dbfiles::Health health = dbfiles::CheckDatabase(scratch, false, stop, &mInterrupter);
        if (stop())
            throw Abandoned{};
        if (!health.ok())
            throw CopyCheckFailed{health.problem};

        fileops::NameCompleteCopy(scratch, r.target);
        NoteCopyGone(r.unfinishedFile, scratch);
        scratch.clear();
        result.outcome = Result::Outcome::Created;
    } catch (const Abandoned&) {
        log << stoppedLine();
        leaveStopped(scratch, log);
        result.outcome = Result::Outcome::Abandoned;
        return result;
    } catch (const CopyCheckFailed& e) {
        log << QStringLiteral("Startup backup discarded: the copy failed its integrity check (") + e.problem
                   + QStringLiteral("). No older backup was deleted.");
        result.liveProblem = dbfiles::CheckDatabase(r.databaseFile, false, stop, &mInterrupter).problem;
        // A check cut short says nothing of the database.
        result.outcome = stop() ? Result::Outcome::Abandoned : Result::Outcome::CheckFailed;
        if (result.liveProblem.isEmpty())
            result.liveProblem = QStringLiteral("ok");
        discard(scratch, log);
        return result;
    } catch (const FileError& e) {
        log << QStringLiteral("Startup backup skipped due to file error ") + QString::number(e.number())
                   + QStringLiteral(": ") + e.message();
        discard(scratch, log);
        return result;
    } catch (const DbError& e) {
        log << QStringLiteral("Startup backup skipped due to database error: ") + errorText(e);
        discard(scratch, log);
        return result;
    } catch (const std::exception& e) {
        log << QStringLiteral("Startup backup skipped due to unexpected error 0: ") + errorText(e);
        discard(scratch, log);
        return result;
    }

    // The new backup is checked and named: from here on it counts.
    try {
        if (hashed) {
            facts.backup = QFileInfo(r.target).absoluteFilePath();
            facts.backupFile = identityOf(r.target);
            writeFacts(r.factsFile, facts);
        } else {
            // What the database was when copied is not known: the next
            // start copies it again.
            QFile::remove(r.factsFile);
        }
    } catch (const FileError& e) {
        QFile::remove(r.factsFile);
        log << QStringLiteral("Startup backup was created, but its facts could not be kept: ") + e.message();
    }
    QStringList protect{r.target};
    try {
        protect += keptAfter(r.keptFile, r.target, log, stop);
    } catch (const Abandoned&) {
        // The new backup stays; the pruning waits for the next start.
        return result;
    } catch (const FileError& e) {
        // Pruning goes on as if nothing had changed on the list.
        protect += KeptBackups(r.keptFile);
        log << QStringLiteral("The list of kept startup backups could not be written: ") + e.message();
    }
    if (r.testMode)
        log << QStringLiteral("Pruning folder: ") + QDir::toNativeSeparators(r.folder);
    try {
        PruneBackups(r.folder, 5, protect, [&](const QString& line) { log << line; });
    } catch (const FileError& e) {
        log << QStringLiteral("Startup backup was created, but old backups could not be pruned. Error ")
                   + QString::number(e.number()) + QStringLiteral(": ") + e.message();
    } catch (const std::exception& e) {
        log << QStringLiteral("Startup backup was created, but pruning failed: ") + errorText(e);
    }
    return result;
}

} // namespace startupbackup
