// Finding a contact in the list by its key (its place counted through the
// sort index, from the nearest point of the position sample when one
// holds), and the reload that keeps a row selected after another window
// changed the table.
#include "mainwindow/Window1.h"

#include "core/App.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "database/MatchSet.h"
#include "mainwindow/ContactListModel.h"
#include "mainwindow/ContactListQuery.h"
#include "mainwindow/ContactListView.h"
#include "mainwindow/ContactPlaceEstimate.h"

#include <QTimer>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <optional>

namespace {

// Time given to the position sample's reading per turn of the event loop.
constexpr int kSampleStepMs = 8;

} // namespace

void Window1::SelectHeldRow(int row, bool scrollToIt)
{
    // The contact the program selects is the selection, and the current
    // contact, as a plain click makes it: keys on other pages and
    // select-all go.
    lbContacts->setSelectedRowIndex(row);
    UpdateContactFromRow(row);
    if (scrollToIt) {
        lbContacts->setScrollPosition(row);
        SyncExternalScrollBar();
    }
}

bool Window1::SelectRowByPriKey(qint64 priKey)
{
    const int row = lbContacts->contactModel()->findKey(priKey);
    if (row < 0)
        return false;
    SelectHeldRow(row, false);
    return true;
}

bool Window1::SelectContactByPK(qint64 priKey)
{
    if (priKey < 1)
        return false;
    const int row = lbContacts->contactModel()->findKey(priKey);
    if (row < 0)
        return false;
    SelectHeldRow(row, true);
    return true;
}

bool Window1::LoadPageContainingPK(qint64 priKey)
{
    if (priKey <= 0)
        return false;
    // A row read before a write may show a contact since moved or deleted.
    if (!HeldRowsStale() && SelectContactByPK(priKey))
        return true;
    if (!App().db() || mIsLoading)
        return false;
    // The contact's place is counted through the sort index, so only its
    // page is read, however far into a large log it lies.
    qint64 position = -1;
    try {
        RecountIfLogChanged(true);
        if (SettlesAside()) {
            // Its place among the matches is known once they are counted;
            // whether the filter keeps it, now.
            if (!FilterKeeps(priKey))
                return false;
            WaitForCount([this, priKey] { LoadPageContainingPK(priKey); });
            return true;
        }
        DropMoveAfterCount();
        position = PositionOfContact(priKey);
    } catch (const DbError& e) {
        ui::Message(QStringLiteral("LoadPageContainingPK failed:\n") + errorText(e));
        return false;
    }
    if (position < 0)
        return false;  // the filter hides it
    const PageSpan page = PageShowing(position);
    SwitchToPage(page.start, page.count);
    HoldRowsThrough(position + VisibleRowCount());
    const int row = lbContacts->contactModel()->findKey(priKey);
    if (row < 0)
        return false;  // the page could not be read, or the table changed meanwhile
    SelectHeldRow(row, true);
    return true;
}

void Window1::RefreshContactsAndSelect(qint64 priKey)
{
    if (!App().db() || mIsLoading)
        return;
    try {
        CountFilteredContacts(true, true);
    } catch (const std::exception& e) {
        ui::Message(QStringLiteral("RefreshContactsAndSelect failed:\n") + errorText(e));
        return;
    }
    SetScrollBarRange();
    // The selection is kept, but only of contacts still listed; like every
    // reload, an empty result ends in the empty-log display.
    SelectionFollowsMatches();
    // Brought up to date aside, the total is known once it has been.
    const bool counted = !mCountPending && !mHeldUpdate;
    if (counted && mTotalRows < 1)
        return;
    // The rows held are read again, every page of them; past the end, the
    // last page.
    qint64 start = lbContacts->rowCount() > 0 ? mHeldStart : mPageOffset;
    qint64 count = qMax<qint64>(lbContacts->rowCount(), mPageSize);
    if (counted && start >= mTotalRows) {
        start = mPageSize > 0 ? qMax<qint64>(0, mPageSize * ((mTotalRows - 1) / mPageSize)) : 0;
        count = mPageSize;
    }
    if (WaitsForCount(start, [this, priKey] { RefreshContactsAndSelect(priKey); })) {
        UpdateProcessStatus();
        return;
    }
    lbContacts->removeAllRows();
    mPageOffset = start;
    mHasMore = true;
    LoadNextPage(count);
    if (priKey > 0 && SelectRowByPriKey(priKey))
        return;
    // Rows selected among those read again stay so, all of them; the
    // current contact stays current where its row is read again, else the
    // first of them becomes it. None (the selection lies on other pages):
    // the first row alone, as a reload selects it.
    const int current = ContactRow();
    const int selected = current >= 0 ? current : lbContacts->selectedRowIndex();
    if (selected >= 0) {
        lbContacts->setScrollPosition(selected);
        SyncExternalScrollBar();
        UpdateContactFromRow(selected);
    } else if (lbContacts->rowCount() > 0) {
        SelectHeldRow(0, true);
    }
    UpdateProcessStatus();
}

