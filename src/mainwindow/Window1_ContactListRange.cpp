// A Shift range whose anchor lies on another page: the contacts between the
// anchor and the rows held are read by their place in the list's order
// (sort value, then key), so the range runs across pages as it would over
// rows all held. Half a million of them take longer to read and select than
// a turn of the event loop may: they are read and selected in slices, and
// the selection changes once, whole.
#include "mainwindow/Window1.h"

#include "core/App.h"
#include "database/MatchSet.h"
#include "database/ProgressWatch.h"
#include "database/RawStatement.h"
#include "database/WriteScope.h"
#include "mainwindow/ContactListGuard.h"
#include "mainwindow/ContactListQuery.h"
#include "mainwindow/ContactListView.h"

#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTimer>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <optional>

namespace {

// Writes that keep coming begin a range again this often; then the rest of
// it is made at once.
constexpr int kRangeRestarts = 3;
// SQLite's steps between two looks at the clock while a slice walks to held
// matches.
constexpr int kStepsBetweenLooks = 1000;

} // namespace

ContactSelection::Keep Window1::KeepIfStale(const dbstamp::WriteStamp& heldStamp)
{
    // Rows read before the log last changed (the list waits for its
    // count) may show contacts the search no longer keeps: only those it
    // keeps now join, and the note over the list says why the others did
    // not.
    if (!App().db() || dbstamp::Of(*App().db()) == heldStamp)
        return {};
    return [this](const std::vector<qint64>& keys) { return MatchingNowOf(keys); };
}

bool Window1::ApplyOnHeldRows(const ListRowInput& in)
{
    return Selection().apply(in.input, in.held, in.row, KeepIfStale(in.heldStamp));
}

bool Window1::MakeRowInput(const ListRowInput& in)
{
    // A read that fails ends the range: the selection stays as it was.
    auto dropOnFailure = qScopeGuard([this] { DropRange(); });
    const bool ranged =
        in.input == ContactSelection::Input::Range || in.input == ContactSelection::Input::RemoveRange;
    const qint64 anchor = Selection().anchor();
    const bool anyKey = std::any_of(in.held.cbegin(), in.held.cend(), [](qint64 k) { return k > 0; });
    std::optional<bool> refused;
    if (ranged && anchor > 0 && App().db() && anyKey && !in.held.contains(anchor)) {
        refused = StartRange(in);
    } else {
        refused = ApplyOnHeldRows(in);
    }
    dropOnFailure.dismiss();
    if (!refused) {
        if (!mRange)
            return false;
        if (!tmrRangeSlice) {
            tmrRangeSlice = new QTimer(this);
            tmrRangeSlice->setSingleShot(true);
            // A timer, not a zero-time call: slices back to back would
            // starve the timers that are due.
            tmrRangeSlice->setInterval(1);
            connect(tmrRangeSlice, &QTimer::timeout, this, [this] { tmrRangeSlice_Action(); });
        }
        tmrRangeSlice->start();
        ShowListNote();
        return false;
    }
    NoteRefusedSelection(*refused);
    return *refused;
}

std::optional<bool> Window1::StartRange(ListRowInput in, int restarts)
{
    mRange.reset();
    // Read on the log as it is: a write not noticed yet is taken in first.
    RecountIfLogChanged();
    // Taken before the ends are read: a write after it begins it again.
    const dbstamp::WriteStamp stamp = dbstamp::Of(*App().db());
    const QList<qint64>& held = in.held;
    const qint64 anchor = Selection().anchor();
    const qint64 first = *std::find_if(held.cbegin(), held.cend(), [](qint64 k) { return k > 0; });
    const qint64 last = *std::find_if(held.crbegin(), held.crend(), [](qint64 k) { return k > 0; });
    const auto [where, args] = PlanFilter(qMax<qint64>(mTotalRows, 1));
    const std::optional<ContactSortValue> anchorValue = SortValueOf(anchor, where, args);
    const std::optional<ContactSortValue> firstValue = SortValueOf(first, where, args);
    const std::optional<ContactSortValue> lastValue = SortValueOf(last, where, args);
    const bool ascending = ContactListQuery::SortAscending(mSortExpr);
    // Whether a contact comes before another in the list's order.
    const auto listBefore = [&](const ContactSortValue& a, qint64 aKey, const ContactSortValue& b, qint64 bKey) {
        return ascending ? ComesBefore(a, aKey, b, bKey) : ComesBefore(b, bKey, a, aKey);
    };
    RangeKeysRead read{0, 0, false, mSortExpr, where, args, stamp, {}, 0, {}, false};
    if (anchorValue && firstValue && listBefore(*anchorValue, anchor, *firstValue, first)) {
        read.from = read.lastKey = anchor;
        read.lastValue = *anchorValue;
        read.to = first;
    } else if (anchorValue && lastValue && listBefore(*lastValue, last, *anchorValue, anchor)) {
        read.from = read.lastKey = last;
        read.lastValue = *lastValue;
        read.to = anchor;
        read.withTo = true;
    } else {
        // The filter no longer keeps the anchor or an end row.
        return ApplyOnHeldRows(in);
    }
    // The keys read for the same ends on the same log serve again, read so
    // far or all of them.
    if (!mRangeKeys || !mRangeKeys->sameRead(read))
        mRangeKeys = std::move(read);
    mRange = std::make_unique<RangeInProgress>(RangeInProgress{std::move(in), Selection().serial(), {}, restarts});
    return MakeRangeSlice();
}

