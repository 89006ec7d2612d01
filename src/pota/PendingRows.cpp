#include "pota/PendingRows.h"

#include "core/Errors.h"
#include "database/RawStatement.h"
#include "pota/PotaReportSql.h"

#include <SQLiteCpp/Database.h>
#include <algorithm>
#include <cstring>
#include <sqlite3.h>

namespace {

// Reading the pending contacts in table order takes two statements; this
// makes them see the same contacts. Nests inside whatever is open.
class ReadSnapshot {
public:
    explicit ReadSnapshot(SQLite::Database& db) : mDb(db) { mDb.exec("SAVEPOINT orv_pending_read"); }
    ~ReadSnapshot()
    {
        try {
            mDb.exec("RELEASE orv_pending_read");
        } catch (const DbError&) {
            // Only read: SQLite has already ended a transaction it gave up.
        }
    }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    SQLite::Database& mDb;
};

// Reading a contact in a pass over the table costs about an eighth of
// looking it up: with fewer than one pending contact in eight keys, the
// lookups win.
constexpr uint64_t kDenseEnough = 8;

template <typename T>
char* put(char* at, T value)
{
    std::memcpy(at, &value, sizeof value);
    return at + sizeof value;
}

template <typename T>
T take(const char*& at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
}

} // namespace

namespace pota {

void PendingRows::append(dbraw::Statement& query)
{
    const int64_t key = query.int64(Key);
    const auto dateType = uint8_t(query.type(Date)); // before the value is read as text
    QByteArrayView texts[ColumnCount];
    size_t bytes = sizeof key + sizeof dateType;
    for (int c = Date; c < ColumnCount; ++c) {
        texts[c] = query.text(c);
        bytes += sizeof(uint32_t) + size_t(texts[c].size());
    }
    const size_t at = mBuffer.size();
    mBuffer.resize(at + bytes);
    char* out = mBuffer.data() + at;
    out = put(out, key);
    out = put(out, dateType);
    for (int c = Date; c < ColumnCount; ++c) {
        out = put(out, uint32_t(texts[c].size()));
        out = std::copy(texts[c].begin(), texts[c].end(), out);
    }
}

PendingRows::Row PendingRows::row(size_t i) const
{
    Row r;
    const char* at = mBuffer.data() + mStarts[i];
    r.key = take<int64_t>(at);
    r.dateType = take<uint8_t>(at);
    for (int c = Date; c < ColumnCount; ++c) {
        const auto bytes = take<uint32_t>(at);
        r.text[c] = QByteArrayView(at, bytes);
        at += bytes;
    }
    return r;
}

void PendingRows::readInKeyOrder(SQLite::Database& db)
{
    dbraw::Statement query(db, kPendingInKeyOrderSql);
    while (query.step()) {
        mStarts.push_back(mBuffer.size());
        append(query);
    }
}

PendingRows PendingRows::Read(SQLite::Database& db, Fetch fetch)
{
    PendingRows rows;
    ReadSnapshot snapshot(db);
    if (fetch == Fetch::InKeyOrder) {
        rows.readInKeyOrder(db);
        return rows;
    }
    std::vector<int64_t> order;
    {
        dbraw::Statement keys(db, kPendingKeysInKeyOrderSql);
        while (keys.step())
            order.push_back(keys.int64(Key));
    }
    if (order.empty())
        return rows;
    const int64_t lo = *std::min_element(order.begin(), order.end());
    const int64_t hi = *std::max_element(order.begin(), order.end());
    if (uint64_t(hi) - uint64_t(lo) >= kDenseEnough * uint64_t(order.size())) {
        rows.readInKeyOrder(db);
        return rows;
    }

    // Few keys between lo and hi are not pending: read them all in one pass
    // and put them in key order after.
    std::vector<size_t> byKey(size_t(hi - lo) + 1, SIZE_MAX); // key - lo -> where its row begins
    rows.mBuffer.reserve(order.size() * 96);
    dbraw::Statement query(db, kPendingInKeyRangeSql);
    query.bind(1, lo);
    query.bind(2, hi);
    while (query.step()) {
        byKey[size_t(query.int64(Key) - lo)] = rows.mBuffer.size();
        rows.append(query);
    }
    rows.mStarts.reserve(order.size());
    for (const int64_t key : order)
        if (const size_t start = byKey[size_t(key - lo)]; start != SIZE_MAX)
            rows.mStarts.push_back(start);
    return rows;
}

} // namespace pota
