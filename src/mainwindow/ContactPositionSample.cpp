#include "mainwindow/ContactPositionSample.h"
#include "database/WriteStamp.h"

#include "core/App.h"
#include "database/MatchSet.h"
#include "database/ProgressWatch.h"
#include "mainwindow/ContactListQuery.h"

#include <QElapsedTimer>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <numeric>
#include <ranges>
#include <utility>

namespace {

constexpr qint64 kKeysBetweenClockReads = 64;
// SQLite's steps between two looks at the clock inside a walk: some
// microseconds' work.
constexpr int kStepsBetweenClockReads = 1000;

// What a condition's "?" stand for, in order: the sort value and key of the
// lower bound (a sample point) and of the upper bound (the contact placed).
enum class Bind { LowValue, LowKey, HighValue, HighKey };

struct Part {
    QString condition;  // empty: every filtered row
    std::vector<Bind> binds;
};

struct Bound {
    const ContactSortValue* value = nullptr;
    qint64 key = 0;
};

bool IsKey(const QString& column) { return column == QLatin1String("PriKey"); }

QString Order(const QString& column) { return IsKey(column) ? column : column + QStringLiteral(", PriKey"); }

// Each part is one plain range of the sort index, which SQLite counts (or
// skips through) without testing row by row; the parts of one list do not
// overlap and come in ascending order.

// The rows after `low`.
std::vector<Part> AfterParts(const QString& column, const ContactSortValue& low)
{
    if (IsKey(column))
        return {{QStringLiteral("PriKey > ?"), {Bind::LowKey}}};
    if (low.isNull())
        return {{column + QStringLiteral(" IS NULL AND PriKey > ?"), {Bind::LowKey}},
                {column + QStringLiteral(" IS NOT NULL"), {}}};
    return {{column + QStringLiteral(" = ? AND PriKey > ?"), {Bind::LowValue, Bind::LowKey}},
            {column + QStringLiteral(" > ?"), {Bind::LowValue}}};
}

// The rows before `high`, in any order: the exact count's own parts.
std::vector<Part> BeforeParts(const QString& column, const ContactSortValue& high)
{
    std::vector<Part> parts;
    for (const auto& part : ContactListQuery::PositionParts(column, true, high.isNull())) {
        Part p{part.condition, {}};
        if (part.bindsValue)
            p.binds.push_back(Bind::HighValue);
        if (part.bindsKey)
            p.binds.push_back(Bind::HighKey);
        parts.push_back(std::move(p));
    }
    return parts;
}

// The rows after `low` and before `high`, `low` coming first.
std::vector<Part> BetweenParts(const QString& column, const ContactSortValue& low, const ContactSortValue& high, bool sameValue)
{
    if (IsKey(column))
        return {{QStringLiteral("PriKey > ? AND PriKey < ?"), {Bind::LowKey, Bind::HighKey}}};
    if (low.isNull() && high.isNull())
        return {{column + QStringLiteral(" IS NULL AND PriKey > ? AND PriKey < ?"), {Bind::LowKey, Bind::HighKey}}};
    if (sameValue)
        return {{column + QStringLiteral(" = ? AND PriKey > ? AND PriKey < ?"),
                 {Bind::HighValue, Bind::LowKey, Bind::HighKey}}};
    const Part upTo{column + QStringLiteral(" = ? AND PriKey < ?"), {Bind::HighValue, Bind::HighKey}};
    if (low.isNull())
        return {{column + QStringLiteral(" IS NULL AND PriKey > ?"), {Bind::LowKey}},
                {column + QStringLiteral(" < ?"), {Bind::HighValue}},
                upTo};
    return {{column + QStringLiteral(" = ? AND PriKey > ?"), {Bind::LowValue, Bind::LowKey}},
            {column + QStringLiteral(" > ? AND ") + column + QStringLiteral(" < ?"), {Bind::LowValue, Bind::HighValue}},
            upTo};
}

QString PartWhere(const QString& where, const Part& part)
{
    return part.condition.isEmpty() ? where : ContactListQuery::AndCondition(where, part.condition);
}

// Binds the filter's values and then the part's own.
int BindPart(SQLite::Statement& q, const QStringList& args, const Part& part, const Bound& low, const Bound& high)
{
    int index = ContactListQuery::BindFilter(q, args);
    for (const Bind bind : part.binds) {
        switch (bind) {
        case Bind::LowValue: low.value->bind(q, index++); break;
        case Bind::LowKey: q.bind(index++, int64_t(low.key)); break;
        case Bind::HighValue: high.value->bind(q, index++); break;
        case Bind::HighKey: q.bind(index++, int64_t(high.key)); break;
        }
    }
    return index;
}

qint64 CountParts(SQLite::Database& db, const ContactPositionSample::Source& source, const std::vector<Part>& parts,
                  const Bound& low, const Bound& high)
{
    qint64 counted = 0;
    for (const Part& part : parts) {
        SQLite::Statement q(db, ContactListQuery::CountSql(PartWhere(source.where, part), QStringLiteral("C"))
                                    .toStdString());
        BindPart(q, source.args, part, low, high);
        counted += q.executeStep() ? q.getColumn(0).getInt64() : 0;
    }
    return counted;
}

// Interrupts the statement the connection runs once `elapsed` has reached
// `limitMs`, while it lives (a watch set before it, such as the start-up's
// quit watch, still asked).
class WalkDeadline {
public:
    WalkDeadline(SQLite::Database& db, const QElapsedTimer& elapsed, qint64 limitMs)
        : mWatch(db.getHandle(), kStepsBetweenClockReads, [this, &elapsed, limitMs] {
              mStopped = mStopped || elapsed.elapsed() >= limitMs;
              return mStopped;
          })
    {
    }
    bool stopped() const { return mStopped; }

private:
    bool mStopped = false;
    dbprogress::ProgressWatch mWatch;
};

// Whether the filter is the held matches' test alone, which tells how far a
// walk has got (matchset::LastTested).
bool TestsHeldMatchesAlone(const QString& where)
{
    return where == ContactListQuery::WithHeldMatches({}).indexedWhere;
}

} // namespace

