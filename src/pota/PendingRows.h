#pragma once
// The pending contacts' columns the duplicate report shows, read into one
// buffer in report order: a report of a hundred thousand contacts makes no
// string per value.
#include <QByteArrayView>
#include <cstdint>
#include <string>
#include <vector>

namespace SQLite {
class Database;
}
namespace dbraw {
class Statement;
}

namespace pota {

class PendingRows {
public:
    enum Col { Key, Date, Time, Call, Freq, Band, Mode, MyPark, TheirPark, ColumnCount };
    // How the rows are fetched; both ways give the same rows in the same order.
    enum class Fetch {
        // As below when the pending contacts lie far apart among the others,
        // else in one pass over the table, put in key order after.
        Cheapest,
        InKeyOrder, // in key order from the index, with a table lookup per contact
    };

    struct Row {
        int64_t key; // PriKey, the integer primary key
        int dateType; // SQLite's type of the stored date
        QByteArrayView text[ColumnCount]; // the values as text (empty for NULL); none for Key
    };

    // Reads every pending contact; database errors pass to the caller.
    static PendingRows Read(SQLite::Database& db, Fetch fetch = Fetch::Cheapest);

    size_t size() const { return mStarts.size(); }
    // The i-th contact in report order.
    Row row(size_t i) const;

private:
    void append(dbraw::Statement& query);
    void readInKeyOrder(SQLite::Database& db);

    std::string mBuffer; // per row: key, date type, then length and text of each value
    std::vector<size_t> mStarts; // where each row begins in mBuffer, in report order
};

} // namespace pota
