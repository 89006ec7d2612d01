#include "database/ListIndexes.h"

#include "database/SearchMergeAside.h"
#include "database/SearchSegments.h"

#include "core/App.h"
#include "core/Errors.h"
#include "core/Platform.h"
#include "core/modLog.h"
#include "database/ChangeLog.h"
#include "database/ContactsSchema.h"
#include "database/DbFiles.h"
#include "database/LockWaits.h"
#include "database/ProgressWindow.h"
#include "database/SchemaObjects.h"

#include <QCoreApplication>
#include <QHash>
#include <QTimer>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Savepoint.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>
#include <memory>
#include <string>
#include <vector>

namespace listindexes {
namespace {

// Contacts per step of the search index's filling: about a second of work.
constexpr qint64 kSearchFillStep = 50000;
// The idle merging of the search index: pages per step (a few ms), the
// pause before the next step while segments are left, and between checks.
constexpr int kIdleMergePages = 32;
constexpr int kMergeAgainMs = 50;
constexpr int kIdleCheckMs = 1000;
// Pages per merge step while the index is built (under the progress window).
constexpr int kBuildMergePages = 256;

std::vector<const ContactsSchema::ListIndex*> MissingSortIndexes(SQLite::Database& db)
{
    std::vector<const ContactsSchema::ListIndex*> missing;
    for (const auto& index : ContactsSchema::kListIndexes) {
        if (!dbschema::Has(db, "index", index.name))
            missing.push_back(&index);
    }
    return missing;
}

void Log(const QString& what, const std::exception& e)
{
    modLog::Write(what + QStringLiteral(": ") + errorText(e), true);
}

// A step of the build that failed. One interrupted by a quit signal is no
// failure to log: the build ends there.
void LogFailedStep(const QString& what, const std::exception& e)
{
    platform::endIfQuitRequested();
    Log(what, e);
}

struct KeyRange {
    qint64 low = 0;
    qint64 high = 0;
};

KeyRange Keys(SQLite::Database& db)
{
    const auto bounds = KeyBounds(db);
    if (!bounds)
        return {};
    return {bounds->first - 1, bounds->second};
}

int FillSteps(const KeyRange& keys) { return int((keys.high - keys.low + kSearchFillStep - 1) / kSearchFillStep); }

} // namespace

std::optional<std::pair<qint64, qint64>> KeyBounds(SQLite::Database& db)
{
    // Two statements: MIN and MAX in one would read every key.
    SQLite::Statement first(db, "SELECT MIN(PriKey) FROM Contacts");
    if (!first.executeStep() || first.getColumn(0).isNull())
        return std::nullopt;
    SQLite::Statement last(db, "SELECT MAX(PriKey) FROM Contacts");
    last.executeStep();
    return std::make_pair(qint64(first.getColumn(0).getInt64()), qint64(last.getColumn(0).getInt64()));
}

bool HasSearchIndex(SQLite::Database& db)
{
    // An index of an older form (another view) is replaced by the upgrade.
    return dbschema::StoredSql(db, "view", "ContactsSearchText") == ContactsSchema::SearchTextView()
           && dbschema::Has(db, "table", ContactsSchema::kSearchTable)
           && dbschema::Has(db, "table", ContactsSchema::kSearchTermsTable)
           && dbschema::Has(db, "trigger", "ContactsSearch_update");
}

PrefixTerms TermsWithPrefix(SQLite::Database& db, const QString& prefix, qint64 rowCap)
{
    PrefixTerms out;
    const std::string low = prefix.toStdString();
    // Every text that begins with `low` sorts before `low` followed by a
    // byte that UTF-8 never holds.
    SQLite::Statement q(db, "SELECT term, doc FROM ContactsSearchTerms WHERE term >= ? AND term < ?");
    q.bind(1, low);
    q.bind(2, low + '\xff');
    while (q.executeStep()) {
        out.terms << QString::fromUtf8(q.getColumn(0).getText(), q.getColumn(0).getBytes());
        out.rows += q.getColumn(1).getInt64();
        if (out.rows > rowCap) {
            out.dense = true;
            break;
        }
    }
    return out;
}

bool SearchMergesInSteps(SQLite::Database& db)
{
    SQLite::Statement q(db, ContactsSchema::kSearchAutomergeSetting);
    return q.executeStep() && q.getColumn(0).getType() == SQLITE_INTEGER && q.getColumn(0).getInt64() == 0;
}

namespace {
// The changes made by merge steps, per connection.
QHash<sqlite3*, qint64>& MergeChanges()
{
    static QHash<sqlite3*, qint64> changes;
    return changes;
}
} // namespace

namespace {
// The changes a merge step made (none without a search index). The command
// itself counts as one change; every row the merge writes counts too.
qint64 MergeStep(SQLite::Database& db, int pages)
{
    if (!dbschema::Has(db, "table", ContactsSchema::kSearchTable))
        return 0;
    const qint64 before = sqlite3_total_changes64(db.getHandle());
    SQLite::Statement merge(db, ContactsSchema::kMergeSearchIndexStep);
    merge.bind(1, pages);
    merge.exec();
    return sqlite3_total_changes64(db.getHandle()) - before;
}
} // namespace

bool MergeSearchIndexStep(SQLite::Database& db, int pages)
{
    const qint64 made = MergeStep(db, pages);
    if (made > 0)
        MergeChanges()[db.getHandle()] += made;
    return made > 1;
}

CommitsUnsynced::CommitsUnsynced(SQLite::Database& db, bool copiedAside) : mDb(db)
{
    if (!dbfiles::InWriteAheadMode(db))
        return;
    if (copiedAside) {
        mAutoCopyBefore = dbfiles::PragmaInt(db, "wal_autocheckpoint");
        db.exec("PRAGMA wal_autocheckpoint=0");
    }
    const int before = dbfiles::PragmaInt(db, "synchronous");
    if (before <= 1)
        return;
    mBefore = before;
    db.exec("PRAGMA synchronous=NORMAL");
}

CommitsUnsynced::~CommitsUnsynced()
{
    try {
        if (mBefore >= 0)
            mDb.exec("PRAGMA synchronous=" + std::to_string(mBefore));
        if (mAutoCopyBefore >= 0)
            mDb.exec("PRAGMA wal_autocheckpoint=" + std::to_string(mAutoCopyBefore));
    } catch (const std::exception& e) {
        Log(QStringLiteral("Could not put the log's disk setting back"), e);
    }
}

qint64 ContentChanges(SQLite::Database& db)
{
    return sqlite3_total_changes64(db.getHandle()) - MergeChanges().value(db.getHandle());
}

bool HasListIndex(SQLite::Database& db, const char* name) { return dbschema::Has(db, "index", name); }

bool HasFlagCounts(SQLite::Database& db)
{
    return dbschema::Has(db, "table", ContactsSchema::kFlagCountsTable)
           && dbschema::Has(db, "trigger", "ContactsFlagCounts_insert")
           && dbschema::Has(db, "trigger", "ContactsFlagCounts_delete")
           && dbschema::Has(db, "trigger", "ContactsFlagCounts_update");
}

void Ensure(SQLite::Database& db, const Progress& progress, const Build& build)
{
    if (!dbschema::Has(db, "table", "Contacts"))
        return;
    const auto sortIndexes = MissingSortIndexes(db);
    const bool search = !HasSearchIndex(db);
    const bool flagCounts = !HasFlagCounts(db);
    // An empty table and its triggers: made at once, whatever the log's size.
    try {
        changelog::Ensure(db);
    } catch (const std::exception& e) {
        LogFailedStep(QStringLiteral("Could not create the change log"), e);
    }
    // A setting of the table: it changes no stored row.
    try {
        if (!search && !SearchMergesInSteps(db))
            db.exec(ContactsSchema::kSearchAutomergeOff);
    } catch (const std::exception& e) {
        LogFailedStep(QStringLiteral("Could not set how the search index merges"), e);
    }
    if (sortIndexes.empty() && !search && !flagCounts)
        return;
    const KeyRange keys = search ? Keys(db) : KeyRange{};
    // The search index: its creation, each slice of its filling and about
    // as many merge steps.
    const int total = int(sortIndexes.size()) + (flagCounts ? 1 : 0) + (search ? 1 + 2 * FillSteps(keys) : 0);
    int done = 0;
    const auto step = [&] {
        ++done;
        if (progress)
            progress(done, total);
    };
    if (progress)
        progress(0, total);
    const auto run = [&](const indexbuild::Work& work) {
        if (build)
            build(work);
        else
            work(db);
    };

    for (const ContactsSchema::ListIndex* index : sortIndexes) {
        try {
            run([index](SQLite::Database& on) { on.exec(ContactsSchema::CreateListIndex(*index)); });
        } catch (const std::exception& e) {
            LogFailedStep(QStringLiteral("Could not create the list index ") + QLatin1String(index->name), e);
        }
        step();
    }
    if (flagCounts) {
        try {
            run([](SQLite::Database& on) {
                SQLite::Savepoint savepoint(on, "list_flag_counts");
                for (const char* leftover : {"DROP TRIGGER IF EXISTS ContactsFlagCounts_insert",
                                             "DROP TRIGGER IF EXISTS ContactsFlagCounts_delete",
                                             "DROP TRIGGER IF EXISTS ContactsFlagCounts_update",
                                             "DROP TABLE IF EXISTS ContactsFlagCounts"})
                    on.exec(leftover);
                for (const std::string& statement : ContactsSchema::CreateFlagCounts())
                    on.exec(statement);
                savepoint.release();
            });
        } catch (const std::exception& e) {
            LogFailedStep(QStringLiteral("Could not create the status counts"), e);
        }
        step();
    }
    if (!search)
        return;
    try {
        run([&](SQLite::Database& on) {
            // All or nothing: a search index is only ever seen complete.
            SQLite::Savepoint savepoint(on, "list_search_index");
            // Whatever an interrupted older attempt left is replaced.
            for (const char* leftover : {"DROP TRIGGER IF EXISTS ContactsSearch_insert",
                                         "DROP TRIGGER IF EXISTS ContactsSearch_delete",
                                         "DROP TRIGGER IF EXISTS ContactsSearch_update",
                                         "DROP TABLE IF EXISTS ContactsSearchTerms",
                                         "DROP TABLE IF EXISTS ContactsSearch",
                                         "DROP VIEW IF EXISTS ContactsSearchText"})
                on.exec(leftover);
            for (const std::string& statement : ContactsSchema::CreateSearchIndex())
                on.exec(statement);
            step();
            SQLite::Statement fill(on, ContactsSchema::FillSearchIndexRange());
            for (qint64 low = keys.low; low < keys.high; low += kSearchFillStep) {
                fill.bind(1, int64_t(low));
                fill.bind(2, int64_t(qMin(low + kSearchFillStep, keys.high)));
                fill.exec();
                fill.reset();
                step();
            }
            // Merged whole before it is used. Left to the idle merging, a
            // large new index would take several sessions' idle time, and
            // every start until then would find the log's file changed and
            // copy it. The merge's changes are told apart from the contacts'
            // only on `db` (a connection aside is closed when done).
            const auto merge = [&] {
                return &on == &db ? MergeSearchIndexStep(on, kBuildMergePages) : MergeStep(on, kBuildMergePages) > 1;
            };
            const int mergeSteps = FillSteps(keys);
            int merged = 0;
            while (merge()) {
                if (merged < mergeSteps) {
                    ++merged;
                    step();
                } else if (progress) {
                    progress(done, total);
                }
            }
            for (; merged < mergeSteps; ++merged)
                step();
            savepoint.release();
        });
    } catch (const std::exception& e) {
        LogFailedStep(QStringLiteral("Could not create the search index"), e);
    }
}

bool MergeSearchIndexWhileIdle(qint64 largePages)
{
    SQLite::Database* db = App().db();
    // An open transaction's owner (the file import) merges in its own steps,
    // and a statement still being read must not see the index change. While
    // an upgrade builds aside, its connection holds the log's write lock.
    if (!db || !indexbuild::ConnectionAtRest(*db) || indexbuild::Running())
        return false;
    // A large merge runs aside, or the copy of the last step's writes: the
    // next idle turn looks again.
    if (mergeaside::Running())
        return true;
    try {
        // Another program's write holds the log's lock for as long as it
        // runs (seconds for a large one): the step tries once and the next
        // idle turn comes back, rather than the window waiting for it.
        const dbfiles::LockNotWaitedFor noWait(*db);
        if (searchsegments::LargeMergeDue(*db, largePages) && mergeaside::Start(*db, largePages, true))
            return false;
        // What a step here writes is copied into the file aside: SQLite's
        // own copy at its commit waited for the disk on the window's thread
        // (20 to 100 ms on a busy disk after another program's large write).
        const bool copiedAside = mergeaside::CanRunAside(*db);
        bool merged = false;
        {
            const CommitsUnsynced unsynced(*db, copiedAside);
            merged = MergeSearchIndexStep(*db, kIdleMergePages);
        }
        if (merged && copiedAside)
            mergeaside::CopyLogAside(*db);
        return merged;
    } catch (const std::exception& e) {
        if (!dbfiles::IsBusy(e))
            Log(QStringLiteral("Could not merge the search index"), e);
        return false;
    }
}

QTimer* StartIdleMerging(QObject* owner, std::function<bool()> paused)
{
    auto* timer = new QTimer(owner);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, owner, [timer, paused = std::move(paused)] {
        if (paused && paused()) {
            timer->start(kIdleCheckMs);
            return;
        }
        timer->start(MergeSearchIndexWhileIdle(mergeaside::kLargeMergePages) ? kMergeAgainMs : kIdleCheckMs);
    });
    timer->start(kIdleCheckMs);
    return timer;
}

void EnsureWithProgressWindow()
{
    SQLite::Database* db = App().db();
    if (!db)
        return;
    ProgressWindow window(*db, QStringLiteral("Preparing the contact list for fast sorting and searching..."),
                          QStringLiteral("Building the contact list indexes."));
    try {
        Ensure(
            *db, [&window](int done, int total) { window.step(done, total); },
            [&window](const indexbuild::Work& work) { window.build(work); });
    } catch (const std::exception& e) {
        // Without them the list still works, only slower.
        LogFailedStep(QStringLiteral("Could not check the contact list indexes"), e);
    }
}

} // namespace listindexes
