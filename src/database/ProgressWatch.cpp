/*
 * Chains SQLite progress callbacks per connection. A map under a mutex holds the newest watch of
 * each handle; a watch links to the one it displaces, and the callback walks those links until one
 * asks to stop.
 */
#include "database/ProgressWatch.h"

#include <QHash>
#include <algorithm>
#include <mutex>

namespace dbprogress {

namespace {

// The watch last set on each connection.
std::mutex gMutex;
QHash<sqlite3*, ProgressWatch*>& Newest()
{
    static QHash<sqlite3*, ProgressWatch*> newest;
    return newest;
}

} // namespace

ProgressWatch::ProgressWatch(sqlite3* handle, int steps, std::function<bool()> stop)
    : mHandle(handle), mSteps(steps), mStop(std::move(stop))
{
    {
        const std::lock_guard lock(gMutex);
        // The lookup inserts a null entry for a connection without a watch, so the first one gets
        // a null mBefore.
        ProgressWatch*& newest = Newest()[mHandle];
        mBefore = newest;
        newest = this;
    }
    // The one before is asked at least as often as it asked.
    if (mBefore)
        mSteps = std::min(mSteps, mBefore->mSteps);
    // With 1000 steps asked before and 4000 now, the handler is set for 1000 and both are asked
    // that often.
    install();
}

ProgressWatch::~ProgressWatch()
{
    // Null after connectionClosed: neither the map nor the handle is touched.
    if (!mHandle)
        return;
    {
        const std::lock_guard lock(gMutex);
        auto& newest = Newest();
        if (mBefore)
            newest[mHandle] = mBefore;
        else
            newest.remove(mHandle);
    }
    if (mBefore)
        mBefore->install();
    else
        sqlite3_progress_handler(mHandle, 0, nullptr, nullptr);
}

void ProgressWatch::connectionClosed()
{
    const std::lock_guard lock(gMutex);
    Newest().remove(mHandle);
    mHandle = nullptr;
}

void ProgressWatch::install() { sqlite3_progress_handler(mHandle, mSteps, &ProgressWatch::check, this); }

int ProgressWatch::check(void* self)
{
    for (auto* watch = static_cast<ProgressWatch*>(self); watch; watch = watch->mBefore) {
        if (watch->mStop())
            return 1;
    }
    return 0;
}

} // namespace dbprogress
