// The contact list's count and the choice of how a filtered page is read:
// through the search index when its candidates are few, along the list's
// sort index otherwise. A count that would hold the window up (a short
// search text over a large log) runs in slices after the first page.
#include "mainwindow/Window1.h"

#include "core/App.h"
#include "core/Background.h"
#include "core/Errors.h"
#include "core/Platform.h"
#include "core/modLog.h"
#include "database/DbFiles.h"
#include "database/ListIndexes.h"
#include "database/MatchSet.h"
#include "database/RawStatement.h"
#include "mainwindow/ContactListGuard.h"
#include "mainwindow/ContactListView.h"
#include "mainwindow/ContactPlaceEstimate.h"

#include <QCheckBox>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTimer>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <sqlite3.h>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Counted at once up to this many rows to test (about 30 ms).
constexpr qint64 kCountAtOnce = 30000;
// A run of one or two characters whose terms hold more contacts than this
// is left out of the search index's query: reading them would take longer
// than the list's order needs to find a page of its matches.
constexpr qint64 kShortRunRowCap = 50000;
// The search index's matches read first to tell a rare text from a common one.
constexpr qint64 kFirstCandidates = 256;
// The rows of the list's order walked to find a first page of a common text.
constexpr qint64 kWalkRows = 2000;

qint64 CountOf(SQLite::Database& db, const QString& sql, const QStringList& args)
{
    SQLite::Statement q(db, sql.toStdString());
    ContactListQuery::BindFilter(q, args);
    return q.executeStep() ? q.getColumn(0).getInt64() : 0;
}

} // namespace

void Window1::BuildWhereClause() { BuildFilterOf(chkExclude->isChecked(), mSearchText); }

void Window1::BuildFilterOf(bool exclude, const QString& searchText)
{
    SQLite::Database* db = App().db();
    const bool searchIndex = db && !searchText.isEmpty() && listindexes::HasSearchIndex(*db);
    mBuiltFilter = ContactListQuery::BuildFilter(exclude, searchText, searchIndex, [db](const QString& prefix) {
        return listindexes::TermsWithPrefix(*db, prefix, kShortRunRowCap);
    });
    mBuiltFilterStamp = db ? dbstamp::Of(*db) : dbstamp::WriteStamp();
    mFilter = mBuiltFilter;
    mWhereClause = mBuiltFilter.where;
    mWhereArgs = mBuiltFilter.args;
}

std::pair<QString, QStringList> Window1::PlanFilter(qint64 rowsNeeded, bool fromFarEnd)
{
    ReadFarCandidatesIfPending();
    if (mWalkToFarMatches)
        matchset::Install(*App().db());
    if (!mFilter.indexedWhere.isEmpty()
        && (mStreamedSearch || mWalkToFarMatches
            || ContactListQuery::PreferSearchIndex(mSearchCandidates, mTableRows, rowsNeeded)
            || (fromFarEnd && !FarEndWalkFindsRows(rowsNeeded))))
        return {mFilter.indexedWhere, mFilter.indexedArgs};
    return {mWhereClause, mWhereArgs};
}

bool Window1::FarEndWalkFindsRows(qint64 rows)
{
    // The choice above takes the matches as spread evenly over the order;
    // at its far end they may lie far apart (a write elsewhere adds them
    // anywhere), where the walk would test most of a large log. Counted
    // candidates few enough to be read by key in a turn are read so unless
    // a short walk from that end finds the rows: the walk's cost is then
    // bounded too.
    if (mSearchCandidates < 0 || mSearchCandidates > kCountAtOnce || rows > kWalkRows)
        return true;
    const QString walkOf = mSortExpr + QLatin1Char('\n') + QString::number(rows);
    if (!mFarWalkFound || mFarWalkOf != walkOf) {
        mFarWalkFound = CountOf(*App().db(),
                                ContactListQuery::WalkCountSql(mWhereClause, ContactListQuery::ReversedSort(mSortExpr),
                                                               kWalkRows, rows),
                                mWhereArgs)
                        >= rows;
        mFarWalkOf = walkOf;
    }
    return *mFarWalkFound;
}

