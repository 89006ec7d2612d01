#pragma once
// The bulk edit of selected contacts: the twelve fields it may change and
// the guarded UPDATE that changes one field of every selected contact in
// one transaction. The column name comes only from this fixed table; every
// value is bound.
#include <QList>
#include <QString>
#include <iterator>

namespace SQLite {
class Database;
}

namespace bulkedit {

struct Field {
    const char* text;   // as the field list shows it
    const char* column; // the Contacts column it changes
    bool matchCase;     // "Match case" may apply
    bool clearable;     // an empty new value may be stored
};

inline constexpr Field kFields[] = {
    {"Band", "Band", false, false},
    {"Mode", "Mode", false, false},
    {"Frequency", "fldFrequency", true, true},
    {"Power", "fldPower", true, true},
    {"RST Sent", "RST_Sent", true, false},
    {"RST Received", "RST_Rcvd", true, false},
    {"Comment", "Comment", true, true},
    {"My Park", "My_Sig_Info", true, true},
    {"Their Park", "Sig_Info", true, true},
    {"My Grid", "YOUR_GRID", true, true},
    {"Their Grid", "THEIR_GRID", true, true},
    {"QSO Flag", "QSOFlags", false, true},
};
inline constexpr int kFieldCount = int(std::size(kFields));

// The UPDATE for one key: sets the column unless it already holds the new
// value byte for byte, and, when a current value is given, only where the
// column equals it (exactly, or ASCII letters without case).
QString UpdateSql(int field, bool currentGiven, bool matchCase);

// A selected contact that the duplicate rule kept as it was: the contact,
// and the stored contact its change would repeat (empty when not found).
struct Refused {
    QString contact;
    QString repeats;
};

struct Outcome {
    qint64 changed = 0;
    QList<Refused> refused;
    QString refusal; // the database's words for the first refusal
};

// Sets the field of every key to newValue (both values already trimmed) in
// one transaction and tells how many contacts changed. A contact whose
// change the duplicate rule refuses is left as it was and named; the rest
// are kept. On any other failure the transaction is rolled back and the
// database error is rethrown.
Outcome Apply(SQLite::Database& db, int field, const QList<qint64>& keys, const QString& currentValue,
              const QString& newValue, bool matchCase);

// The lines that name the refused contacts and why (the first ten, then
// how many more); empty when none was refused.
QString RefusedText(const Outcome& outcome);

} // namespace bulkedit
