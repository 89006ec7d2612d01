#pragma once
// The one way to group writes on the shared connection.
//
// The file import keeps a batch (a transaction) open across its timer
// slices, so any other writer may find a transaction open that is not its
// own. Every other writer therefore opens a `Scope`: a SAVEPOINT, which nests
// inside whatever is open, and which ends only what it opened (commit()
// releases it; leaving it without commit() rolls back to it). Nothing here
// issues a COMMIT or ROLLBACK of a transaction someone else began.
//
// What a writer stores must outlast a later failure of the import: the
// outermost Scope has the import commit its open batch first, so the writer
// runs outside it and its RELEASE commits; the import opens its next batch
// at its next record, and waits while a Scope is open.
//
// Never run an event loop (a message box, a dialog) while a Scope is open:
// another writer running inside it would end up inside this one.
#include <functional>

namespace SQLite {
class Database;
}

namespace dbwrite {

class Scope {
public:
    explicit Scope(SQLite::Database& db);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    // Keeps what the scope wrote (as part of the transaction around it, if
    // any; else committed). Throws the database's error when it fails; the
    // scope then rolls back when it goes.
    void commit();

private:
    SQLite::Database& mDb;
    bool mBegan = false; // no transaction was open: this scope began one
    bool mDone = false;
};

// True while a Scope is open.
bool ScopeOpen();

// The file import's batch. `commitForWriter` is called when a writer's
// outermost Scope opens while the batch is open; it must end the batch
// through CommitBatch (and may do its own counting around it).
// CanBeginBatch is false while a Scope or any other transaction is open:
// the import then waits.
bool CanBeginBatch(SQLite::Database& db);
void BeginBatch(SQLite::Database& db, std::function<void()> commitForWriter);
bool BatchOpen();
// Commits the batch (nothing when none is open). Throws the database's
// error when the commit fails; the batch has then ended without its rows.
void CommitBatch(SQLite::Database& db);
// Throws the batch's rows away; never fails.
void RollBackBatch(SQLite::Database& db) noexcept;
// The batch is gone without a word from here (SQLite rolled it back after
// an error): only the bookkeeping is reset.
void ForgetBatch();

} // namespace dbwrite
