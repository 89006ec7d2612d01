#pragma once
// The startup backup's work, on a thread of its own with its own connection
// to the database, so the window is usable while it runs. It first removes
// what earlier copies that did not finish left (StartupBackupLeftovers.h),
// then compares the database with the facts kept of the newest good backup
// and makes no copy when nothing changed; otherwise it copies the database
// with SQLite's online backup (committed rows still in the write-ahead log
// included) into a temporary file, checks the copy, and only then gives it
// its name and prunes the older backups. What it removes goes to the debug
// log as it happens, through the request's logAtOnce (a start killed right
// after still says what went); its other lines come back in the result, for
// the user-interface thread to write.
#include "core/StartupBackupLeftovers.h"
#include "database/Interrupter.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace startupbackup {

// Without a target no backup is made: only the leftovers are removed.
struct Request {
    QString databaseFile;   // the live database (never removed as a leftover)
    QString folder;         // the backup folder (also without a target: see RemoveLeftovers)
    QString target;         // the new backup's name in it
    QString factsFile;      // what is known of the newest good backup
    QString keptFile;       // the backups no pruning deletes (see KeepBackup)
    QString unfinishedFile; // where unfinished copies may lie (see Unfinished)
    LogLine logAtOnce;      // writes a debug-log line at once, from the worker
    bool testMode = false;
};

struct Result {
    enum class Outcome { Unchanged, Created, CheckFailed, Failed, Abandoned, LeftoversOnly };
    Outcome outcome = Outcome::Failed;
    QStringList logLines; // forced debug-log lines, in order
    // After CheckFailed: what SQLite's quick check says of the live
    // database itself ("ok" when only the copy was faulty).
    QString liveProblem;
};

// Tests only: run on the worker once it holds its snapshot of the database
// and before it reads anything; `finishing` turns true when the program
// asks the backup to end (it is closing or replacing the connection).
extern std::function<void(const std::atomic_bool& finishing)> gSnapshotTakenForTesting;
// The pages the copy takes a step: a stop waits for the step in hand,
// which runs behind the window.
inline constexpr int kPagesPerCopyStep = 256;
// Tests only: run on the worker after each step of the copy, after each
// part of its flush (gPartBytes), and before its check, with what
// interrupts the worker's connections.
extern std::function<void(const std::atomic_bool& finishing)> gCopyStepForTesting;
extern std::function<void(const std::atomic_bool& finishing)> gFlushPartForTesting;
extern std::function<void(const std::atomic_bool& finishing, dbfiles::Interrupter& interrupter)>
    gCheckingForTesting;

class Job {
public:
    // Starts the worker; `whenDone` is called on the worker as it ends.
    Job(Request request, std::function<void()> whenDone);
    // Abandons an unfinished backup and waits for the worker.
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    bool finished() const { return mFinished.load(); }
    // Waits for the worker to end and returns its result. With `abandon`
    // the backup stops at its next step, its temporary copy is removed and
    // nothing is named or pruned; without it the backup is completed. A
    // quit signal (platform::quitRequested) stops it as `abandon` does,
    // also while this already waits, but leaves the temporary copy (when
    // the record names it), and a leftover being removed, for the next
    // start to remove (RemoveLeftovers).
    Result finish(bool abandon);

private:
    void run();
    Result work();
    bool stopAsked() const;
    // The copy a stop ended: after a quit signal left where it is and
    // recorded as a quit's part, else for finish() to remove.
    void leaveStopped(QString& copy, QStringList& log);
    // Removes a copy that failed; one a stop cuts short is left as above.
    void discard(QString& copy, QStringList& log);

    Request mRequest;
    std::function<void()> mWhenDone;
    std::atomic_bool mAbandon{false};
    std::atomic_bool mFinishing{false};
    std::atomic_bool mFinished{false};
    std::mutex mFinishedMutex;
    std::condition_variable mFinishedChanged;
    // The worker's connections, for a stop to interrupt what they run.
    dbfiles::Interrupter mInterrupter;
    // The temporary copy of a backup that stopped, for finish() to remove.
    QString mStoppedCopy;
    // Whether the copy is in the record of unfinished copies: one that is
    // not is never left for a later start. Set by the worker before it
    // makes a copy; read by finish() once the worker has ended.
    bool mCopyRecorded = true;
    Result mResult;
    std::thread mThread;
};

// The backup's file-system steps that prune and name, shared with the
// application's own pruning: deletes the startup backups in the folder
// beyond the newest `keep`, passing each failure to `log`. Those in
// `protect` are never deleted and count among those kept.
void PruneBackups(const QString& folder, qint64 keep, const QStringList& protect,
                  const std::function<void(const QString&)>& log);
// The startup backups in the folder, newest name first.
QStringList BackupsNewestFirst(const QString& folder);
// The newest startup backup in the folder that passes SQLite's check, or
// empty.
QString NewestGoodBackup(const QString& folder);

// The backups listed in `keptFile` are never pruned: the newest good backup
// of a log that was lost, so the backups of the log started after it cannot
// push it out. One stays listed until it is deleted by hand or the log is
// restored from it (a backup then holds exactly its contacts).
// The list is read whole, however long: a line that names no startup backup
// (not written by the program) is dropped when the list is next written,
// and `log` gets one line saying so. Each backup the program has seen in
// place has a second line recording it: only of such a backup, once gone,
// does the log say it was deleted; of another (a line written by hand, or
// by an older version that kept no such record), that it is not in its
// folder.
struct KeptList {
    QStringList backups;  // each listed backup once, in the list's order
    QSet<QString> seen;   // those the program has seen in place: gone now, they were deleted
    qint64 dropped = 0;   // lines that name no startup backup
    QString firstDropped; // the first of them, escaped for the log and cut short
    // The line for the debug log about the dropped lines; empty when none.
    QString droppedLine() const;
};
KeptList ReadKeptList(const QString& keptFile);
QStringList KeptBackups(const QString& keptFile);
// Adds a backup to the list (false when the list cannot be written).
bool KeepBackup(const QString& keptFile, const QString& backup, QStringList& log);
// The name of a startup backup made at `time` (local time).
QString BackupNameAt(const QDateTime& time);
// Whether a file's name is a startup backup's, letter case aside.
bool IsStartupBackupName(const QString& name);
// Whether a file's name is one the backup gives its copy while it is made:
// a backup's name exactly and six letters or digits after a dot.
bool IsUnfinishedCopyName(const QString& name);
// Tests only: run before each old backup is deleted, with its path.
extern std::function<void(const QString& backup)> gPruningForTesting;

} // namespace startupbackup
