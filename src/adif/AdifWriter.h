#pragma once
// Writing ADIF text: the field rule, the mode rule, one record per contact
// (the file form and the upload form) and whole files. Value lengths are
// counted in Unicode characters, as the reader (AdifText.h) counts them.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

namespace SQLite {
class Database;
class Statement;
}

namespace modADIF {
// The stored mode as ADIF's MODE and SUBMODE ("FT8" -> "MFSK" + "FT8");
// both out values are always assigned.
void NormalizeModeForADIF(const QString& storedMode, QString& adifMode, QString& adifSubmode);
} // namespace modADIF

namespace adif {

// Appends "<NAME:n>value" for the trimmed value; a blank value writes nothing.
void AppendField(QString& record, QStringView name, QStringView value);

// One contact as the record builder reads it. `myCall` and `satName` count
// only when the query selected those columns.
struct ExportRow {
    QString callsign, contactDate, contactTime, band, mode, rstSent, rstRcvd, frequency, power,
        comment, myPark, park, myGrid, grid, qsoFlags, lastCardSentFile, lastCardSentTimestamp,
        potaLogged, myCall, satName;
    bool hasMyCall = false;
    bool hasSatName = false;
};

// The station call a record carries: the stored one, trimmed and upper-cased,
// or the operator's call sign where it is empty or "UNKNOWN" (what a contact
// gets that was logged or imported while no call sign was set: exported as
// it stands, it would name a station that does not exist). Empty when both
// are empty.
QString StationCall(const QString& storedCall, const QString& userCall);

// The station call of a stored contact as exports and uploads write it:
// `StationCall` of its My_Call and the operator's call sign setting.
QString ContactStationCall(const QString& storedCall);

// The same in SQL, for the statements that select or match contacts by
// their station call, so that they take the contacts whose records carry
// that call. The function is known to a connection once
// `InstallContactStationCall` ran on it (again: nothing happens).
inline constexpr const char* kContactStationCallSql = "ContactStationCall(My_Call)";
void InstallContactStationCall(SQLite::Database& db);

// The file form (with the other logger's QSL fields) or the upload form
// (FT8/FT4 as modes of their own, no other-logger fields).
enum class RecordForm { File, Upload };

// The record text of one contact, ending in "<EOR>", without a line end.
// The station call is `StationCall` of the row's My_Call (when selected) and `userCall`.
QString BuildRecord(const ExportRow& row, RecordForm form, const QString& userCall);

// True when the statement has a column of that name (trimmed, case ignored).
bool HasColumn(const SQLite::Statement* query, const QString& name);

// Reads the current row of a query on Contacts. The columns are looked up
// once per query; a column the builder needs but the query lacks throws.
class ExportRowReader {
public:
    explicit ExportRowReader(const SQLite::Statement& query);
    ExportRow read(const SQLite::Statement& query) const;

private:
    int mIndex[18];
    int mMyCall = -1;
    int mSatName = -1;
};

// The four header lines every ADIF file of the program begins with.
QByteArray FileHeader();

// Writes the header and one line per row, from the query's current row to
// its end (step the query once before: an exhausted query writes the header
// alone), into `path` through a save file: the target is replaced only
// when everything was written. Returns the number of records written;
// failures throw (FileError for the file, DbError for the query).
// `onRecord` runs after each record with the count so far.
qint64 WriteRecordsFile(SQLite::Statement& query, const QString& path,
                        const std::function<void(qint64)>& onRecord = {});

} // namespace adif