void ContactPositionSample::start(SQLite::Database& db, const Source& source)
{
    mSource = source;
    mPoints.clear();
    mEvery = source.matchSet != 0;
    mKeys.clear();
    mValues.clear();
    mSpareKeys = {};
    mSpareValues = {};
    mTotal = 0;
    mComplete = false;
    mReading = true;
    mRestarts = 0;
    mWalked = false;
    mStamp = dbstamp::Of(db);
}

bool ContactPositionSample::step(SQLite::Database& db, int budgetMs)
{
    if (!mReading)
        return mComplete;
    // Writes inside an open transaction may still be rolled back: no
    // sample is read meanwhile (read again once the transaction has ended).
    if (mStamp.inTransaction) {
        mReading = false;
        return false;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    bool more = true;
    if (mEvery)
        more = readKeys(db, elapsed, budgetMs);
    while (!mEvery && more && elapsed.elapsed() < budgetMs)
        more = readNextPoint(db);
    if (dbstamp::Of(db) != mStamp) {
        // Written meanwhile: read anew, unless writes keep coming.
        const int restarts = mRestarts + 1;
        start(db, mSource);
        mRestarts = restarts;
        mReading = restarts <= kMaxRestarts;
        return false;
    }
    if (!more) {
        mReading = false;
        mComplete = true;
        if (mEvery)
            mTotal = qint64(mKeys.size());
    }
    return mComplete;
}

bool ContactPositionSample::readKeys(SQLite::Database& db, const QElapsedTimer& elapsed, int budgetMs)
{
    const QString& column = mSource.column;
    const std::vector<Part> parts = mWalked ? AfterParts(column, mLastValue) : std::vector<Part>{Part{}};
    const Bound low{&mLastValue, mLastKey};
    const bool withValues = holdsValues();
    // Walking to held matches, the step ends on time wherever the walk is.
    std::optional<WalkDeadline> deadline;
    if (TestsHeldMatchesAlone(mSource.where)) {
        matchset::ForgetLastTested();
        deadline.emplace(db, elapsed, budgetMs);
    }
    for (const Part& part : parts) {
        SQLite::Statement q(db, (QStringLiteral("SELECT PriKey, ") + column + QStringLiteral(" FROM Contacts ")
                                 + PartWhere(mSource.where, part) + QStringLiteral(" ORDER BY ") + Order(column))
                                    .toStdString());
        BindPart(q, mSource.args, part, low, {});
        try {
            while (q.executeStep()) {
                mKeys.push_back(q.getColumn(0).getInt64());
                if (withValues)
                    mValues.append(ContactSortValue::read(q.getColumn(1)));
                // The clock is read every so many keys (it costs more than a key).
                if (qint64(mKeys.size()) % std::min(mSpacing, kKeysBetweenClockReads) == 0
                    && elapsed.elapsed() >= budgetMs) {
                    mLastValue = ContactSortValue::read(q.getColumn(1));
                    mLastKey = mKeys.back();
                    mWalked = true;
                    return true;
                }
            }
        } catch (const SQLite::Exception&) {
            if (!deadline || !deadline->stopped())
                throw;
            deadline.reset();
            walkedTo(db, matchset::LastTested());
            return true;
        }
    }
    return false;
}

void ContactPositionSample::walkedTo(SQLite::Database& db, qint64 lastTested)
{
    // Stopped before any contact was tested: the walk is where it was.
    if (lastTested == matchset::kNoneTested || (mWalked && lastTested == mLastKey))
        return;
    SQLite::Statement q(db, (QStringLiteral("SELECT ") + mSource.column + QStringLiteral(" FROM Contacts WHERE PriKey = ?"))
                                .toStdString());
    q.bind(1, int64_t(lastTested));
    // Deleted by another program since it was tested: the walk stays where
    // it was, and the step, finding the log written, reads the sample anew.
    if (!q.executeStep())
        return;
    mLastValue = ContactSortValue::read(q.getColumn(0));
    mLastKey = lastTested;
    mWalked = true;
    // A match tested but not yet handed out when the walk was stopped.
    if (matchset::Current().contains(lastTested) && (mKeys.empty() || mKeys.back() != lastTested)) {
        mKeys.push_back(lastTested);
        if (holdsValues())
            mValues.append(mLastValue);
    }
}

void ContactPositionSample::adopt(const Source& source, const dbstamp::WriteStamp& stamp,
                                  std::vector<qint64> ascendingKeys, ContactSortValues values)
{
    mSource = source;
    mPoints.clear();
    mEvery = true;
    mKeys = std::move(ascendingKeys);
    mValues = std::move(values);
    if (!holdsValues())
        mValues.clear();
    mTotal = qint64(mKeys.size());
    mStamp = stamp;
    mReading = false;
    mComplete = true;
    mRestarts = 0;
}

bool ContactPositionSample::KeepsSortValues(const QString& column) { return !IsKey(column); }

bool ContactPositionSample::holdsValues() const { return mEvery && KeepsSortValues(mSource.column); }

bool ContactPositionSample::patch(const Source& before, const dbstamp::WriteStamp& heldAt, const Source& after,
                                  const dbstamp::WriteStamp& now, const std::vector<qint64>& written,
                                  const std::vector<qint64>& matching,
                                  const std::vector<ContactSortValue>& matchingValues)
{
    if (!mComplete || !mEvery || !(mSource == before) || !(mStamp == heldAt))
        return false;
    const bool byValue = holdsValues();
    if (byValue && (mValues.size() != mKeys.size() || matchingValues.size() != matching.size()))
        return false;
    // Those to put in, in the list's order (the key's: as they come).
    std::vector<size_t> order(matching.size());
    std::iota(order.begin(), order.end(), size_t(0));
    if (byValue) {
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return ComesBefore(matchingValues[a], matching[a], matchingValues[b], matching[b]);
        });
    }
    // Whether the contact at `held` comes before the `i`th to put in: the
    // order held is the writes' too for every contact they left alone, and
    // those they wrote are left out as they are copied.
    const auto heldBefore = [&](size_t held, size_t i) {
        if (!byValue)
            return mKeys[held] < matching[i];
        const int c = mValues.compare(held, matchingValues[i]);
        return c < 0 || (c == 0 && mKeys[held] < matching[i]);
    };
    // The contacts written leave it, each looked up in memory; the runs
    // between them are copied whole.
    const matchset::KeySet gone(written);
    // Built in the arrays the patch before left: memory the process has
    // written before costs nothing to write again, where fresh memory costs
    // a fault per page (some 50 ms for a million keys and their values).
    std::vector<qint64> keys = std::exchange(mSpareKeys, {});
    ContactSortValues values = std::exchange(mSpareValues, {});
    keys.clear();
    values.clear();
    const size_t count = mKeys.size() + matching.size();
    if (keys.capacity() < count)
        keys.reserve(count + count / 8);
    if (byValue)
        values.reserve(count, mValues.byteCount() + matching.size() * 16);
    const auto copyHeld = [&](size_t first, size_t last) {
        while (first < last) {
            size_t end = first;
            while (end < last && !gone.contains(mKeys[end]))
                ++end;
            keys.insert(keys.end(), mKeys.begin() + ptrdiff_t(first), mKeys.begin() + ptrdiff_t(end));
            if (byValue)
                values.append(mValues, first, end);
            first = end + 1;
        }
    };
    size_t copied = 0;
    for (const size_t i : order) {
        const auto places = std::views::iota(copied, mKeys.size());
        const size_t low = *std::ranges::partition_point(places, [&](size_t held) { return heldBefore(held, i); });
        copyHeld(copied, low);
        keys.push_back(matching[i]);
        if (byValue)
            values.append(matchingValues[i]);
        copied = low;
    }
    copyHeld(copied, mKeys.size());
    mSpareKeys = std::exchange(mKeys, std::move(keys));
    mSpareValues = std::exchange(mValues, std::move(values));
    mTotal = qint64(mKeys.size());
    mSource = after;
    mStamp = now;
    return true;
}

