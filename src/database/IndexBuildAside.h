#pragma once
// The long statements of an upgrade (an index built or dropped, the search
// index filled and merged, the status counts) run on a connection of their
// own to the log's file, on a thread of their own, while the window's thread
// turns its event loop: the progress window paints and timers run. That loop
// lets in no user input and no socket notifier (SocketNotifiersHeld), so
// nothing the operator or a peer does can write meanwhile. A quit signal interrupts the statement at once (a
// progress handler on that connection) and any wait for a lock; what the
// statement began is undone as it would be on the window's connection.
//
// The window's connection holds no transaction while the work runs (else
// the work runs on it, here) and sees what the work made at its next read.
#include <functional>
#include <memory>

class QObject;

namespace SQLite {
class Database;
}

namespace indexbuild {

// While it lives, a socket notifier of this thread that becomes ready is
// switched off instead of handled (the network, the quit signal's own
// notifier), and switched on again when it goes: what was ready is handled
// at a later turn of the event loop. The event dispatcher Qt uses with GLib
// lets socket notifiers in despite QEventLoop::ExcludeSocketNotifiers.
class SocketNotifiersHeld {
public:
    SocketNotifiersHeld();
    ~SocketNotifiersHeld();
    SocketNotifiersHeld(const SocketNotifiersHeld&) = delete;
    SocketNotifiersHeld& operator=(const SocketNotifiersHeld&) = delete;

private:
    std::unique_ptr<QObject> mFilter;
};

// The work, given the connection it is to use.
using Work = std::function<void(SQLite::Database& db)>;

// Runs `work` aside as above, and returns once it has ended, throwing what
// it threw. Runs it on `db` itself, here, where it cannot run aside: a log
// that is no file (in memory, a temporary database), a file that cannot be
// opened a second time, a transaction or a read open on `db`, no event loop
// on this thread (none made, or not the program's main thread).
void Run(SQLite::Database& db, const Work& work);

// Whether the connection holds no transaction and reads no statement: only
// then may another connection write the log beside it, and only then does
// it see what was written at its next read.
bool ConnectionAtRest(SQLite::Database& db);

// Whether work runs aside now: what would write through the window's
// connection meanwhile (the search index's idle merging) waits.
bool Running();

} // namespace indexbuild