void Window1::CountFilteredContacts(bool recount, bool settleAside)
{
    if (recount && (KeepHeldMatches(settleAside) || KeepKeyedMatches()))
        return;
    mKeyedMatches.reset();
    DropHeldMatchesUpdate();
    // A count in slices that runs goes on where it was, with every match it
    // found, when the plan below counts the same way: writes that keep
    // coming would otherwise restart it for ever. Having begun before them,
    // it brings what it found up to date at its end.
    if (mCountPending)
        mCarriedCount = std::exchange(mCount, {});
    auto carryOnDecided = qScopeGuard([this] { mCarriedCount.reset(); });
    mCountFloor = recount ? mTotalRows : 0;
    StopDeferredCount();
    mSearchCandidates = -1;
    mStreamedSearch = false;
    mWalkToFarMatches = false;
    mFarCandidatesPending = false;
    mMatchesHeld = false;
    mFarMatchPlaces.clear();
    mFarWalkFound.reset();
    SQLite::Database& db = *App().db();
    // Whatever is read below describes the log as it is now (the stamp
    // taken before the change log's position: a write in between is then
    // looked at again, never missed).
    mListStamp = dbstamp::Of(db);
    mListChanges = changelog::Position(db);
    // The search index's terms of a short text are those the log held when
    // the filter was built: a contact written since may hold new ones.
    if (mListStamp != mBuiltFilterStamp)
        BuildFilterOf(mBuiltFilter.exclude, mBuiltFilter.text);
    mFilter = mBuiltFilter;
    const bool flagCounts = listindexes::HasFlagCounts(db);
    mTableRows = CountOf(db, ContactListQuery::TableCountSql(flagCounts), {});
    if (!mFilter.search) {
        mTotalRows = mFilter.exclude ? CountOf(db, ContactListQuery::ExcludedCountSql(flagCounts), {}) : mTableRows;
        return;
    }
    if (mFilter.noMatch) {
        mSearchCandidates = 0;
        mTotalRows = 0;
        return;
    }
    // A short text that many contacts hold: its first page comes sooner
    // along the list's order, and the count follows in slices.
    const bool denseShortText = mFilter.shortRunRows >= 0
                                && !ContactListQuery::PreferSearchIndex(mFilter.shortRunRows, mTableRows, mPageSize);
    // In the key's order, a text whose matches must be tested row by row is
    // read along the search index, which hands its matches out in that
    // order: a page stops at its last row instead of testing every
    // candidate first, and the count follows in slices.
    if (mTableRows > kCountAtOnce && !mFilter.indexedWhere.isEmpty() && !denseShortText
        && !(mFilter.exact && !mFilter.exclude) && ContactListQuery::SortColumn(mSortExpr) == QLatin1String("PriKey")) {
        mStreamedSearch = true;
        CountMatchesInSlices();
        return;
    }
    // Any text that many contacts hold likewise: the index's candidates
    // are counted on a large log only as far as it takes to tell (counting
    // them all takes as long as there are).
    bool denseText = false;
    if (!mFilter.indexedWhere.isEmpty() && !denseShortText) {
        if (mTableRows <= kCountAtOnce) {
            mSearchCandidates = CountOf(db, ContactListQuery::CandidateCountSql(), {mFilter.match});
        } else {
            const qint64 dense = ContactListQuery::DenseCandidates(mTableRows, mPageSize);
            QList<qint64> keys;
            // Read as far as needed: the far order below reads them all.
            dbraw::Statement candidates(db, ContactListQuery::CandidateKeysSql().toUtf8().constData());
            candidates.bind(1, mFilter.match.toUtf8());
            candidates.bind(2, int64_t(-1));
            const auto readKeys = [&](qint64 upTo) {
                while (keys.size() < upTo && candidates.step())
                    keys << candidates.int64(0);
            };
            // All that are left, handed over inside SQLite (in key order,
            // as the index gives them).
            const auto readAllKeys = [&] {
                if (keys.isEmpty()) {
                    readKeys(std::numeric_limits<qint64>::max());
                    return;
                }
                std::vector<qint64> rest;
                matchset::AppendKeys(db, ContactListQuery::CandidateRangeKeysSql(), {mFilter.match},
                                     {keys.constLast(), std::numeric_limits<qint64>::max()}, rest);
                keys.append(QList<qint64>(rest.cbegin(), rest.cend()));
            };
            // Whether a first page lies near the start of the list's order:
            // a short walk along it shows. The same list counted again
            // after a write asks no walk: it chose the way of reading, and
            // every way reads the same rows.
            const QString walkOf = mSortExpr + QLatin1Char('\n') + QString::number(mFilter.exclude) + mFilter.text;
            if (!recount || mWalkFoundPageOf != walkOf)
                mWalkFoundPage.reset();
            mWalkFoundPageOf = walkOf;
            const auto pageIsNear = [&] {
                if (!mWalkFoundPage)
                    mWalkFoundPage = CountOf(db, ContactListQuery::WalkCountSql(mWhereClause, mSortExpr, kWalkRows, mPageSize),
                                             mWhereArgs)
                                     >= mPageSize;
                return *mWalkFoundPage;
            };
            // The first few matches: a text that few contacts hold ends here.
            readKeys(kFirstCandidates);
            if (keys.size() >= kFirstCandidates) {
                // Matches close together in the log: a first page along the
                // list's order is likely near.
                const double span = double(keys.constLast() - keys.constFirst() + 1);
                denseText = double(keys.size()) / span >= double(mPageSize) / double(kWalkRows) && pageIsNear();
                if (!denseText)
                    readKeys(dense);
            }
            if (!denseText && keys.size() >= dense) {
                // Many matches, but the list's order holds them only further
                // down (all of them may sit at its far end). Their keys are
                // held in memory: a page walks the list's sort index and
                // tests each contact it passes against them, which costs
                // less than looking up every match to sort it.
                if (!pageIsNear()) {
                    const bool indexMatches = mFilter.exact && !mFilter.exclude;
                    // Planned for a move, which waits for a count aside that
                    // holds the matches: the candidates (tens of milliseconds
                    // and more on a large log after a big write) are read
                    // only for a page read before then.
                    const bool leftToCount = !indexMatches && settleAside && CanCountAside();
                    if (!leftToCount)
                        readAllKeys();
                    if (indexMatches) {
                        // The index's matches are the filter's.
                        HoldMatches(std::vector<qint64>(keys.cbegin(), keys.cend()), mListStamp, mListChanges);
                        mFarMatchPlaces = contactplace::Estimate(db, keys, mSortExpr);
                        mFarMatchPlacesSort = mSortExpr;
                        return;
                    }
                    mFilter = ContactListQuery::WithMatchSet(mBuiltFilter);
                    mWalkToFarMatches = true;
                    if (leftToCount)
                        mFarCandidatesPending = true;
                    else
                        HoldFarCandidates(keys);
                    CountMatchesInSlices();
                    return;
                }
                denseText = true;
            }
            if (!denseText) {
                mFilter = ContactListQuery::WithCandidateKeys(mBuiltFilter, keys);
                // An exact text's candidates are its matches; any other's
                // are tested once here, and the count and every page then
                // read only the keys that passed.
                if (!(mFilter.exact && !mFilter.exclude)) {
                    keys.clear();
                    SQLite::Statement matching(
                        db, (QStringLiteral("SELECT PriKey FROM Contacts ") + mFilter.indexedWhere).toStdString());
                    ContactListQuery::BindFilter(matching, mFilter.indexedArgs);
                    while (matching.executeStep())
                        keys << matching.getColumn(0).getInt64();
                    mFilter = ContactListQuery::WithMatchingKeys(mFilter, keys);
                }
                mSearchCandidates = keys.size();
                mTotalRows = keys.size();
                mKeyedMatches =
                    KeyedMatches{std::vector<qint64>(keys.cbegin(), keys.cend()), mSortExpr, mListStamp, mListChanges};
                return;
            }
            mSearchCandidates = -1;
        }
        if (!denseText && mFilter.exact && !mFilter.exclude) {
            mTotalRows = mSearchCandidates;
            return;
        }
        if (!denseText && mSearchCandidates <= kCountAtOnce) {
            mTotalRows = CountOf(db, ContactListQuery::CountSql(mFilter.indexedWhere, QStringLiteral("C")),
                                 mFilter.indexedArgs);
            return;
        }
    }
    if (mTableRows <= kCountAtOnce) {
        mTotalRows = CountOf(db, ContactListQuery::CountSql(mWhereClause, QStringLiteral("C")), mWhereArgs);
        return;
    }
    // Counted in slices: an exact text's candidates through the index (each
    // slice reads only its own part of the matches), any other filter row by row.
    if (denseText && mFilter.exact && !mFilter.exclude)
        CountMatchesInSlices();
    else
        StartDeferredCount(ContactListQuery::RangeKeysSql(mWhereClause), mWhereArgs, false);
}

