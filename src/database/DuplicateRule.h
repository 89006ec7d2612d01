#pragma once
// The duplicate rule of the live database (its statements in
// ContactsSchema.h), held by the database itself so that every writer meets
// it the same way: a plain insert or an update is refused with the
// database's "UNIQUE constraint failed" error, and the writers that skip
// duplicates count that refusal as a duplicate (IsRefusal).
namespace SQLite {
class Database;
class Exception;
} // namespace SQLite

namespace duplicaterule {

// The index that held the folded rule before the triggers: dropped where a
// log still has it.
inline constexpr const char* kOldFoldedIndex = "ux_contacts_dupekey_nocase";

// Puts the rule in place where it is missing: the seven-column unique index,
// the index of the folded key and the triggers of the folded rule (those of
// another text made anew); drops the old index. Contacts that already repeat
// each other folded stay as they are, at no cost. A failure is shown in one
// box; a quit signal ends it (QuitSignal).
void Ensure(SQLite::Database& db);

// Whether the error is the rule refusing a duplicate: a trigger's refusal,
// or the seven-column index's own (met by an update that keeps the folded
// key but repeats an old twin exactly, as "k1ed" made "K1ED" beside a
// stored "K1ED"; INSERT OR IGNORE drops that one itself). Another trigger's RAISE or another index's failure is not.
bool IsRefusal(const SQLite::Exception& e);

} // namespace duplicaterule
