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

// Whether the change log and all its triggers are in place, each stored as
// this version makes it.
bool Has(SQLite::Database& db);

// Puts in place those missing or stored with another text (in one
// savepoint). A table in place keeps its entries and numbers.
void Ensure(SQLite::Database& db);

// A place in the change log: the number of its last entry then, and the
// schema's version (PRAGMA schema_version), which moves on whenever a table
// or trigger is dropped or made, by any connection. A change log put back
// (numbered from 0 again) or one that missed writes while a trigger was
// gone is then never taken for the one a place was read in.
struct Place {
    qint64 entry = 0;
    qint64 schema = 0;
};

// Where the change log stands now. None without a change log, and while a
// transaction is open on `db`: its entries may still be undone and their
// numbers given again.
std::optional<Place> Position(SQLite::Database& db);

// The keys of the contacts written after `position` (ascending, each once)
// and the position they bring the reader to. None when more than `cap`
// entries came since, when entries since were dropped (the log keeps the
// latest only), when the schema changed since, or where Position gives none.
struct Written {
    std::vector<qint64> keys;
    Place position;
};
std::optional<Written> Since(SQLite::Database& db, const Place& position, qint64 cap);

} // namespace changelog
