#include "database/MatchSet.h"

#include "database/RawStatement.h"
#include "database/SqlFunction.h"

#include <QScopedValueRollback>
#include <SQLiteCpp/Database.h>
#include <algorithm>
#include <bit>
#include <iterator>
#include <sqlite3.h>

namespace matchset {
namespace {

// 64 million keys as bits take 8 MB.
constexpr qint64 kMaxBitmapSpan = qint64(1) << 26;

KeySet& Held()
{
    static KeySet set;
    return set;
}

quint64& Serial()
{
    static quint64 serial = 0;
    return serial;
}

thread_local qint64 gLastTested = kNoneTested;

void InMatchSet(sqlite3_context* context, int, sqlite3_value** values)
{
    const bool integer = sqlite3_value_type(values[0]) == SQLITE_INTEGER;
    const qint64 key = integer ? sqlite3_value_int64(values[0]) : kNoneTested;
    gLastTested = key;
    sqlite3_result_int(context, integer && Held().contains(key) ? 1 : 0);
}

// Where AppendKeys puts the keys of the statement it runs: the calling
// thread's own, so that a reader on a thread of its own counts beside the
// window.
thread_local std::vector<qint64>* gKeySink = nullptr;

void AppendKey(sqlite3_context* context, int, sqlite3_value** values)
{
    if (gKeySink && sqlite3_value_type(values[0]) == SQLITE_INTEGER)
        gKeySink->push_back(sqlite3_value_int64(values[0]));
    sqlite3_result_int(context, 1);
}

// The keys ForEachKeyRun walks, while it walks them (on the calling thread).
thread_local const KeySet* gRunKeys = nullptr;

void InKeyRuns(sqlite3_context* context, int, sqlite3_value** values)
{
    const bool found = gRunKeys && sqlite3_value_type(values[0]) == SQLITE_INTEGER
                       && gRunKeys->contains(sqlite3_value_int64(values[0]));
    sqlite3_result_int(context, found ? 1 : 0);
}

// The ranges ForEachKeyRun reads, while it reads them (on the calling
// thread): each one's first and last key.
thread_local const std::vector<std::pair<qint64, qint64>>* gRuns = nullptr;

// The first (`last` false) or last key of the range numbered by the
// argument; NULL past the last range.
template <bool last>
void KeyRunBound(sqlite3_context* context, int, sqlite3_value** values)
{
    const sqlite3_int64 run = sqlite3_value_int64(values[0]);
    if (!gRuns || run < 0 || run >= sqlite3_int64(gRuns->size())) {
        sqlite3_result_null(context);
        return;
    }
    const auto& [low, high] = (*gRuns)[size_t(run)];
    sqlite3_result_int64(context, last ? high : low);
}

// Keys at most this far apart are read as one range: passing over a
// contact in a range costs far less than seeking one by its key.
constexpr qint64 kRunGap = 32;

// The first and last key of each range of `keys` (ascending) read as one.
std::vector<std::pair<qint64, qint64>> KeyRuns(const std::vector<qint64>& keys)
{
    std::vector<std::pair<qint64, qint64>> runs;
    for (size_t first = 0; first < keys.size();) {
        size_t last = first;
        // Computed unsigned: keys may lie at both ends of 64 bits.
        while (last + 1 < keys.size() && uint64_t(keys[last + 1]) - uint64_t(keys[last]) <= uint64_t(kRunGap))
            ++last;
        runs.emplace_back(keys[first], keys[last]);
        first = last + 1;
    }
    return runs;
}

} // namespace

KeySet::KeySet(std::vector<qint64> keys)
{
    // The search index hands its keys out in order.
    if (!std::is_sorted(keys.begin(), keys.end()))
        std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    mSize = qint64(keys.size());
    if (keys.empty())
        return;
    // The span is computed unsigned: keys may lie at both ends of 64 bits.
    const uint64_t span = uint64_t(keys.back()) - uint64_t(keys.front());
    if (span >= uint64_t(kMaxBitmapSpan)) {
        mSorted = std::move(keys);
        return;
    }
    mFirst = keys.front();
    mBits.assign(size_t(span / 64 + 1), 0);
    for (const qint64 key : keys) {
        const uint64_t bit = uint64_t(key) - uint64_t(mFirst);
        mBits[size_t(bit / 64)] |= uint64_t(1) << (bit % 64);
    }
}

bool KeySet::contains(qint64 key) const
{
    if (!mBits.empty()) {
        if (key < mFirst)
            return false;
        const uint64_t bit = uint64_t(key) - uint64_t(mFirst);
        return bit / 64 < mBits.size() && (mBits[size_t(bit / 64)] >> (bit % 64) & 1) != 0;
    }
    return std::binary_search(mSorted.begin(), mSorted.end(), key);
}

std::vector<qint64> KeySet::keys() const
{
    if (mBits.empty())
        return mSorted;
    std::vector<qint64> all;
    all.reserve(size_t(mSize));
    for (size_t word = 0; word < mBits.size(); ++word) {
        for (uint64_t bits = mBits[word]; bits != 0; bits &= bits - 1)
            all.push_back(qint64(uint64_t(mFirst) + word * 64 + uint64_t(std::countr_zero(bits))));
    }
    return all;
}

bool KeySet::holdsAsBits(qint64 key) const
{
    return !mBits.empty() && key >= mFirst && uint64_t(key) - uint64_t(mFirst) < uint64_t(kMaxBitmapSpan);
}

void KeySet::patch(const std::vector<qint64>& removed, const std::vector<qint64>& added)
{
    if (mBits.empty() || !std::all_of(added.begin(), added.end(), [this](qint64 key) { return holdsAsBits(key); })) {
        const std::vector<qint64> all = keys();
        std::vector<qint64> kept;
        kept.reserve(all.size());
        std::set_difference(all.begin(), all.end(), removed.begin(), removed.end(), std::back_inserter(kept));
        std::vector<qint64> patched;
        patched.reserve(kept.size() + added.size());
        std::set_union(kept.begin(), kept.end(), added.begin(), added.end(), std::back_inserter(patched));
        *this = KeySet(std::move(patched));
        return;
    }
    for (const qint64 key : removed) {
        if (!contains(key))
            continue;
        const uint64_t bit = uint64_t(key) - uint64_t(mFirst);
        mBits[size_t(bit / 64)] &= ~(uint64_t(1) << (bit % 64));
        --mSize;
    }
    for (const qint64 key : added) {
        // New contacts come above the last key: the bits grow to hold them.
        const uint64_t bit = uint64_t(key) - uint64_t(mFirst);
        if (bit / 64 >= mBits.size())
            mBits.resize(size_t(bit / 64 + 1), 0);
        uint64_t& word = mBits[size_t(bit / 64)];
        const uint64_t mask = uint64_t(1) << (bit % 64);
        if ((word & mask) == 0) {
            word |= mask;
            ++mSize;
        }
    }
}

void SetCurrent(KeySet set)
{
    Held() = std::move(set);
    ++Serial();
}

const KeySet& Current() { return Held(); }

void PatchCurrent(const std::vector<qint64>& removed, const std::vector<qint64>& added)
{
    Held().patch(removed, added);
    ++Serial();
}

quint64 CurrentSerial() { return Serial(); }

qint64 LastTested() { return gLastTested; }

void ForgetLastTested() { gLastTested = kNoneTested; }

void Install(SQLite::Database& db) { sqlfunction::InstallOnce(db, "InMatchSet", SQLITE_UTF8, InMatchSet); }

QString KeyRunsSql(const QString& columns, const QString& table, const QString& condition)
{
    // The ranges come first (CROSS JOIN keeps that order), and the key test
    // before the condition: SQLite tests the conditions in their order.
    QString sql = QStringLiteral("WITH RECURSIVE KeyRun(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM KeyRun WHERE "
                                 "KeyRunFirst(i + 1) IS NOT NULL) SELECT ")
                  + columns + QStringLiteral(" FROM KeyRun CROSS JOIN ") + table + QStringLiteral(" WHERE PriKey >= ")
                  + QLatin1String(kRunFirst) + QStringLiteral(" AND PriKey <= ") + QLatin1String(kRunLast)
                  + QStringLiteral(" AND InKeyRuns(PriKey)");
    if (!condition.isEmpty())
        sql += QStringLiteral(" AND (") + condition + QLatin1Char(')');
    return sql;
}

size_t KeyRunCount(const std::vector<qint64>& keys) { return KeyRuns(keys).size(); }

void ForEachKeyRun(SQLite::Database& db, const QString& runsSql, const QStringList& texts,
                   const std::vector<qint64>& keys, const std::function<void(const dbraw::Statement&)>& row)
{
    if (keys.empty())
        return;
    sqlfunction::InstallOnce(db, "InKeyRuns", SQLITE_UTF8, InKeyRuns);
    sqlfunction::InstallOnce(db, "KeyRunFirst", SQLITE_UTF8, KeyRunBound<false>);
    sqlfunction::InstallOnce(db, "KeyRunLast", SQLITE_UTF8, KeyRunBound<true>);
    const std::vector<std::pair<qint64, qint64>> runs = KeyRuns(keys);
    const KeySet walked(keys);
    const QScopedValueRollback walking(gRunKeys, &walked);
    const QScopedValueRollback reading(gRuns, &runs);
    dbraw::Statement q(db, runsSql.toUtf8().constData());
    int next = 1;
    for (const QString& text : texts)
        q.bind(next++, text.toUtf8());
    while (q.step())
        row(q);
}

void AppendKeys(SQLite::Database& db, const QString& keysSql, const QStringList& texts,
                std::initializer_list<qint64> numbers, std::vector<qint64>& keys)
{
    // Called once per row, never factored out: it is not deterministic.
    sqlfunction::InstallOnce(db, "AppendKey", SQLITE_UTF8, AppendKey);
    dbraw::Statement q(db, (QStringLiteral("WITH appended(k) AS (") + keysSql
                            + QStringLiteral(") SELECT COUNT(AppendKey(k)) FROM appended"))
                               .toUtf8()
                               .constData());
    int next = 1;
    for (const QString& text : texts)
        q.bind(next++, text.toUtf8());
    for (const qint64 number : numbers)
        q.bind(next++, int64_t(number));
    const QScopedValueRollback sink(gKeySink, &keys);
    q.step();
}

} // namespace matchset