std::optional<bool> Window1::MakeRangeSlice()
{
    ++mRangeSlices;
    SQLite::Database* db = App().db();
    // Another change of the selection (a reload, the program's own
    // selection, every match) or of its anchor came first: it stands.
    if (!db || !mRangeKeys || Selection().serial() != mRange->serial) {
        DropRange();
        return std::nullopt;
    }
    const auto again = [&] { return StartRange(mRange->input, mRange->restarts + 1); };
    // Written meanwhile: begun again on the log as it is.
    if (dbstamp::Of(*db) != mRangeKeys->stamp)
        return again();
    const bool atOnce = mRange->restarts >= kRangeRestarts;
    RangeSliceBudget budget(atOnce ? std::numeric_limits<qint64>::max() : mRangeSliceKeys,
                            atOnce ? std::numeric_limits<qint64>::max() : mRangeSliceMs);
    RangeKeysRead& read = *mRangeKeys;
    const ListRowInput& in = mRange->input;
    if (!read.complete) {
        bool found = false;
        if (atOnce) {
            // Read in one read of the log, whatever is written meanwhile.
            const dbraw::ReadSnapshot oneRead(*db);
            found = ReadRangeKeys(budget);
        } else {
            found = ReadRangeKeys(budget);
            // Its statements may have read another program's commit.
            if (dbstamp::Of(*db) != read.stamp)
                return again();
        }
        // `to` never came.
        if (!found) {
            const bool refused = ApplyOnHeldRows(in);
            mRange.reset();
            return refused;
        }
    }
    if (read.complete && !mRange->change) {
        // The stretch of the list's order the range runs over, the rows
        // held in it; only those may show contacts the search no longer
        // keeps (read before the log last changed).
        QList<qint64> stretch;
        qsizetype heldFirst = 0;
        if (read.withTo) {
            // The anchor after the rows held, the last key read.
            stretch = in.held + read.keys;
        } else {
            stretch.reserve(read.keys.size() + in.held.size() + 1);
            stretch << read.from;
            stretch.append(read.keys);
            heldFirst = stretch.size();
            stretch.append(in.held);
        }
        mRange->change = std::make_unique<ContactSelection::Change>(Selection().begin(
            in.input, stretch, heldFirst + in.row, heldFirst, in.held.size(), KeepIfStale(in.heldStamp)));
    }
    ContactSelection::Change* change = mRange->change.get();
    while (change && !change->whole()) {
        const qint64 part = budget.part();
        change->step(part);
        if (budget.spend(part))
            break;
    }
    if (!change || !change->whole())
        return std::nullopt;
    const bool refused = Selection().take(*change);
    mRange.reset();
    return refused;
}

