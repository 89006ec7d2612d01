#pragma once
// What the log was like when something was read from it: a value kept with
// whatever stands in for a query (a count, a term list, a set of keys, a
// sample of places) tells whether it still describes the log. Any write
// changes the stamp: this connection's own (its change counter, the search
// index's merge steps left out, and whether a transaction is open, so that
// a commit or a rollback changes it too), another connection's commit, and
// a replaced connection.
#include <QtGlobal>

namespace SQLite {
class Database;
}

namespace dbstamp {

struct WriteStamp {
    quint64 generation = 0;  // 0: never taken
    qint64 changes = -1;
    unsigned dataVersion = 0;
    bool inTransaction = false;
    bool operator==(const WriteStamp& other) const = default;
};

// The stamp of App()'s connection `db` as it is now.
WriteStamp Of(SQLite::Database& db);

} // namespace dbstamp
