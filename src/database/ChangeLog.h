#pragma once
// The log's change log (ContactsSchema::CreateChangeLog): which contacts
// were written since a given moment, whichever connection wrote them. A
// reader that keeps what it read of the log (a search's matches, their
// order) together with the change log's position then brings it up to date
// by looking at those contacts alone.
#include <QtGlobal>
#include <optional>
#include <vector>

namespace SQLite {
class Database;
}

namespace changelog {

// Whether the change log and all its triggers are in place.
bool Has(SQLite::Database& db);

// Puts them in place where any is missing (in one savepoint).
void Ensure(SQLite::Database& db);

// Where the change log stands now: the number of its last entry (0 before
// the first). None without a change log, and while a transaction is open
// on `db`: its entries may still be undone and their numbers given again.
std::optional<qint64> Position(SQLite::Database& db);

// The keys of the contacts written after `position` (ascending, each once)
// and the position they bring the reader to. None when more than `cap`
// entries came since, when entries since were dropped (the log keeps the
// latest only), or where Position gives none.
struct Written {
    std::vector<qint64> keys;
    qint64 position = 0;
};
std::optional<Written> Since(SQLite::Database& db, qint64 position, qint64 cap);

} // namespace changelog