void Window1::HoldFarCandidates(const QList<qint64>& keys)
{
    // Installed on the connection by PlanFilter, before any page reads it.
    matchset::SetCurrent(matchset::KeySet(std::vector<qint64>(keys.cbegin(), keys.cend())));
    mFarMatchPlaces = contactplace::Estimate(*App().db(), keys, mSortExpr);
    mFarMatchPlacesSort = mSortExpr;
}

void Window1::ReadFarCandidatesIfPending()
{
    if (!mFarCandidatesPending || !App().db())
        return;
    QList<qint64> keys;
    dbraw::Statement candidates(*App().db(), ContactListQuery::CandidateKeysSql().toUtf8().constData());
    candidates.bind(1, mFilter.match.toUtf8());
    candidates.bind(2, int64_t(-1));
    while (candidates.step())
        keys << candidates.int64(0);
    HoldFarCandidates(keys);
    // Only once held: a read that failed is made again by the next page.
    mFarCandidatesPending = false;
}

void Window1::HoldMatches(std::vector<qint64> keys, const dbstamp::WriteStamp& stamp,
                          std::optional<changelog::Place> changes)
{
    SQLite::Database& db = *App().db();
    DropHeldMatchesUpdate();
    mListStamp = stamp;
    mListChanges = changes;
    matchset::SetCurrent(matchset::KeySet(std::move(keys)));
    matchset::Install(db);
    mFilter = ContactListQuery::WithHeldMatches(mBuiltFilter);
    mWalkToFarMatches = true;
    mFarCandidatesPending = false;
    mMatchesHeld = true;
    mStreamedSearch = false;
    mFarMatchPlaces.clear();
    mTotalRows = matchset::Current().size();
    mSearchCandidates = mTotalRows;
    // Read between events now, so that a far move finds it ready: one walk
    // of the sort index testing each key in memory.
    if (SampleServesList())
        StartPositionSample(SampleSource(mFilter.indexedWhere, mFilter.indexedArgs));
}

