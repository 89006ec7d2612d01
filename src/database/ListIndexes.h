#pragma once
// The contact list's sort indexes, its search index and the per-status
// contact counts: built once on a database that lacks them (an older
// database, a compacted file), with progress, and safe to stop at any
// point: every sort index is built by one statement, the search index and
// the counts each with their triggers inside one savepoint.
#include "database/IndexBuildAside.h"

#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

class QObject;
class QTimer;

namespace SQLite {
class Database;
}

namespace listindexes {

// Told (steps done, steps in all) before the first step and after each one.
using Progress = std::function<void(int done, int total)>;

// The smallest and the largest key of the Contacts table; none when empty.
std::optional<std::pair<qint64, qint64>> KeyBounds(SQLite::Database& db);

// Whether the list's sort index of that name is in place.
bool HasListIndex(SQLite::Database& db, const char* name);

// Whether the search index (of the current form) and its triggers are in place.
bool HasSearchIndex(SQLite::Database& db);

// The search index's terms that begin with a text (ASCII letters lowered),
// and how many contacts hold them, term by term (a contact may count more
// than once). The reading stops, `dense` set, once past `rowCap` contacts.
struct PrefixTerms {
    QStringList terms;
    qint64 rows = 0;
    bool dense = false;
};
PrefixTerms TermsWithPrefix(SQLite::Database& db, const QString& prefix, qint64 rowCap);

// Whether the search index leaves its merging to MergeSearchIndexStep
// (which the upgrade sets on an index made before).
bool SearchMergesInSteps(SQLite::Database& db);

// One bounded step of the search index's merging: about `pages` pages
// written, none when no level holds enough segments. True when it merged
// something (more may be left); false also without a search index.
bool MergeSearchIndexStep(SQLite::Database& db, int pages);

// While it lives, a commit on `db` in write-ahead mode does not wait for
// the disk (synchronous=NORMAL; a wait of tens of milliseconds and more):
// for writes that change no contact, lost to a power cut only to be made
// again; a later commit makes them durable with its own. With
// `copiedAside`, a commit does not copy the write-ahead log into the file
// either (wal_autocheckpoint=0; the caller has it copied aside): that copy
// waits for the disk too, the longer the busier it is. The settings
// before are put back. Other journal modes are left as they are.
class CommitsUnsynced {
public:
    explicit CommitsUnsynced(SQLite::Database& db, bool copiedAside = false);
    ~CommitsUnsynced();
    CommitsUnsynced(const CommitsUnsynced&) = delete;
    CommitsUnsynced& operator=(const CommitsUnsynced&) = delete;

private:
    SQLite::Database& mDb;
    int mBefore = -1;
    int mAutoCopyBefore = -1;
};

// The connection's total_changes() less the changes its merge steps made:
// what tells whether contacts were written (a merge changes none of them).
qint64 ContentChanges(SQLite::Database& db);

// One turn of the idle merging of App().db()'s search index: a step here,
// or, where the next merge takes `largePages` or more, that merge started
// aside (mergeaside; nothing here while it runs). What a step here writes
// is copied into the file aside too. It waits for no lock another
// connection holds: then it does nothing, logs nothing and returns false.
// True when the next turn is to come soon: a step here merged something,
// or work aside runs.
bool MergeSearchIndexWhileIdle(qint64 largePages);

// Merges the search index of App().db() in steps while the program is idle
// (no transaction open, no statement being read, `paused` not true), for as
// long as `owner` lives. Returns the timer of its turns (owned by `owner`).
QTimer* StartIdleMerging(QObject* owner, std::function<bool()> paused = {});

// Whether the per-status contact counts and their triggers are in place.
bool HasFlagCounts(SQLite::Database& db);

// Runs one build (a statement, or a few in one savepoint) on the connection
// it is given.
using Build = std::function<void(const indexbuild::Work& work)>;

// Builds whatever is missing: each sort index, the status counts and the
// search index (its filling and merging with it) through `build` (none: on
// `db`), telling `progress` from the thread the build runs on. A sort index
// that fails is logged and skipped (the list still works, only slower); so
// is a search index that fails, which leaves nothing of itself behind.
void Ensure(SQLite::Database& db, const Progress& progress = {}, const Build& build = {});

// Ensure on App().db(), showing a progress window while a large log is
// being indexed, the builds aside meanwhile (ProgressWindow::build). A quit
// signal ends it (QuitSignal), what the step running then began undone.
void EnsureWithProgressWindow();

} // namespace listindexes
