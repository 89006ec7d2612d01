/*
 * Turns rows of a query on contacts into ADIF text. ExportRowReader looks up the column positions
 * once and copies the current row into an ExportRow; BuildRecord brings those values into ADIF
 * form and passes each through AppendField, which drops blank ones. WriteRecordsFile drives this
 * row by row behind the header and commits the file at the end. The station call rule is also
 * offered to SQL, so that statements and records agree on it. The operator's call sign is read
 * from modSettings.
 */
#include "adif/AdifWriter.h"

#include "adif/AdifModeRule.h"
#include "adif/AdifText.h"
#include "core/Errors.h"
#include "core/modSettings.h"
#include "database/SqlFunction.h"

#include <QDir>
#include <QSaveFile>
#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

namespace modADIF {

void NormalizeModeForADIF(const QString& storedMode, QString& adifMode, QString& adifSubmode)
{
    // The lookup uses the trimmed, upper-cased mode, so the table's stored names must be upper
    // case to match. A mode without a row passes through in this form, with the submode cleared so
    // that no earlier value of the caller's survives.
    const QString m = storedMode.trimmed().toUpper();
    for (const adifmode::Row& row : adifmode::kRows) {
        if (m == QLatin1StringView(row.stored)) {
            adifMode = QLatin1StringView(row.mode);
            adifSubmode = QLatin1StringView(row.submode);
            return;
        }
    }
    adifMode = m;
    adifSubmode.clear();
}

} // namespace modADIF

