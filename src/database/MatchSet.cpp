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

void InMatchSet(sqlite3_context* context, int, sqlite3_value** values)
{
    const bool found = sqlite3_value_type(values[0]) == SQLITE_INTEGER && Held().contains(sqlite3_value_int64(values[0]));
    sqlite3_result_int(context, found ? 1 : 0);
}

// Where AppendKeys puts the keys of the statement it runs.
std::vector<qint64>* gKeySink = nullptr;

void AppendKey(sqlite3_context* context, int, sqlite3_value** values)
{
    if (gKeySink && sqlite3_value_type(values[0]) == SQLITE_INTEGER)
        gKeySink->push_back(sqlite3_value_int64(values[0]));
    sqlite3_result_int(context, 1);
}

// The keys ForEachKeyRun walks, while it walks them.
const KeySet* gRunKeys = nullptr;

void InKeyRuns(sqlite3_context* context, int, sqlite3_value** values)
{
    const bool found = gRunKeys && sqlite3_value_type(values[0]) == SQLITE_INTEGER
                       && gRunKeys->contains(sqlite3_value_int64(values[0]));
    sqlite3_result_int(context, found ? 1 : 0);
}

// Keys at most this far apart are read as one range: passing over a
// contact in a range costs far less than seeking one by its key.
constexpr qint64 kRunGap = 32;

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

void Install(SQLite::Database& db) { sqlfunction::InstallOnce(db, "InMatchSet", SQLITE_UTF8, InMatchSet); }

void ForEachKeyRun(SQLite::Database& db, const QString& rangeSql, const QStringList& texts,
                   const std::vector<qint64>& keys, const std::function<void(const dbraw::Statement&)>& row)
{
    if (keys.empty())
        return;
    sqlfunction::InstallOnce(db, "InKeyRuns", SQLITE_UTF8, InKeyRuns);
    const KeySet walked(keys);
    const QScopedValueRollback walking(gRunKeys, &walked);
    // Keys far apart are each a range of their own.
    const dbraw::ReadSnapshot snapshot(db);
    dbraw::Statement q(db, rangeSql.toUtf8().constData());
    int next = 3;
    for (const QString& text : texts)
        q.bind(next++, text.toUtf8());
    for (size_t first = 0; first < keys.size();) {
        size_t last = first;
        // Computed unsigned: keys may lie at both ends of 64 bits.
        while (last + 1 < keys.size() && uint64_t(keys[last + 1]) - uint64_t(keys[last]) <= uint64_t(kRunGap))
            ++last;
        q.reset();
        q.bind(1, int64_t(keys[first]));
        q.bind(2, int64_t(keys[last]));
        while (q.step())
            row(q);
        first = last + 1;
    }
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