bool Window1::KeepKeyedMatches()
{
    if (!mKeyedMatches || mKeyedMatches->sort != mSortExpr || mCountPending || !App().db()
        || mFilter.indexedWhere != ContactListQuery::KeyArrayWhere())
        return false;
    SQLite::Database& db = *App().db();
    // Taken before the change log is read: a write in between is looked at
    // again at the next read, never missed.
    const dbstamp::WriteStamp now = dbstamp::Of(db);
    if (now == mKeyedMatches->stamp)
        return true;
    const std::optional<changelog::Written> written = WrittenSince(mKeyedMatches->stamp, mKeyedMatches->changes);
    // Contacts spread over the log (a seek each) cost more looked at one by
    // one than the search's candidates counted anew; a long block does not
    // (it is shared out to readers while the window waits a few ms).
    if (!written || WrittenReaders(written->keys, true) > 1)
        return false;
    std::vector<qint64> keys = HeldAfterWrites(std::exchange(mKeyedMatches->keys, {}), written->keys);
    mKeyedMatches.reset();
    mListStamp = now;
    mListChanges = written->position;
    mTableRows = CountOf(db, ContactListQuery::TableCountSql(listindexes::HasFlagCounts(db)), {});
    mFarWalkFound.reset();
    // Grown many (a large insert of contacts that match), they are read as
    // a count of them would have left them: held, and sampled in order.
    if (qint64(keys.size()) >= ContactListQuery::DenseCandidates(mTableRows, mPageSize)) {
        HoldMatches(std::move(keys), now, written->position);
        return true;
    }
    std::sort(keys.begin(), keys.end());
    mFilter = ContactListQuery::WithMatchingKeys(mBuiltFilter, QList<qint64>(keys.cbegin(), keys.cend()));
    mSearchCandidates = qint64(keys.size());
    mTotalRows = qint64(keys.size());
    mKeyedMatches = KeyedMatches{std::move(keys), mSortExpr, now, written->position};
    return true;
}