bool ContactPositionSample::readNextPoint(SQLite::Database& db)
{
    const Point* last = mPoints.empty() ? nullptr : &mPoints.back();
    const std::vector<Part> parts = last ? AfterParts(mSource.column, last->value) : std::vector<Part>{Part{}};
    const Bound low{last ? &last->value : nullptr, last ? last->key : 0};
    const qint64 lastPlace = last ? last->place : -1;
    qint64 passed = 0;
    for (const Part& part : parts) {
        SQLite::Statement q(db, (QStringLiteral("SELECT ") + mSource.column + QStringLiteral(", PriKey FROM Contacts ")
                                 + PartWhere(mSource.where, part) + QStringLiteral(" ORDER BY ") + Order(mSource.column)
                                 + QStringLiteral(" LIMIT 1 OFFSET ?"))
                                    .toStdString());
        q.bind(BindPart(q, mSource.args, part, low, {}), int64_t(mSpacing - passed - 1));
        if (q.executeStep()) {
            mPoints.push_back({ContactSortValue::read(q.getColumn(0)), q.getColumn(1).getInt64(), lastPlace + mSpacing});
            return true;
        }
        passed += CountParts(db, mSource, {part}, low, {});
    }
    mTotal = lastPlace + 1 + passed;
    return false;
}

