#pragma once
// A key field of a contact (call sign, band, mode, park) as every writer
// stores it and as the duplicate rule compares it: the blanks around it
// dropped (QString::trimmed), ASCII letters upper-cased, every other
// character kept as given. The rule folds in built-in SQL, whose case
// folding changes ASCII letters only (ContactsSchema::Folded); a writer
// that upper-cased "ß", "д" or "ı" by the full Unicode rules would store a
// value the rule no longer finds the same as the one it was made from.
// The rule also takes a date, time or mode as the export writes it
// (ContactsSchema::FoldedKey); a writer stores those as it makes them.
#include <QString>
#include <QStringView>

namespace keyfold {

// ASCII letters upper-cased, nothing else changed (for a field as it is
// typed, before it is trimmed).
QString UpperAscii(QStringView text);

// The stored form of a key field: trimmed, then UpperAscii.
QString Fold(QStringView text);

} // namespace keyfold
