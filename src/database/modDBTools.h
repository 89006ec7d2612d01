#pragma once
// The Contacts table's schema upgrades and the two contact inserts.
#include <QByteArray>
#include <QList>
#include <QString>

namespace SQLite {
class Database;
}

namespace modDBTools {

bool ColumnExists(const QString& table, const QString& column);
void EnsureContactsSchema();
void EnsurePOTAFields();
void EnsureQSLFields();
void NormalizeLegacyQSOFlags();
void EnsureSatelliteFields();

// Writes one contact into App.db with INSERT OR IGNORE. True when the
// statement ran (a duplicate dropped, or refused by the folded duplicate
// rule, included); callers tell an added row from a duplicate through
// total_changes().
bool InsertContact(const QString& Callsign, const QString& ContactDate, const QString& ContactTime,
                   const QString& Band, const QString& Mode, const QString& My_Call,
                   const QString& QSOFlags, const QString& QSL_Sent, const QString& QSL_Rcvd,
                   const QString& RST_Sent, const QString& RST_Rcvd, const QString& fldFrequency,
                   const QString& fldPower, const QString& My_Sig_Info, const QString& Sig_Info,
                   const QString& YOUR_GRID, const QString& THEIR_GRID, const QString& Comment,
                   const QString& LastCardSentFile, const QString& LastCardSentTimestamp,
                   const QString& POTA_Logged, const QString& SAT_NAME);

// The rebuild's insert into the given connection (note the different
// position of QSL_Sent and QSL_Rcvd: last).
bool InsertContactIntoDB(SQLite::Database& db, const QString& Callsign, const QString& ContactDate,
                         const QString& ContactTime, const QString& Band, const QString& Mode,
                         const QString& My_Call, const QString& QSOFlags, const QString& RST_Sent,
                         const QString& RST_Rcvd, const QString& fldFrequency,
                         const QString& fldPower, const QString& My_Sig_Info,
                         const QString& Sig_Info, const QString& YOUR_GRID,
                         const QString& THEIR_GRID, const QString& Comment,
                         const QString& LastCardSentFile, const QString& LastCardSentTimestamp,
                         const QString& POTA_Logged, const QString& SAT_NAME,
                         const QString& QSL_Sent, const QString& QSL_Rcvd);

// What start-up runs on a freshly connected App.db, run again after a
// rebuilt file has been swapped in: the WAL journal (a failure is logged),
// the duplicate rule (a failure is shown), the lookup indexes and the
// contact list's sort and search indexes (what is missing is built with
// progress).
void ApplyLiveConnectionSettings();

// Contact keys as one JSON array, bound as a single parameter and read with
// "PriKey IN (SELECT value FROM json_each(?))": any selection size fits.
QByteArray KeysAsJsonArray(const QList<qint64>& keys);

} // namespace modDBTools