bool ContactPositionSample::holds(SQLite::Database& db, const Source& source) const
{
    if (!mComplete || !(source == mSource))
        return false;
    return !mStamp.inTransaction && dbstamp::Of(db) == mStamp;
}

qint64 ContactPositionSample::ascendingPlace(SQLite::Database& db, const ContactSortValue& value, qint64 key) const
{
    if (mEvery)
        return placeOfKey(key);
    // The last point at or below the contact.
    const auto above = std::upper_bound(mPoints.begin(), mPoints.end(), std::make_pair(&value, key),
                                        [](const std::pair<const ContactSortValue*, qint64>& c, const Point& p) {
                                            const int order = CompareContactSortValues(*c.first, p.value);
                                            return order < 0 || (order == 0 && c.second < p.key);
                                        });
    const Bound high{&value, key};
    if (above == mPoints.begin())
        return CountParts(db, mSource, BeforeParts(mSource.column, value), {}, high);
    const Point& point = *(above - 1);
    if (point.key == key)
        return point.place;
    const bool same = CompareContactSortValues(point.value, value) == 0;
    return point.place + 1
           + CountParts(db, mSource, BetweenParts(mSource.column, point.value, value, same), {&point.value, point.key},
                        high);
}

qint64 ContactPositionSample::placeOfKey(qint64 key) const
{
    const auto at = std::find(mKeys.begin(), mKeys.end(), key);
    return at == mKeys.end() ? -1 : qint64(at - mKeys.begin());
}

