/*
 * Keeps a mutex-guarded list of connection handles, filled and emptied by scopes and walked by
 * interrupt().
 */
#include "database/Interrupter.h"

#include <algorithm>

namespace dbfiles {

Interrupter::Scope::Scope(Interrupter* interrupter, sqlite3* handle) : mInterrupter(interrupter), mHandle(handle)
{
    if (mInterrupter) {
        const std::lock_guard lock(mInterrupter->mMutex);
        mInterrupter->mHandles.push_back(mHandle);
    }
}

Interrupter::Scope::~Scope()
{
    if (mInterrupter) {
        const std::lock_guard lock(mInterrupter->mMutex);
        auto& handles = mInterrupter->mHandles;
        // Erases one entry only: a handle registered twice stays listed for its other scope.
        handles.erase(std::find(handles.begin(), handles.end(), mHandle));
    }
}

void Interrupter::interrupt()
{
    // Held through the loop, so a scope ending meanwhile waits and its connection is still open.
    const std::lock_guard lock(mMutex);
    for (sqlite3* handle : mHandles)
        sqlite3_interrupt(handle);
}

} // namespace dbfiles