qint64 Window1::PositionOfContact(qint64 priKey)
{
    // A place counted from the far end needs the count of the log as it is.
    RecountIfLogChanged();
    FinishCheapCount();
    SQLite::Database& db = *App().db();
    const auto [where, args] = PlanFilter(qMax<qint64>(mTotalRows, 1));
    const bool ascending = ContactListQuery::SortAscending(mSortExpr);
    const bool sampled = SampleServesList();
    const ContactPositionSample::Source source = SampleSource(where, args);
    // A sample of every held match: a contact's place is its index there,
    // and one it does not hold is not in the list.
    if (sampled && mPositionSample && mPositionSample->everyKey() && mPositionSample->holds(db, source)) {
        const qint64 place = mPositionSample->placeOfKey(priKey);
        if (place < 0)
            return -1;
        return ascending ? place : mPositionSample->total() - 1 - place;
    }
    const QString column = ContactListQuery::SortColumn(mSortExpr);
    const std::optional<ContactSortValue> value = SortValueOf(priKey, where, args);
    if (!value)
        return -1;  // the filter hides it
    if (sampled && mPositionSample && mPositionSample->holds(db, source)) {
        const qint64 place = mPositionSample->ascendingPlace(db, *value, priKey);
        if (place < 0)
            return -1;
        return ascending ? place : mPositionSample->total() - 1 - place;
    }
    if (sampled)
        StartPositionSample(source);
    // The rows on one side of the contact in the list's order, at most `cap`
    // (none: all of them, counted without the cap's per-row cost).
    const auto countSide = [&](bool before, std::optional<qint64> cap) {
        qint64 counted = 0;
        const bool ascendingBefore = before == ascending;
        for (const auto& part : ContactListQuery::PositionParts(column, ascendingBefore, value->isNull())) {
            const QString sql = cap ? ContactListQuery::CappedCountSql(where, part.condition)
                                    : ContactListQuery::CountSql(ContactListQuery::AndCondition(where, part.condition),
                                                                 QStringLiteral("C"));
            SQLite::Statement q(db, sql.toStdString());
            int index = ContactListQuery::BindFilter(q, args);
            if (part.bindsValue)
                value->bind(q, index++);
            if (part.bindsKey)
                q.bind(index++, int64_t(priKey));
            if (cap)
                q.bind(index, int64_t(*cap - counted));
            counted += q.executeStep() ? q.getColumn(0).getInt64() : 0;
            if (cap && counted >= *cap)
                break;
        }
        return counted;
    };
    // A contact near either end is placed at once; any other is counted
    // from the end it is estimated to be nearer.
    if (!mCountPending) {
        constexpr qint64 kNearEnd = 1024;
        const qint64 before = countSide(true, kNearEnd);
        if (before < kNearEnd)
            return before;
        const qint64 after = countSide(false, kNearEnd);
        if (after < kNearEnd)
            return qMax<qint64>(0, mTotalRows - 1 - after);
        const std::vector<double> place = contactplace::Estimate(db, {priKey}, mSortExpr);
        if (!place.empty() && place.front() > 0.5)
            return qMax<qint64>(0, mTotalRows - 1 - countSide(false, std::nullopt));
    }
    return countSide(true, std::nullopt);
}

