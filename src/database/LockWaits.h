#pragma once
// How long the program waits for a lock another connection (another
// program) holds on the log, and the work that waits for none: what the
// program starts by itself on the window's connection tries once and comes
// back later, so the window never waits out another program's long write.
#include <stdexcept>

namespace SQLite {
class Database;
}

namespace dbfiles {

// The window's connection waits this long for another connection's lock
// (a write of the operator's waits for another program's to end); the
// connections aside wait as long, in short steps.
inline constexpr int kLockWaitMs = 5000;

// While it lives, `db` waits for no lock another connection holds: a
// statement that needs one fails at once ("database is locked", IsBusy).
// The connection's own wait is put back afterwards.
class LockNotWaitedFor {
public:
    explicit LockNotWaitedFor(SQLite::Database& db);
    ~LockNotWaitedFor();
    LockNotWaitedFor(const LockNotWaitedFor&) = delete;
    LockNotWaitedFor& operator=(const LockNotWaitedFor&) = delete;

private:
    SQLite::Database& mDb;
    int mWaitMs;
};

// Whether SQLite failed because another connection held a lock it needed.
bool IsBusy(const std::exception& e);

} // namespace dbfiles
