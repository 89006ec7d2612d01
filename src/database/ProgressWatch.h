#pragma once
// SQLite keeps one progress handler per connection and tells nobody which
// one is set. Every handler the program sets on the live connection goes
// through a ProgressWatch: while it lives, the watch set before it on that
// connection is asked too (either may stop the statement), and when it
// ends, that one is set again. Watches on one connection end in the reverse
// order of their making.
#include <functional>
#include <sqlite3.h>

namespace dbprogress {

class ProgressWatch {
public:
    // Asks `stop` every `steps` of SQLite's steps on `handle`; true from it
    // interrupts the statement running.
    ProgressWatch(sqlite3* handle, int steps, std::function<bool()> stop);
    ~ProgressWatch();
    ProgressWatch(const ProgressWatch&) = delete;
    ProgressWatch& operator=(const ProgressWatch&) = delete;

    // The connection was closed while the watch lived: ending it then
    // touches nothing of it.
    void connectionClosed();

private:
    static int check(void* self);
    void install();

    sqlite3* mHandle;
    int mSteps;
    std::function<bool()> mStop;
    ProgressWatch* mBefore = nullptr;
};

} // namespace dbprogress
