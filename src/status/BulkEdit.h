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

// Sets the field of every key to newValue (both values already trimmed) in
// one transaction and returns how many contacts changed. On any failure
// the transaction is rolled back and the database error is rethrown.
qint64 Apply(SQLite::Database& db, int field, const QList<qint64>& keys, const QString& currentValue,
             const QString& newValue, bool matchCase);

} // namespace bulkedit