std::vector<qint64> Window1::HeldAfterWrites(std::vector<qint64> held, const std::vector<qint64>& written)
{
    std::sort(held.begin(), held.end());
    std::vector<qint64> kept;
    kept.reserve(held.size());
    std::set_difference(held.begin(), held.end(), written.begin(), written.end(), std::back_inserter(kept));
    const std::vector<qint64> matching = MatchingNow(written);
    kept.insert(kept.end(), matching.begin(), matching.end());
    return kept;
}

void Window1::FinishCheapCount()
{
    // A count aside is waited for between events instead.
    if (!mCountPending || !mCount.candidates || mFinishingCount || mCount.reader)
        return;
    const QScopedValueRollback finishing(mFinishingCount, true);
    // Called from a page load too, which the slices otherwise wait for.
    const QScopedValueRollback loading(mIsLoading, false);
    // The keys left are read in one statement: each slice searches the
    // index anew, which costs more than the keys of a slice.
    const QScopedValueRollback wholeRest(mCountSliceKeys, std::numeric_limits<qint64>::max());
    // Bounded: a count that a write overtook counts once more, no further.
    for (int passes = 0; mCountPending && passes < 3; ++passes)
        tmrListCount_Action();
}

bool Window1::RecountIfLogChanged(bool settleAside)
{
    if (!App().db() || dbstamp::Of(*App().db()) == mListStamp)
        return false;
    CountFilteredContacts(true, settleAside);
    SetScrollBarRange();
    SelectionFollowsMatches();
    UpdateProcessStatus();
    return true;
}

void Window1::CountMatchesInSlices()
{
    // An exact text's matches are the index's own, counted from the index
    // alone; any other filter's are the index's matches that pass it.
    if (mFilter.exact && !mFilter.exclude)
        StartDeferredCount(ContactListQuery::CandidateRangeKeysSql(), {mFilter.match}, true);
    else
        StartDeferredCount(ContactListQuery::StreamedRangeKeysSql(mFilter.streamedWhere), mFilter.streamedArgs,
                           false);
}

void Window1::StartDeferredCount(const QString& sql, const QStringList& args, bool countingCandidates)
{
    if (mCarriedCount && mCarriedCount->runs(sql, args, countingCandidates)) {
        mCount = std::move(*mCarriedCount);
    } else {
        SQLite::Database& db = *App().db();
        ListSliceCount count;
        count.sql = sql;
        count.args = args;
        count.candidates = countingCandidates;
        const auto keys = listindexes::KeyBounds(db);
        count.countedThrough = keys ? keys->first - 1 : 0;
        count.end = keys ? keys->second : 0;
        // The log as the plan found it, before the filter's terms were read:
        // a contact written since (before the count reads it or after) is
        // looked at again at the end, never missed.
        count.stamp = mListStamp;
        count.changes = mListChanges;
        if (CanCountAside()) {
            // The reader's snapshot comes after that moment, whenever it starts.
            count.reader = std::make_unique<ListCountReader>(
                ListCountReader::Request{dbfiles::DatabaseFileOf(&db), sql, args, count.countedThrough, count.end,
                                         countingCandidates ? 0 : mCountSliceKeys},
                [this] { tmrListCount_Action(); });
        } else {
            // Counted again, it finds about as many as before.
            count.keys.reserve(size_t(qMax<qint64>(mCountFloor, 0)));
        }
        mCount = std::move(count);
    }
    mCarriedCount.reset();
    mTotalRows = qMax(mCount.found(), mCountFloor);
    mCountPending = true;
    if (mCount.reader) {
        if (tmrListCount)
            tmrListCount->stop();
    } else {
        StartCountTicks();
    }
}

