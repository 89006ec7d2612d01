#include "database/SearchMergeAside.h"

#include "core/modLog.h"
#include "database/ContactsSchema.h"
#include "database/DbFiles.h"
#include "database/IndexBuildAside.h"
#include "database/LockWaits.h"
#include "database/SearchSegments.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <sqlite3.h>

namespace mergeaside {
namespace {

// Pages asked of a step, each step a transaction of its own. A step stops
// only between two terms, so this is the least it writes. A writer on the
// window's connection stops the step under way, but SQLite looks at a stop
// only between the statements the index runs for it: the writer may wait
// for most of a step, ten to a few tens of milliseconds.
constexpr int kStepPages = 256;
// SQLite asks every so many of its steps whether to stop.
constexpr int kStepsBetweenStopChecks = 64;
// Another program's lock is waited for in steps this short: a stop ends
// the wait.
constexpr int kBusyStepMs = 2;

std::mutex gWorkMutex; // the thread's future
std::future<QString> gWork;
// The connection aside while a step runs on it, for an interrupt.
std::mutex gStepMutex;
std::condition_variable gStepEnded;
sqlite3* gInStep = nullptr;
std::atomic_bool gStop{false};
// The connection aside while it copies the log into the file: only the
// log's close stops a copy (a writer does not wait for one).
sqlite3* gInCopy = nullptr;
bool gStopCopy = false;
bool gFailed = false; // once: the merging stays where it was

// What failed, with SQLite's extended code where it gave one: of a disk
// I/O error that code says which step failed (a read, a write, a lock, the
// shared memory).
QString failureText(const std::exception& e)
{
    QString text = QString::fromUtf8(e.what());
    const auto* db = dynamic_cast<const SQLite::Exception*>(&e);
    if (db && db->getExtendedErrorCode() >= 0)
        text += QStringLiteral(" (SQLite extended error code %1)").arg(db->getExtendedErrorCode());
    return text;
}

// While it lives, the connection is in `slot` for InterruptUntilEnded,
// unless `stopped` was set first (then it is false).
class Interruptible {
public:
    template <typename Flag>
    Interruptible(sqlite3*& slot, const Flag& stopped, SQLite::Database& db) : mSlot(slot)
    {
        const std::lock_guard lock(gStepMutex);
        if (!stopped)
            mSlot = db.getHandle();
    }
    ~Interruptible()
    {
        {
            const std::lock_guard lock(gStepMutex);
            mSlot = nullptr;
        }
        gStepEnded.notify_all();
    }
    Interruptible(const Interruptible&) = delete;
    Interruptible& operator=(const Interruptible&) = delete;
    explicit operator bool() const { return mSlot != nullptr; }

private:
    sqlite3*& mSlot;
};

// Interrupts the connection in `slot` until its work has ended: SQLite
// drops an interrupt that comes between two of its statements.
void InterruptUntilEnded(std::unique_lock<std::mutex>& lock, sqlite3* const& slot)
{
    while (slot) {
        sqlite3_interrupt(slot);
        gStepEnded.wait_for(lock, std::chrono::milliseconds(1));
    }
}

int WaitForLock(void*, int tries) { return !gStop && dbfiles::WaitForLockInSteps(tries, kBusyStepMs) ? 1 : 0; }

// One step in a transaction of its own; false once stopped, or when it
// merged nothing (no level holds enough; the command itself counts one).
bool Step(SQLite::Database& db, SQLite::Statement& merge)
{
    const qint64 before = sqlite3_total_changes64(db.getHandle());
    const Interruptible inStep(gInStep, gStop, db);
    if (!inStep)
        return false;
    try {
        db.exec("BEGIN IMMEDIATE");
        merge.exec();
        merge.reset();
        db.exec("COMMIT");
        return sqlite3_total_changes64(db.getHandle()) - before > 1;
    } catch (...) {
        merge.tryReset();
        if (!sqlite3_get_autocommit(db.getHandle()))
            db.exec("ROLLBACK");
        if (gStop)
            return false;
        throw;
    }
}

// A passive copy of the log into the file, unless the log is to be closed.
void CopyLog(SQLite::Database& db)
{
    if (const Interruptible inCopy(gInCopy, gStopCopy, db); inCopy)
        dbfiles::CopyLogIntoFile(db);
}

// Another program's write held the log's lock for longer than a wait: no
// failure; the idle merging comes back.
bool EndsQuietly(const std::exception& e) { return gStop || dbfiles::IsBusy(e); }

QString Work(const std::string& file, qint64 largePages, bool copiesWriteAheadLog)
{
    try {
        SQLite::Database db(file, SQLite::OPEN_READWRITE);
        sqlite3_busy_handler(db.getHandle(), WaitForLock, nullptr);
        sqlite3_progress_handler(db.getHandle(), kStepsBetweenStopChecks, [](void*) { return gStop ? 1 : 0; },
                                 nullptr);
        // It changes no contact: a commit lost to a power cut is made again.
        db.exec("PRAGMA synchronous=NORMAL");
        // Copied between steps, where a writer does not wait for it.
        db.exec("PRAGMA wal_autocheckpoint=0");
        db.exec("PRAGMA cache_size=-65536");
        SQLite::Statement merge(db, ContactsSchema::kMergeSearchIndexStep);
        merge.bind(1, kStepPages);
        while (!gStop && searchsegments::LargeMergeDue(db, largePages) && Step(db, merge)) {
            if (copiesWriteAheadLog)
                CopyLog(db);
        }
        return QString();
    } catch (const std::exception& e) {
        return EndsQuietly(e) ? QString() : failureText(e);
    }
}

bool RunningLocked() { return gWork.valid() && gWork.wait_for(std::chrono::seconds(0)) != std::future_status::ready; }

QString CopyWork(const std::string& file)
{
    try {
        SQLite::Database db(file, SQLite::OPEN_READWRITE);
        sqlite3_busy_handler(db.getHandle(), WaitForLock, nullptr);
        CopyLog(db);
        return QString();
    } catch (const std::exception& e) {
        return EndsQuietly(e) ? QString() : QStringLiteral("copying the write-ahead log: ") + failureText(e);
    }
}

// Runs `work` on the thread aside with the file of the log `db` is
// connected to; false where it cannot (see Start).
bool Launch(SQLite::Database& db, const std::function<QString(const std::string&)>& work)
{
    if (Running() || indexbuild::Running() || gFailed)
        return false;
    TakeEnd();
    if (gFailed)
        return false;
    const QString file = dbfiles::DatabaseFileOf(&db);
    if (file.isEmpty())
        return false;
    const std::lock_guard lock(gWorkMutex);
    gStop = false;
    {
        const std::lock_guard stepLock(gStepMutex);
        gStopCopy = false;
    }
    gWork = std::async(std::launch::async, work, file.toStdString());
    return true;
}

} // namespace

bool Start(SQLite::Database& db, qint64 largePages, bool copiesWriteAheadLog)
{
    return Launch(db, [largePages, copiesWriteAheadLog](const std::string& file) {
        return Work(file, largePages, copiesWriteAheadLog);
    });
}

bool CopyLogAside(SQLite::Database& db) { return Launch(db, CopyWork); }

bool CanRunAside(SQLite::Database& db) { return !gFailed && !dbfiles::DatabaseFileOf(&db).isEmpty(); }

bool Running()
{
    const std::lock_guard lock(gWorkMutex);
    return RunningLocked();
}

std::optional<QString> TakeEnd()
{
    const std::lock_guard lock(gWorkMutex);
    if (!gWork.valid() || RunningLocked())
        return std::nullopt;
    const QString failure = gWork.get();
    if (!failure.isEmpty() && !gFailed) {
        gFailed = true;
        modLog::Write(QStringLiteral("Could not merge the search index aside: %1; it merges on the window's "
                                     "connection from now on.")
                          .arg(failure),
                      true);
    }
    return failure;
}

void YieldToWriter()
{
    std::unique_lock lock(gStepMutex);
    gStop = true;
    InterruptUntilEnded(lock, gInStep);
}

void Stop()
{
    YieldToWriter();
    {
        // A copy of a long log would keep a quit waiting for seconds: what
        // it did not copy stays in the log, copied later.
        std::unique_lock lock(gStepMutex);
        gStopCopy = true;
        InterruptUntilEnded(lock, gInCopy);
    }
    const std::lock_guard lock(gWorkMutex);
    if (gWork.valid())
        gWork.wait();
}

} // namespace mergeaside
