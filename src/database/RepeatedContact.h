#pragma once
// A write the duplicate rule refused, told in the operator's words: which
// stored contact it repeats (call, date, time, band, mode, and the parks
// where they are given). Every writer that shows the refusal uses it.
#include <QString>
#include <optional>

namespace SQLite {
class Database;
class Exception;
} // namespace SQLite

namespace duplicaterule {

// The seven columns of the rule (a NULL reads as empty text).
struct Key {
    QString call, date, time, band, mode, myPark, theirPark;
};

// The stored key of a contact; none when the contact is gone.
std::optional<Key> StoredKey(SQLite::Database& db, qint64 priKey);

// The stored contact, other than `self`, that `key` repeats under the rule
// (folded as the rule's triggers fold it; an exact repeat before a folded
// one); none when there is none.
std::optional<Key> RepeatedContact(SQLite::Database& db, const Key& key, qint64 self = 0);

// "W1TWN 2024-05-06 10:00 20M FT8", then ", My Park K-1234" and ", Their
// Park K-0001" where those are given: each value trimmed, an empty one
// left out.
QString Describe(const Key& key);

// For an error that is the rule's refusal of `key`: two line ends and a
// sentence naming the stored contact it repeats, to follow the writer's
// own message. Empty for any other error, or when no such contact is found.
QString RepeatNote(SQLite::Database& db, const SQLite::Exception& e, const Key& key, qint64 self = 0);

} // namespace duplicaterule