void Window1::StartCountTicks()
{
    if (!tmrListCount) {
        tmrListCount = new QTimer(this);
        tmrListCount->setInterval(0);
        connect(tmrListCount, &QTimer::timeout, this, [this] { tmrListCount_Action(); });
    }
    tmrListCount->start();
}

bool Window1::CanCountAside()
{
    SQLite::Database* db = App().db();
    if (!mCountOnReader || !db || !sqlite3_get_autocommit(db->getHandle())
        || dbfiles::DatabaseFileOf(db).isEmpty())
        return false;
    // A reader's snapshot holds no lock that stops a writer only in WAL mode.
    return dbfiles::InWriteAheadMode(*db);
}

bool Window1::CountRunsAside() const { return mCountPending && mCount.reader; }

bool Window1::SettlesAside() const { return CountRunsAside() || mHeldUpdate; }

qint64 Window1::MatchesFoundSoFar() const { return CountRunsAside() ? mCount.found() : mTotalRows; }

void Window1::StopCountAside()
{
    mCarriedCount.reset();
    if (CountRunsAside())
        StopDeferredCount();
    DropHeldMatchesUpdate();
    DropMoveAfterCount();
}

void Window1::CountTotalAtOnce()
{
    RecountIfLogChanged();
    FinishCheapCount();
    if (!mCountPending || mCountFloorExact || !App().db())
        return;
    // The count so far may hold keys a write has deleted since it began,
    // and the total known before is only a floor.
    const auto [where, args] = PlanFilter(qMax<qint64>(mTotalRows, 1));
    SetTotalWhileCounting(CountOf(*App().db(), ContactListQuery::CountSql(where, QStringLiteral("C")), args));
}

void Window1::SetTotalWhileCounting(qint64 total)
{
    mCountFloor = total;
    mCountFloorExact = true;
    mTotalRows = total;
    SetScrollBarRange();
    UpdateProcessStatus();
    SelectionFollowsMatches();
}

void Window1::StopDeferredCount()
{
    mCountPending = false;
    mCountFloorExact = false;
    // Its reader, if any, is stopped and waited for.
    mCount = {};
    if (tmrListCount)
        tmrListCount->stop();
    // Made once the plan that follows no longer counts aside.
    if (mMoveAfterCount)
        QTimer::singleShot(0, this, [this] { RunMoveAfterCount(); });
}

bool Window1::WaitsForCount(qint64 start, std::function<void()> move)
{
    // Held matches brought up to date aside serve no row before then.
    if (!SettlesAside() || (start <= mNearRows && !mHeldUpdate && !mFarCandidatesPending)) {
        DropMoveAfterCount();
        return false;
    }
    WaitForCount(std::move(move));
    return true;
}

void Window1::WaitForCount(std::function<void()> move)
{
    mMoveAfterCount = std::move(move);
    ShowListNote();
}

bool Window1::HeldSampleReading() const
{
    return mMatchesHeld && SampleServesList() && mPositionSample && mPositionSample->reading();
}

void Window1::RunMoveAfterCount()
{
    // Made again when the sample is read (tmrPositionSample_Action).
    if (SettlesAside() || HeldSampleReading() || !mMoveAfterCount)
        return;
    const std::function<void()> move = std::exchange(mMoveAfterCount, nullptr);
    ShowListNote();
    ContactListGuard::Guarded(QStringLiteral("Moving the list"), move);
}

void Window1::DropMoveAfterCount()
{
    mMoveAfterCount = nullptr;
    ShowListNote();
}