std::optional<ContactSortValue> Window1::SortValueOf(qint64 priKey, const QString& where, const QStringList& args)
{
    SQLite::Statement q(*App().db(),
                        ContactListQuery::SortValueSql(where, ContactListQuery::SortColumn(mSortExpr)).toStdString());
    q.bind(ContactListQuery::BindFilter(q, args), int64_t(priKey));
    if (!q.executeStep())
        return std::nullopt;
    return ContactSortValue::read(q.getColumn(0));
}

bool Window1::FilterKeeps(qint64 priKey)
{
    // One contact is tested as well row by row: no candidates read for it.
    const auto [where, args] = mFarCandidatesPending ? std::pair{mWhereClause, mWhereArgs} : PlanFilter(1);
    return SortValueOf(priKey, where, args).has_value();
}

ContactPositionSample::Page Window1::SampledPage(const QString& where, const QStringList& args, qint64 limit,
                                                 qint64 offset, bool reversed)
{
    // Held matches may lie far apart in the sort index: even a page near
    // an end is read by its keys.
    if ((offset <= mPositionSampleSpacing && !mMatchesHeld) || !SampleServesList() || !App().db())
        return {};
    SQLite::Database& db = *App().db();
    const ContactPositionSample::Source source = SampleSource(where, args);
    if (!mPositionSample || !mPositionSample->holds(db, source)) {
        // Read by OFFSET this time; the next far page comes through the sample.
        StartPositionSample(source);
        return {};
    }
    if (mPositionSample->total() != mTotalRows)
        return {};  // the list's count is older than the sample
    // The rows read, as places of the ascending order.
    const bool readAscending = ContactListQuery::SortAscending(mSortExpr) != reversed;
    qint64 first = offset;
    if (!readAscending) {
        first = qMax<qint64>(0, mTotalRows - offset - limit);
        limit = mTotalRows - offset - first;
    }
    return mPositionSample->page(db, first, limit);
}

bool Window1::SampleServesList() const
{
    // A search's filter tests rows one by one: a sample of it would cost as
    // much as its slow count. The keys it matched, once held, are tested in
    // memory: a sample of them (every key, in order) costs one walk of the
    // sort index, which pages would otherwise walk far along, few or many.
    if (mCountPending || (mFilter.search && !mMatchesHeld))
        return false;
    return mTotalRows >= mPositionSampleFrom || (mMatchesHeld && mTableRows >= mPositionSampleFrom);
}

ContactPositionSample::Source Window1::SampleSource(const QString& where, const QStringList& args) const
{
    return {ContactListQuery::SortColumn(mSortExpr), where, args, mMatchesHeld ? matchset::CurrentSerial() : 0};
}

void Window1::StartPositionSample(const ContactPositionSample::Source& source)
{
    if (!mPositionSample)
        mPositionSample = std::make_unique<ContactPositionSample>(mPositionSampleSpacing);
    if (mPositionSample->reading() && mPositionSample->source() == source)
        return;
    mPositionSample->start(*App().db(), source);
    if (!tmrPositionSample) {
        tmrPositionSample = new QTimer(this);
        tmrPositionSample->setInterval(0);
        connect(tmrPositionSample, &QTimer::timeout, this, [this] { tmrPositionSample_Action(); });
    }
    tmrPositionSample->start();
}

void Window1::tmrPositionSample_Action()
{
    if (!App().db() || !mPositionSample) {
        tmrPositionSample->stop();
        RunMoveAfterCount();
        return;
    }
    try {
        mPositionSample->step(*App().db(), kSampleStepMs);
    } catch (const std::exception& e) {
        // Without a sample a contact is still placed, by the exact count.
        modLog::Write(QStringLiteral("Sampling the contact list failed: ") + errorText(e), true);
        mPositionSample.reset();
    }
    if (!mPositionSample || !mPositionSample->reading()) {
        tmrPositionSample->stop();
        RunMoveAfterCount();
    }
}