int ContactPositionSample::PageRange::bind(SQLite::Statement& q, int index) const
{
    if (bindsValue)
        value.bind(q, index++);
    if (bindsKey)
        q.bind(index++, int64_t(key));
    return index;
}

ContactPositionSample::Page ContactPositionSample::page(SQLite::Database& db, qint64 first, qint64 limit) const
{
    Page page;
    if (!mEvery) {
        page.ranges = pageRanges(db, first, limit);
        return page;
    }
    const qint64 size = qint64(mKeys.size());
    first = std::clamp<qint64>(first, 0, size);
    page.keys.assign(mKeys.begin() + first, mKeys.begin() + qMin(size, first + qMax<qint64>(limit, 0)));
    return page;
}

std::vector<ContactPositionSample::PageRange> ContactPositionSample::pageRanges(SQLite::Database& db, qint64 first,
                                                                                qint64 limit) const
{
    const auto above = std::upper_bound(mPoints.begin(), mPoints.end(), first,
                                        [](qint64 place, const Point& p) { return place < p.place; });
    if (above == mPoints.begin() || limit <= 0)
        return {};
    const Point& point = *(above - 1);
    const qint64 offset = first - point.place;
    const QString& column = mSource.column;
    if (IsKey(column))
        return {{QStringLiteral("PriKey >= ?"), false, true, point.value, point.key, limit, offset}};
    // The point's own value from its key on, then every greater value.
    PageRange same{column + (point.value.isNull() ? QStringLiteral(" IS NULL AND PriKey >= ?")
                                                  : QStringLiteral(" = ? AND PriKey >= ?")),
                   !point.value.isNull(), true, point.value, point.key, 0, offset};
    PageRange greater{column + (point.value.isNull() ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" > ?")),
                      !point.value.isNull(), false, point.value, point.key, limit, 0};
    // How many rows the first run holds, as far as the page reaches.
    SQLite::Statement q(db, ContactListQuery::CappedCountSql(mSource.where, same.condition).toStdString());
    q.bind(same.bind(q, ContactListQuery::BindFilter(q, mSource.args)), int64_t(offset + limit));
    const qint64 sameRows = q.executeStep() ? q.getColumn(0).getInt64() : 0;
    if (sameRows <= offset) {
        greater.offset = offset - sameRows;
        return {greater};
    }
    same.limit = qMin(limit, sameRows - offset);
    greater.limit = limit - same.limit;
    if (greater.limit == 0)
        return {same};
    return {same, greater};
}