void Window1::tmrListCount_Action()
{
    ContactListGuard::Guarded(QStringLiteral("Counting contacts"), [&] {
        if (!mCountPending || !App().db()) {
            StopDeferredCount();
            return;
        }
        if (mIsLoading) {
            // A reader tells once: it is heard again after the load.
            if (mCount.reader)
                QTimer::singleShot(1, this, [this] { tmrListCount_Action(); });
            return;
        }
        const qint64 held = mHeldStart + lbContacts->rowCount();
        if (mCount.reader) {
            if (!mCount.reader->finished()) {
                mCount.countedThrough = mCount.reader->countedThrough();
                mTotalRows = mCountFloorExact ? mCountFloor : std::max({mCount.found(), held, mCountFloor});
                SetScrollBarRange();
                UpdateProcessStatus();
                return;
            }
            if (!mCount.reader->succeeded()) {
                // A quit signal stopped it; else its file could not be read,
                // say: counted here instead.
                if (platform::quitRequested()) {
                    StopDeferredCount();
                    return;
                }
                modLog::Write(QStringLiteral("Counting contacts aside failed: ") + mCount.reader->failure()
                                  + QStringLiteral("; counted between events instead"),
                              true);
                mCount.countedThrough = mCount.reader->request().after;
                mCount.reader.reset();
                StartCountTicks();
                return;
            }
            mCount.keys = mCount.reader->takeKeys();
            mCount.countedThrough = mCount.end;
            mCount.reader.reset();
        } else {
            // Computed unsigned: keys may lie at both ends of 64 bits.
            const quint64 slice = quint64(qMax<qint64>(mCountSliceKeys, 1));
            const qint64 upper = quint64(mCount.end) - quint64(mCount.countedThrough) <= slice
                                     ? mCount.end
                                     : qint64(quint64(mCount.countedThrough) + slice);
            // The slice's keys are kept: the count's matches, held at its end.
            // A failing slice ends the count with what it has.
            auto stop = qScopeGuard([&] { StopDeferredCount(); });
            matchset::AppendKeys(*App().db(), mCount.sql, mCount.args, {mCount.countedThrough, upper}, mCount.keys);
            stop.dismiss();
            mCount.countedThrough = upper;
        }
        if (mCount.countedThrough < mCount.end) {
            mTotalRows = mCountFloorExact ? mCountFloor : std::max({mCount.found(), held, mCountFloor});
        } else {
            ListSliceCount done = std::exchange(mCount, {});
            StopDeferredCount();
            SQLite::Database& db = *App().db();
            const dbstamp::WriteStamp now = dbstamp::Of(db);
            std::optional<changelog::Written> written;
            if (now != done.stamp)
                written = WrittenSince(done.stamp, done.changes);
            if (now == done.stamp) {
                // Counted on the log as it is: its keys are the filter's matches.
                HoldMatches(std::move(done.keys), done.stamp, done.changes);
            } else if (written) {
                // Written while it counted: the contacts written since it
                // began are looked at again, as they are now.
                HoldMatches(HeldAfterWrites(std::move(done.keys), written->keys), now, written->position);
            } else {
                // The change log cannot tell what changed: what the count
                // found stands until the log is counted once more, now.
                mTotalRows = qMax(done.found(), held);
                CountFilteredContacts(true);
            }
            if (!mCountPending)
                mHasMore = held < mTotalRows;
            // A move that waits for the count places the list itself.
            if (!mCountPending && !mFinishingCount && !mMoveAfterCount) {
                SetScrollBarRange();
                // A move made while the total known before stood may have
                // gone past the end the count found, or onto its new last
                // page: the list shows the end with no blank rows, and the
                // bar its top row.
                const qint64 lastTop = LastTopRow();
                if (mTotalRows > 0
                    && (lbContacts->rowCount() == 0 || mHeldStart + lbContacts->scrollPosition() > lastTop))
                    JumpToTopRow(lastTop);
            }
            SelectionFollowsMatches();
        }
        SetScrollBarRange();
        UpdateProcessStatus();
    });
}

void Window1::QueueReloadContacts()
{
    if (mReloadQueued)
        return;
    mReloadQueued = true;
    mQueuedReloadDue.setRemainingTime(kQueuedReloadMaxDelayMs);
    QTimer::singleShot(0, this, [this] { RunQueuedReload(); });
}

void Window1::RunQueuedReload()
{
    // Contacts still queued on the socket join this reload; they are read
    // in the next slice, which is due before this check comes round again.
    if (WSJTDatagramsWaiting() && !mQueuedReloadDue.hasExpired()) {
        background::NextSlice(this, [this] { RunQueuedReload(); });
        return;
    }
    mReloadQueued = false;
    ContactListGuard::Guarded(QStringLiteral("Reloading contacts"), [&] { ReloadContacts(); });
}
