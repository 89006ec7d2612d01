/*
 * Reads the rows for a list of keys on several connections at once and hands the joined result to
 * the window's thread. The constructor starts a thread that runs ReadWrittenMatches, stores the
 * result or the error text under the mutex, sets the finished flag and queues the callback. The
 * owner then asks succeeded() and calls take() or failure(). Setting the stop flag, as the
 * destructor does, makes the read end early with an exception, which is stored as a failure.
 */
#include "mainwindow/WrittenMatchReader.h"

#include "core/Errors.h"
#include "core/Platform.h"
#include "database/KeyRunReaders.h"
#include "database/RawStatement.h"

#include <QMetaObject>
#include <QObject>
#include <iterator>

std::function<void(const std::atomic_bool& stopping)> WrittenMatchReader::gBeforeReadForTesting;

WrittenMatches ReadWrittenMatches(const QString& file, const QString& sql, const QStringList& texts,
                                  const std::vector<qint64>& keys, int readers, bool withValues,
                                  const std::atomic_bool* stop)
{
    const size_t shares = matchset::AsideShares(keys.size(), readers);
    std::vector<WrittenMatches> found(shares);
    matchset::ReadKeyRunsAside(
        file, sql, texts, keys, readers,
        [&](size_t share, const dbraw::Statement& row) {
            // Each share fills its own slot, so readers working at the same time need no lock
            // here.
            found[share].keys.push_back(row.int64(0));
            if (withValues)
                found[share].values.push_back(ContactSortValue::read(row, 1));
        },
        stop);
    // Share after share: in key order.
    WrittenMatches all = std::move(found[0]);
    for (size_t share = 1; share < shares; ++share) {
        all.keys.insert(all.keys.end(), found[share].keys.begin(), found[share].keys.end());
        std::move(found[share].values.begin(), found[share].values.end(), std::back_inserter(all.values));
    }
    return all;
}

// The thread is the last member to be built, so run() finds the request, the callback, the context
// and the flags ready.
WrittenMatchReader::WrittenMatchReader(Request request, std::function<void()> finished)
    : mRequest(std::move(request)), mFinishedCall(std::move(finished)), mContext(std::make_unique<QObject>()),
      mThread([this] { run(); })
{
}

WrittenMatchReader::~WrittenMatchReader()
{
    // Set before the wait, which would otherwise last until the whole read is done.
    mStop = true;
    wait();
    // What it told and the window has not heard yet goes with the context.
    mContext.reset();
}

void WrittenMatchReader::wait()
{
    // After a first join there is nothing left to join, so the destructor may follow an earlier
    // wait().
    if (mThread.joinable())
        mThread.join();
}

bool WrittenMatchReader::succeeded() const
{
    const std::lock_guard lock(mMutex);
    return mSucceeded;
}

QString WrittenMatchReader::failure() const
{
    const std::lock_guard lock(mMutex);
    return mFailure;
}

WrittenMatches WrittenMatchReader::take()
{
    const std::lock_guard lock(mMutex);
    return std::move(mFound);
}

void WrittenMatchReader::run()
{
    WrittenMatches found;
    bool succeeded = false;
    QString failure;
    try {
        if (gBeforeReadForTesting)
            gBeforeReadForTesting(mStop);
        // A quit signal stops it like the window does.
        if (platform::quitRequested())
            mStop = true;
        found = ReadWrittenMatches(mRequest.file, mRequest.sql, mRequest.texts, mRequest.keys, mRequest.readers,
                                   mRequest.withValues, &mStop);
        succeeded = true;
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    {
        const std::lock_guard lock(mMutex);
        mFound = std::move(found);
        mSucceeded = succeeded;
        mFailure = failure;
    }
    // Set only after the result is stored, so whoever sees finished() as true finds the outcome
    // complete.
    mFinished = true;
    QMetaObject::invokeMethod(
        mContext.get(),
        [this] {
            if (mFinishedCall)
                mFinishedCall();
        },
        Qt::QueuedConnection);
}
