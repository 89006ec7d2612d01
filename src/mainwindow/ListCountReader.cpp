#include "mainwindow/ListCountReader.h"

#include "core/Errors.h"
#include "core/Platform.h"
#include "database/MatchSet.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <SQLiteCpp/Database.h>
#include <chrono>
#include <sqlite3.h>

std::function<void(int part, sqlite3* db, const std::atomic_bool& stopping)> ListCountReader::gPartCountedForTesting;

namespace {

// How long the reader waits for a lock (a checkpoint, the log's recovery),
// in steps.
constexpr int kBusyTimeoutMs = 10000;
constexpr int kBusyStepMs = 5;
// The window hears of progress at most this often.
constexpr qint64 kTellEveryMs = 50;

} // namespace

ListCountReader::ListCountReader(Request request, std::function<void()> changed)
    : mRequest(std::move(request)), mChanged(std::move(changed)), mContext(std::make_unique<QObject>()),
      mCountedThrough(mRequest.after), mThread([this] { run(); })
{
}

ListCountReader::~ListCountReader()
{
    mStop = true;
    if (mThread.joinable())
        mThread.join();
    // What it told and the window has not heard yet goes with the context.
    mContext.reset();
}

bool ListCountReader::stopAsked() const { return mStop.load() || platform::quitRequested(); }

bool ListCountReader::succeeded() const
{
    const std::lock_guard lock(mMutex);
    return mSucceeded;
}

QString ListCountReader::failure() const
{
    const std::lock_guard lock(mMutex);
    return mFailure;
}

std::vector<qint64> ListCountReader::takeKeys()
{
    const std::lock_guard lock(mMutex);
    return std::move(mKeys);
}

void ListCountReader::tell()
{
    QMetaObject::invokeMethod(
        mContext.get(),
        [this] {
            if (mChanged)
                mChanged();
        },
        Qt::QueuedConnection);
}

void ListCountReader::run()
{
    std::vector<qint64> keys;
    bool succeeded = false;
    QString failure;
    try {
        if (gPartCountedForTesting)
            gPartCountedForTesting(-1, nullptr, mStop);
        SQLite::Database db(mRequest.file.toStdString(), SQLite::OPEN_READONLY);
        // A stop (the window's, a quit signal) ends the statement at once,
        // and a wait for a lock with it.
        sqlite3_progress_handler(
            db.getHandle(), 1000, [](void* self) -> int { return static_cast<ListCountReader*>(self)->stopAsked(); },
            this);
        sqlite3_busy_handler(
            db.getHandle(),
            [](void* self, int tries) -> int {
                if (static_cast<ListCountReader*>(self)->stopAsked() || tries * kBusyStepMs >= kBusyTimeoutMs)
                    return 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(kBusyStepMs));
                return 1;
            },
            this);
        // One snapshot for every part: the first read takes it.
        db.exec("BEGIN");
        db.exec("SELECT count(*) FROM sqlite_master");
        if (gPartCountedForTesting)
            gPartCountedForTesting(0, db.getHandle(), mStop);
        QElapsedTimer told;
        told.start();
        int part = 0;
        for (qint64 through = mRequest.after; through != mRequest.end;) {
            // Computed unsigned: keys may lie at both ends of 64 bits.
            const quint64 span = quint64(mRequest.end) - quint64(through);
            const qint64 upper = mRequest.partKeys <= 0 || span <= quint64(mRequest.partKeys)
                                     ? mRequest.end
                                     : qint64(quint64(through) + quint64(mRequest.partKeys));
            matchset::AppendKeys(db, mRequest.sql, mRequest.args, {through, upper}, keys);
            through = upper;
            mFound = qint64(keys.size());
            mCountedThrough = through;
            if (gPartCountedForTesting)
                gPartCountedForTesting(++part, db.getHandle(), mStop);
            if (through != mRequest.end && told.elapsed() >= kTellEveryMs) {
                told.restart();
                tell();
            }
        }
        db.exec("COMMIT");
        succeeded = true;
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    {
        const std::lock_guard lock(mMutex);
        mKeys = std::move(keys);
        mSucceeded = succeeded;
        mFailure = failure;
    }
    mFinished = true;
    tell();
}