namespace adif {

void AppendField(QString& record, QStringView name, QStringView value)
{
    const QStringView v = value.trimmed();
    if (v.isEmpty())
        return;
    record += u'<';
    record += name;
    record += u':';
    // The length is that of the trimmed value in code points, not UTF-16 units or UTF-8 bytes: "
    // 59 " gives length 2, and a character held as a surrogate pair counts as 1.
    record += QString::number(CharCount(v));
    record += u'>';
    record += v;
}

QString StationCall(const QString& storedCall, const QString& userCall)
{
    const QString call = storedCall.trimmed().toUpper();
    if (call.isEmpty() || call == u"UNKNOWN")
        return userCall.trimmed().toUpper();
    return call;
}

QString ContactStationCall(const QString& storedCall)
{
    return StationCall(storedCall, modSettings::UserCallsign);
}

namespace {

void contactStationCallSql(sqlite3_context* context, int, sqlite3_value** values)
{
    // The text is fetched before its byte count, because the fetch may convert the value to UTF-8
    // and the count must describe the converted text.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0])); // NULL reads as empty
    const QByteArray call = ContactStationCall(QString::fromUtf8(text, text ? sqlite3_value_bytes(values[0]) : 0)).toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy; the bytes belong to a local that is gone
    // once this function returns.
    sqlite3_result_text(context, call.constData(), int(call.size()), SQLITE_TRANSIENT);
}

} // namespace

void InstallContactStationCall(SQLite::Database& db)
{
    // Not deterministic: the result follows the setting. Statements only,
    // never a schema's triggers or views.
    sqlfunction::InstallOnce(db, "ContactStationCall", SQLITE_UTF8 | SQLITE_DIRECTONLY, contactStationCallSql);
}

QString BuildRecord(const ExportRow& row, RecordForm form, const QString& userCall)
{
    QString r;
    r.reserve(320);
    AppendField(r, u"CALL", row.callsign);

    AppendField(r, u"STATION_CALLSIGN", StationCall(row.hasMyCall ? row.myCall : QString(), userCall));

    // ADIF dates carry no hyphens: "2024-01-31" becomes "20240131".
    QString date = row.contactDate.trimmed();
    date.remove(u'-');
    AppendField(r, u"QSO_DATE", date);
    QString time = row.contactTime.trimmed();
    time.remove(u':');
    // Hours and minutes alone get zero seconds: "12:34" becomes "1234", then "123400". A time of
    // another length is written as it stands, without its colons.
    if (CharCount(time) == 4)
        time += QStringLiteral("00");
    AppendField(r, u"TIME_ON", time);
    AppendField(r, u"BAND", row.band);

    QString mode, submode;
    const QString stored = row.mode.trimmed().toUpper();
    // An upload names FT8 or FT4 as the mode itself and leaves submode empty, so AppendField
    // writes no SUBMODE. The file form goes through the mode table instead.
    if (form == RecordForm::Upload && (stored == u"FT8" || stored == u"FT4"))
        mode = stored;
    else
        modADIF::NormalizeModeForADIF(row.mode, mode, submode);
    AppendField(r, u"MODE", mode);
    AppendField(r, u"SUBMODE", submode);

    AppendField(r, u"RST_SENT", row.rstSent);
    AppendField(r, u"RST_RCVD", row.rstRcvd);
    AppendField(r, u"FREQ", row.frequency);
    AppendField(r, u"TX_PWR", row.power);
    AppendField(r, u"COMMENT", row.comment);
    AppendField(r, u"MY_SIG_INFO", row.myPark);
    AppendField(r, u"SIG_INFO", row.park);
    AppendField(r, u"MY_GRIDSQUARE", row.myGrid);
    AppendField(r, u"GRIDSQUARE", row.grid);
    if (row.hasSatName)
        AppendField(r, u"SAT_NAME", row.satName);

    // The second trim is needed because removing the quotes can expose blanks that stood inside
    // them.
    QString flags = row.qsoFlags.trimmed();
    flags.remove(u'"');
    flags = flags.trimmed().toUpper();
    if (!flags.isEmpty()) {
        AppendField(r, u"APP_ORVANDEL_QSOFLAGS", flags);
        if (form == RecordForm::File) {
            // R is split off into a field of its own: "MR" gives "M" here and "L" in N3FJP_QSLRCB.
            // For "R" alone the rest is empty and this field is not written. The removal works on
            // a copy, since flags is tested for R afterwards.
            AppendField(r, u"N3FJP_QSLSCB", QString(flags).remove(u'R'));
            if (flags.contains(u'R'))
                AppendField(r, u"N3FJP_QSLRCB", u"L");
        }
    }
    AppendField(r, u"APP_ORVANDEL_LASTCARDSENTFILE", row.lastCardSentFile);
    AppendField(r, u"APP_ORVANDEL_LASTCARDSENTTIMESTAMP", row.lastCardSentTimestamp);
    AppendField(r, u"APP_ORVANDEL_POTA_LOGGED", row.potaLogged);
    r += QStringLiteral("<EOR>");
    return r;
}

namespace {

int findColumn(const SQLite::Statement& query, const QString& name)
{
    const QString wanted = name.trimmed().toUpper();
    for (int i = 0; i < query.getColumnCount(); ++i)
        if (QString::fromUtf8(query.getColumnName(i)).trimmed().toUpper() == wanted)
            return i;
    return -1;
}

// The order is a contract with the targets array in ExportRowReader::read: entry i here fills
// target i there. Change both together, along with the size 18, or values land in the wrong
// fields.
constexpr const char* kRowColumns[18] = {
    "Callsign",   "ContactDate",  "ContactTime",      "Band",
    "Mode",       "RST_Sent",     "RST_Rcvd",         "fldFrequency",
    "fldPower",   "Comment",      "My_Sig_Info",      "Sig_Info",
    "YOUR_GRID",  "THEIR_GRID",   "QSOFlags",         "LastCardSentFile",
    "LastCardSentTimestamp",      "POTA_Logged"};

QString textAt(const SQLite::Statement& query, int index)
{
    const SQLite::Column column = query.getColumn(index);
    return QString::fromUtf8(column.getText(), column.getBytes());
}

} // namespace

bool HasColumn(const SQLite::Statement* query, const QString& name)
{
    return query && findColumn(*query, name) >= 0;
}

ExportRowReader::ExportRowReader(const SQLite::Statement& query)
{
    for (int i = 0; i < 18; ++i) {
        mIndex[i] = findColumn(query, QString::fromLatin1(kRowColumns[i]));
        // Failing here, before a row is read, keeps a query that lacks a column from yielding
        // records that silently miss a field.
        if (mIndex[i] < 0)
            throw MissingObjectError(QStringLiteral("The export query has no column ")
                                     + QString::fromLatin1(kRowColumns[i]) + u'.');
    }
    // These two may be absent; the index then stays -1, and read turns that into the has flags.
    mMyCall = findColumn(query, QStringLiteral("My_Call"));
    mSatName = findColumn(query, QStringLiteral("SAT_NAME"));
}

ExportRow ExportRowReader::read(const SQLite::Statement& query) const
{
    ExportRow row;
    QString* targets[18] = {&row.callsign,  &row.contactDate, &row.contactTime,
                            &row.band,      &row.mode,        &row.rstSent,
                            &row.rstRcvd,   &row.frequency,   &row.power,
                            &row.comment,   &row.myPark,      &row.park,
                            &row.myGrid,    &row.grid,        &row.qsoFlags,
                            &row.lastCardSentFile, &row.lastCardSentTimestamp, &row.potaLogged};
    for (int i = 0; i < 18; ++i)
        *targets[i] = textAt(query, mIndex[i]);
    row.hasMyCall = mMyCall >= 0;
    if (row.hasMyCall)
        row.myCall = textAt(query, mMyCall);
    row.hasSatName = mSatName >= 0;
    if (row.hasSatName)
        row.satName = textAt(query, mSatName);
    return row;
}

QByteArray FileHeader()
{
    QString programId;
    AppendField(programId, u"PROGRAMID", u"Orvandel");
    return QStringLiteral("Generated by Orvandel\r\n<ADIF_VER:5>3.1.0\r\n%1\r\n<EOH>\r\n")
        .arg(programId)
        .toUtf8();
}

namespace {
[[noreturn]] void throwFileError(const QFileDevice& file)
{
    throw FileError(int(file.error()), file.errorString());
}
} // namespace

qint64 WriteRecordsFile(SQLite::Statement& query, const QString& path,
                        const std::function<void(qint64)>& onRecord)
{
    // Any exception before commit, from the query, the reader or onRecord, destroys the save file
    // uncommitted and leaves an existing target untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throwFileError(file);
    const ExportRowReader reader(query);
    // Taken once, so that all records of the file fall back to the same call sign.
    const QString userCall = modSettings::UserCallsign;
    QByteArray chunk = FileHeader();
    qint64 count = 0;
    while (query.hasRow()) {
        chunk += BuildRecord(reader.read(query), RecordForm::File, userCall).toUtf8();
        chunk += "\r\n";
        ++count;
        // Output is gathered and written in pieces of at least 1 MiB (1 << 20 = 1,048,576 bytes),
        // which saves a write call per record; the remainder follows after the loop.
        if (chunk.size() >= (1 << 20)) {
            if (file.write(chunk) != chunk.size())
                throwFileError(file);
            chunk.clear();
        }
        if (onRecord)
            onRecord(count);
        // Stepping comes last because the caller has already stepped to the first row; stepping at
        // the top would skip it.
        query.executeStep();
    }
    if (file.write(chunk) != chunk.size() || !file.commit())
        throwFileError(file);
    return count;
}

} // namespace adif
