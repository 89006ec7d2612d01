#pragma once
// Lets one thread interrupt the statements another thread runs. SQLite's
// own checks (PRAGMA quick_check) walk the whole file in one step of their
// statement and call no progress handler meanwhile; sqlite3_interrupt does
// reach them. A connection can be interrupted only while it is registered,
// so never once it is closed.
#include <mutex>
#include <sqlite3.h>
#include <vector>

namespace dbfiles {

class Interrupter {
public:
    // Registers a connection for as long as the scope lasts; it must end
    // before the connection is closed. A null interrupter registers nothing.
    class Scope {
    public:
        Scope(Interrupter* interrupter, sqlite3* handle);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Interrupter* mInterrupter;
        sqlite3* mHandle;
    };

    // Interrupts what the registered connections run now. SQLite ignores an
    // interrupt that comes while no statement runs, so one that comes just
    // before a statement starts is lost: call it again until the work ends.
    void interrupt();

private:
    std::mutex mMutex;
    std::vector<sqlite3*> mHandles;
};

} // namespace dbfiles
