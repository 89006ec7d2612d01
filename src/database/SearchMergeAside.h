#pragma once
// The search index's large merges, run on a connection and a thread of
// their own, step by step, each step committed, while the window's thread
// goes on (searchsegments says which merges are large). The window's
// connection must not write while a step may run: its writers stop the
// merging first (dbwrite::Scope, App::takeDb, an upgrade aside), which
// undoes the step under way (SQLite looks at the stop between the
// statements the index runs for it); what was committed stays, and the
// merging goes on when it is started again.
#include <QString>
#include <optional>

namespace SQLite {
class Database;
}

namespace mergeaside {

// A merge that takes this many pages of segments or more runs aside: at a
// million contacts a common trigram's list there takes a thousand pages
// and more, written in one step; below this a step stays a few milliseconds.
inline constexpr qint64 kLargeMergePages = 4096;

// Starts merging aside the search index of the log `db` is connected to,
// until no merge of `largePages` or more is due. `copiesWriteAheadLog`:
// whether it copies the write-ahead log into the file after each step
// (the file import keeps that for its end). Another program's lock is
// waited for as long as the window's connection would; held longer, the
// merging ends with no failure (the idle merging starts it again). False
// when it could not start: it runs already, the log is no file, an upgrade
// runs aside, or merging aside failed once in this session (logged once;
// the caller merges where it is, as before). An end not yet taken is taken
// first.
bool Start(SQLite::Database& db, qint64 largePages, bool copiesWriteAheadLog);

// Copies the write-ahead log into the file on the same thread aside (a
// passive copy: it waits for no writer), so that the window's thread need
// not; Running() while it does. False where Start would be.
bool CopyLogAside(SQLite::Database& db);

// Whether work may run aside for the log `db` is connected to: a log in a
// file, merging aside not failed in this session.
bool CanRunAside(SQLite::Database& db);

// Whether it (or the copy) runs now.
bool Running();

// Once it has ended (or was stopped): its failure's text, empty when none.
// None while it runs, or when nothing ended since the last call.
std::optional<QString> TakeEnd();

// For a writer on the window's connection: stops it, the step under way
// undone, and returns once no step runs (the thread may still be copying
// the write-ahead log, which takes no writer's lock). Safe from any thread.
void YieldToWriter();

// The same, a copy of the log under way stopped too (what it did not copy
// stays in the log), and returns once its thread has let the log go (the
// log is to be closed or replaced).
void Stop();

} // namespace mergeaside
