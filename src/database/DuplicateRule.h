#pragma once
// The duplicate rule of the live database, held by its unique indexes so
// that every writer meets it the same way: an insert-or-ignore drops the
// contact, a plain insert or an update is refused with the database's
// constraint error.
namespace SQLite {
class Database;
}

namespace duplicaterule {

// The index that leaves the letter case of band and mode out of the
// seven-column rule.
inline constexpr const char* kFoldedIndex = "ux_contacts_dupekey_nocase";

// Creates both duplicate indexes where missing: the seven-column one as
// stored, and the folded one (made again when the contacts it leaves out
// no longer stand beside an earlier twin). A failure is shown in one box.
void CreateIndexes(SQLite::Database& db);

} // namespace duplicaterule
