// The contact list's count and the choice of how a filtered page is read:
// through the search index when its candidates are few, along the list's
// sort index otherwise. A count that would hold the window up (a short
// search text over a large log) runs in slices after the first page.
#include "mainwindow/Window1.h"

#include "core/App.h"
#include "core/Background.h"
#include "core/Errors.h"
#include "core/modLog.h"
#include "database/ListIndexes.h"
#include "mainwindow/ContactListGuard.h"
#include "mainwindow/ContactListView.h"

#include <QCheckBox>
#include <QScopeGuard>
#include <QTimer>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace {

// Counted at once up to this many rows to test (about 30 ms).
constexpr qint64 kCountAtOnce = 30000;
// Keys per slice of a count in slices.
constexpr qint64 kCountSlice = 20000;
// A run of one or two characters whose terms hold more contacts than this
// is left out of the search index's query: reading them would take longer
// than the list's order needs to find a page of its matches.
constexpr qint64 kShortRunRowCap = 50000;

qint64 CountOf(SQLite::Database& db, const QString& sql, const QStringList& args)
{
    SQLite::Statement q(db, sql.toStdString());
    ContactListQuery::BindFilter(q, args);
    return q.executeStep() ? q.getColumn(0).getInt64() : 0;
}

} // namespace

void Window1::BuildWhereClause()
{
    SQLite::Database* db = App().db();
    const bool searchIndex = db && !mSearchText.isEmpty() && listindexes::HasSearchIndex(*db);
    mFilter = ContactListQuery::BuildFilter(chkExclude->isChecked(), mSearchText, searchIndex,
                                            [db](const QString& prefix) {
                                                return listindexes::TermsWithPrefix(*db, prefix, kShortRunRowCap);
                                            });
    mWhereClause = mFilter.where;
    mWhereArgs = mFilter.args;
}

std::pair<QString, QStringList> Window1::PlanFilter(qint64 rowsNeeded) const
{
    if (!mFilter.indexedWhere.isEmpty()
        && ContactListQuery::PreferSearchIndex(mSearchCandidates, mTableRows, rowsNeeded))
        return {mFilter.indexedWhere, mFilter.indexedArgs};
    return {mWhereClause, mWhereArgs};
}

void Window1::CountFilteredContacts()
{
    StopDeferredCount();
    mSearchCandidates = -1;
    SQLite::Database& db = *App().db();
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
    if (!mFilter.indexedWhere.isEmpty() && !denseShortText) {
        mSearchCandidates = CountOf(db, ContactListQuery::CandidateCountSql(), {mFilter.match});
        if (mFilter.exact && !mFilter.exclude) {
            mTotalRows = mSearchCandidates;
            return;
        }
        if (mSearchCandidates <= kCountAtOnce) {
            mTotalRows = CountOf(db, ContactListQuery::CountSql(mFilter.indexedWhere, QStringLiteral("C")),
                                 mFilter.indexedArgs);
            return;
        }
    }
    if (mTableRows <= kCountAtOnce) {
        mTotalRows = CountOf(db, ContactListQuery::CountSql(mWhereClause, QStringLiteral("C")), mWhereArgs);
        return;
    }
    const auto keys = listindexes::KeyBounds(db);
    mCountedThrough = keys ? keys->first - 1 : 0;
    mCountEnd = keys ? keys->second : 0;
    mCountSoFar = 0;
    mTotalRows = 0;
    mCountPending = true;
    if (!tmrListCount) {
        tmrListCount = new QTimer(this);
        tmrListCount->setInterval(0);
        connect(tmrListCount, &QTimer::timeout, this, [this] { tmrListCount_Action(); });
    }
    tmrListCount->start();
}

void Window1::StopDeferredCount()
{
    mCountPending = false;
    if (tmrListCount)
        tmrListCount->stop();
}

void Window1::tmrListCount_Action()
{
    ContactListGuard::Guarded(QStringLiteral("Counting contacts"), [&] {
        if (!mCountPending || !App().db()) {
            StopDeferredCount();
            return;
        }
        if (mIsLoading)
            return;
        const qint64 upper = qMin(mCountedThrough + kCountSlice, mCountEnd);
        SQLite::Statement q(*App().db(), ContactListQuery::RangeCountSql(mWhereClause).toStdString());
        const int next = ContactListQuery::BindFilter(q, mWhereArgs);
        q.bind(next, int64_t(mCountedThrough));
        q.bind(next + 1, int64_t(upper));
        // A failing slice ends the count with what it has.
        auto stop = qScopeGuard([&] { StopDeferredCount(); });
        mCountSoFar += q.executeStep() ? q.getColumn(0).getInt64() : 0;
        stop.dismiss();
        mCountedThrough = upper;
        const qint64 held = mHeldStart + lbContacts->rowCount();
        if (mCountedThrough >= mCountEnd) {
            StopDeferredCount();
            mTotalRows = mCountSoFar;
            mHasMore = held < mTotalRows;
        } else {
            mTotalRows = qMax(mCountSoFar, held);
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
