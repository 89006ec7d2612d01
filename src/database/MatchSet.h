#pragma once
// The keys a search matched, held in memory and tested in SQL as
// InMatchSet(PriKey). A page walked along the list's sort index then tests
// each contact it passes from the index alone, without reading the search
// index or the contact again: when a common text's matches lie far down the
// list's order, walking to them costs less than sorting them all.
#include <QStringList>
#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

namespace SQLite {
class Database;
}
namespace dbraw {
class Statement;
}

namespace matchset {

class KeySet {
public:
    KeySet() = default;
    // The keys in any order.
    explicit KeySet(std::vector<qint64> keys);
    bool contains(qint64 key) const;
    qint64 size() const { return mSize; }
    // Leaves out the keys of `removed` and puts in those of `added` (each
    // ascending; a key in both stays in).
    void patch(const std::vector<qint64>& removed, const std::vector<qint64>& added);

private:
    // Whether the bits hold `key`'s place (they may grow up to it).
    bool holdsAsBits(qint64 key) const;
    // Every key, ascending.
    std::vector<qint64> keys() const;

    // Keys within a span of kMaxBitmapSpan are held as bits, others sorted.
    qint64 mFirst = 0;
    std::vector<uint64_t> mBits;
    std::vector<qint64> mSorted;
    qint64 mSize = 0;
};

// The condition on a contact that InMatchSet tests.
inline constexpr const char* kCondition = "InMatchSet(PriKey)";

// The set every connection's InMatchSet tests: the list shows one search
// at a time, and only the UI thread's connection reads it.
void SetCurrent(KeySet set);
const KeySet& Current();
// Tells the sets apart: it changes with every SetCurrent and PatchCurrent.
quint64 CurrentSerial();
// The current set with KeySet::patch applied: a set of its own.
void PatchCurrent(const std::vector<qint64>& removed, const std::vector<qint64>& added);

// The key InMatchSet was last asked about on this thread since
// ForgetLastTested(), or kNoneTested: how far a walk of the list's order
// that tests the set has got, though it was stopped between two matches.
inline constexpr qint64 kNoneTested = INT64_MIN;
qint64 LastTested();
void ForgetLastTested();

// Makes InMatchSet known to the connection; does nothing when it is.
void Install(SQLite::Database& db);

// The statement ForEachKeyRun reads with: `columns` of the rows of `table`
// (keyed by PriKey) in each range of the keys walked in turn, in key order;
// a row between the keys walked is passed over before `condition` (its "?"
// bound to ForEachKeyRun's `texts`; none when empty) is tested. Every range
// in one statement: a statement run for each would begin and end a read of
// the log and seek down from the top of the table, which costs more than a
// short range. In `columns`, kRunFirst and kRunLast are the first and last
// key of the range a row was read in.
QString KeyRunsSql(const QString& columns, const QString& table, const QString& condition);
inline constexpr const char* kRunFirst = "KeyRunFirst(KeyRun.i)";
inline constexpr const char* kRunLast = "KeyRunLast(KeyRun.i)";

// Reads the rows of the contacts whose keys are `keys` (ascending) by key
// range, with `runsSql` (a KeyRunsSql statement): keys that lie close
// together are read as one range, the contacts between them passed over
// inside SQLite, and one that lies alone by its own key (a range of one).
// `row` is called on each row it reads, in key order, all of them read on
// one snapshot of the log.
void ForEachKeyRun(SQLite::Database& db, const QString& runsSql, const QStringList& texts,
                   const std::vector<qint64>& keys, const std::function<void(const dbraw::Statement&)>& row);
// How many ranges ForEachKeyRun reads `keys` (ascending) in: what reading
// them costs is about one seek a range.
size_t KeyRunCount(const std::vector<qint64>& keys);

// Appends the integers the one column of `keysSql` reads (its "?" bound to
// `texts`, then to `numbers`) to `keys`, in no set order. They are handed
// over inside SQLite, by a function the statement calls: a step out of it
// per key costs more than reading the key.
// Any thread may call it on a connection of its own.
void AppendKeys(SQLite::Database& db, const QString& keysSql, const QStringList& texts,
                std::initializer_list<qint64> numbers, std::vector<qint64>& keys);

} // namespace matchset
