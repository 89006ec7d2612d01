#pragma once
// The record editor's SQL on App().db(): every value bound, never spliced;
// each write in a nesting write scope (database/WriteScope.h). Failures
// throw SQLite::Exception with SQLite's own message unless a function says
// otherwise.
#include <QHash>
#include <QString>
#include <QStringList>
#include <bitset>
#include <optional>

namespace recordeditor {

// The 19 text columns the editor stores, in the order of the statements.
struct ContactValues {
    QString callsign, date, time, band, mode, myCall, flags, rstSent, frequency, power, rstRcvd,
        comment, yourPark, theirPark, yourGrid, theirGrid, cardFile, cardTimestamp, satName;
};

namespace ContactStore {

// The whole row by column name (NULL reads as empty), or nothing.
std::optional<QHash<QString, QString>> ReadRow(qint64 priKey);
// The row's QSOFlags (NULL as empty), or nothing when the row is gone.
std::optional<QString> ReadFlags(qint64 priKey);
// The duplicate rule's seven columns (call, date, time, band, mode, own
// park, other park), one bit each in that order.
using KeyColumns = std::bitset<7>;

// Inserts and returns the new key.
qint64 Insert(const ContactValues& values);
// Writes the values into the contact but for the key columns in `kept`,
// which stay as stored (a NULL too).
void Update(qint64 priKey, const ContactValues& values, KeyColumns kept = {});
void Delete(qint64 priKey);

// Keys in ascending order; 0 when there is none.
qint64 FirstKey();
qint64 LastKey();
qint64 NextKey(qint64 priKey);
qint64 PrevKey(qint64 priKey);
// The next higher key, else the next lower, else 0.
qint64 FindNextAfterDelete(qint64 priKey);
// The key of a contact whose whole call sign matches (case ignored); 0 for
// no match and for a failed query.
qint64 FindCallsign(const QString& callsign);

// The columns whose latest non-blank value prefills a new entry.
enum class LatestColumn { Band, Mode, Frequency, Power, MyCall };
// The value in the highest key where it is neither NULL nor blank; empty
// when none or on a failure (logged in test mode).
QString LatestNonBlank(LatestColumn column);

// Runs a statement with its bound parameters.
void Exec(const QString& sql, qint64 value);
void Exec(const QString& sql, const QString& text, qint64 value);

} // namespace ContactStore
} // namespace recordeditor
