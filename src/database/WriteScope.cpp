#include "database/WriteScope.h"

#include "database/SearchMergeAside.h"

#include <SQLiteCpp/Database.h>
#include <atomic>
#include <sqlite3.h>

namespace dbwrite {
namespace {

// Atomic: an upgrade's scope may run on a connection of its own aside
// (indexbuild::Run) while the window's thread asks ScopeOpen.
std::atomic_int gDepth{0};
bool gBatchOpen = false;
bool gBatchBegan = false; // the batch's savepoint began the transaction
std::function<void()> gCommitForWriter;

bool autocommit(SQLite::Database& db) { return sqlite3_get_autocommit(db.getHandle()) != 0; }

// Ends what a savepoint of ours left behind: its rows, and the transaction
// when the savepoint began it.
void rollBackTo(SQLite::Database& db, const char* rollback, const char* release, bool began) noexcept
{
    try {
        db.exec(rollback);
        db.exec(release);
    } catch (...) {
        // Already gone with the whole transaction (SQLite rolls back on some errors).
    }
    if (began && !autocommit(db)) {
        try {
            db.exec("ROLLBACK");
        } catch (...) {
        }
    }
}

} // namespace

Scope::Scope(SQLite::Database& db) : mDb(db)
{
    if (gDepth == 0)
        mergeaside::YieldToWriter(); // it takes the log's write lock step by step
    if (gDepth == 0 && gBatchOpen && gCommitForWriter) {
        const std::function<void()> commit = gCommitForWriter; // the call ends the batch
        commit();
    }
    mBegan = autocommit(db);
    mDb.exec("SAVEPOINT orv_write");
    ++gDepth;
}

Scope::~Scope()
{
    --gDepth;
    if (!mDone)
        rollBackTo(mDb, "ROLLBACK TO orv_write", "RELEASE orv_write", mBegan);
}

void Scope::commit()
{
    if (mDone)
        return;
    mDb.exec("RELEASE orv_write");
    mDone = true;
}

bool ScopeOpen() { return gDepth > 0; }

bool CanBeginBatch(SQLite::Database& db) { return gDepth == 0 && !gBatchOpen && autocommit(db); }

void BeginBatch(SQLite::Database& db, std::function<void()> commitForWriter)
{
    mergeaside::YieldToWriter();
    const bool began = autocommit(db);
    db.exec("SAVEPOINT import_batch");
    gBatchOpen = true;
    gBatchBegan = began;
    gCommitForWriter = std::move(commitForWriter);
}

bool BatchOpen() { return gBatchOpen; }

void CommitBatch(SQLite::Database& db)
{
    if (!gBatchOpen)
        return;
    try {
        db.exec("RELEASE import_batch");
    } catch (...) {
        // A failed commit may have rolled back part or all of it already:
        // the batch ends here, without its rows, whatever the state.
        RollBackBatch(db);
        throw;
    }
    ForgetBatch();
}

void RollBackBatch(SQLite::Database& db) noexcept
{
    if (!gBatchOpen)
        return;
    const bool began = gBatchBegan;
    ForgetBatch();
    rollBackTo(db, "ROLLBACK TO import_batch", "RELEASE import_batch", began);
}

void ForgetBatch()
{
    gBatchOpen = false;
    gBatchBegan = false;
    gCommitForWriter = nullptr;
}

} // namespace dbwrite