bool Window1::ReadRangeKeys(RangeSliceBudget& budget)
{
    SQLite::Database& db = *App().db();
    RangeKeysRead& read = *mRangeKeys;
    // The contacts after the last one read in the list's order are those
    // after it in ascending order (before it in descending), a few plain
    // ranges of the sort index; read in the list's order, the last range
    // first, each with its sort value, where the next slice goes on from.
    const bool ascending = ContactListQuery::SortAscending(read.sortExpr);
    const QString column = ContactListQuery::SortColumn(read.sortExpr);
    QList<ContactListQuery::PositionPart> parts =
        ContactListQuery::PositionParts(column, !ascending, read.lastValue.isNull());
    std::reverse(parts.begin(), parts.end());
    // Walking to held matches, which may lie far apart, the slice ends on
    // time between two of them too.
    bool stopped = false;
    std::optional<dbprogress::ProgressWatch> deadline;
    if (read.where == ContactListQuery::WithHeldMatches({}).indexedWhere) {
        matchset::ForgetLastTested();
        deadline.emplace(db.getHandle(), kStepsBetweenLooks, [&] { return stopped = stopped || budget.timeUp(); });
    }
    for (const ContactListQuery::PositionPart& part : parts) {
        // Read without a column object per key: a range may hold half a
        // million.
        dbraw::Statement q(db, ContactListQuery::KeysSql(ContactListQuery::AndCondition(read.where, part.condition),
                                                         read.sortExpr, column)
                                   .toUtf8()
                                   .constData());
        int index = ContactListQuery::BindFilter(q, read.args);
        if (part.bindsValue)
            read.lastValue.bind(q, index++);
        if (part.bindsKey)
            q.bind(index, int64_t(read.lastKey));
        try {
            while (q.step()) {
                if (ReadRangeKey(q.int64(0)))
                    return true;
                if (budget.spend()) {
                    read.lastKey = q.int64(0);
                    read.lastValue = ContactSortValue::read(q, 1);
                    return true;
                }
            }
        } catch (const DbError&) {
            if (!stopped)
                throw;
            // The walk goes on after the last contact it tested.
            deadline.reset();
            RangeWalkedTo(matchset::LastTested());
            return true;
        }
    }
    // `to` never came: the log changed between the reads.
    return false;
}

bool Window1::ReadRangeKey(qint64 key)
{
    RangeKeysRead& read = *mRangeKeys;
    if (key != read.to) {
        read.keys << key;
        return false;
    }
    if (read.withTo)
        read.keys << key;
    read.complete = true;
    return true;
}

void Window1::RangeWalkedTo(qint64 tested)
{
    RangeKeysRead& read = *mRangeKeys;
    // Stopped before it tested a contact: it goes on where it was.
    if (tested == matchset::kNoneTested)
        return;
    SQLite::Statement q(*App().db(),
                        ContactListQuery::SortValueSql({}, ContactListQuery::SortColumn(read.sortExpr)).toStdString());
    q.bind(1, int64_t(tested));
    // Deleted since it was tested: the next slice, finding the log
    // written, begins the range again.
    if (!q.executeStep())
        return;
    const ContactSortValue value = ContactSortValue::read(q.getColumn(0));
    // A match tested but not yet handed out when the walk was stopped.
    if (matchset::Current().contains(tested) && (read.keys.isEmpty() || read.keys.constLast() != tested))
        ReadRangeKey(tested);
    read.lastKey = tested;
    read.lastValue = value;
}

void Window1::tmrRangeSlice_Action()
{
    if (!mRange)
        return;
    // Made again after the page being read.
    if (mIsLoading) {
        tmrRangeSlice->start();
        return;
    }
    bool sliced = false;
    std::optional<bool> refused;
    ContactListGuard::Guarded(QStringLiteral("Selection"), [&] {
        refused = MakeRangeSlice();
        sliced = true;
    });
    // A slice that failed ends the range: the selection stays as it was.
    if (!sliced)
        DropRange();
    if (mRange) {
        tmrRangeSlice->start();
        return;
    }
    if (refused)
        NoteRefusedSelection(*refused);
    // The inputs that waited for it, in turn, until one begins a range.
    while (!mRange && !mAfterRange.isEmpty()) {
        const std::function<void()> input = mAfterRange.takeFirst();
        ContactListGuard::Guarded(QStringLiteral("Selection"), input);
    }
    ShowListNote();
}

void Window1::DropRange()
{
    if (!mRange && mAfterRange.isEmpty())
        return;
    mRange.reset();
    mAfterRange.clear();
    if (tmrRangeSlice)
        tmrRangeSlice->stop();
    ShowListNote();
}

void Window1::WhenRangeMade(std::function<void()> act)
{
    if (!mRange) {
        act();
        return;
    }
    mAfterRange << std::move(act);
    ShowListNote();
}

bool Window1::WaitForRange()
{
    if (!mRange)
        return true;
    // No event loop may run inside a write: made here, at once.
    if (dbwrite::ScopeOpen()) {
        const QScopedValueRollback loading(mIsLoading, false);
        while (mRange) {
            mRange->restarts = kRangeRestarts;
            tmrRangeSlice_Action();
        }
        return true;
    }
    return WaitInBox(
        QStringLiteral("Selecting contacts"),
        [this] {
            return QStringLiteral("Selecting the contacts of the range: %1 read so far.")
                .arg(mRangeKeys ? mRangeKeys->keys.size() : 0);
        },
        [this] { return !mRange; });
}
