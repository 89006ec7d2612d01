#pragma once
// The contact list's sort indexes and its search index: built once on a
// database that lacks them (an older database, a compacted file), with
// progress, and safe to stop at any point: every sort index is built by one
// statement, the search index with its triggers inside one savepoint.
#include <functional>

namespace SQLite {
class Database;
}

namespace listindexes {

// Told (steps done, steps in all) before the first step and after each one.
using Progress = std::function<void(int done, int total)>;

// Whether the search index and its triggers are in place.
bool HasSearchIndex(SQLite::Database& db);

// Builds whatever is missing. A sort index that fails is logged and skipped
// (the list still works, only slower); so is a search index that fails, which
// leaves nothing of itself behind.
void Ensure(SQLite::Database& db, const Progress& progress = {});

// Ensure on App().db(), showing a progress window while a large log is
// being indexed.
void EnsureWithProgressWindow();

} // namespace listindexes
