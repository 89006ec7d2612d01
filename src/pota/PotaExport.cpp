// The POTA upload file of one activation (or of every pending contact) and
// the clearing of the pending marks of the contacts written.
#include "pota/PotaExport.h"

#include "adif/AdifWriter.h"
#include "core/App.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "core/modSettings.h"
#include "database/WriteScope.h"
#include "mainwindow/Window1.h"
#include "pota/modPOTA.h"
#include "pota/wndPOTALogger.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace {

// The text ends inside the WHERE clause with a space, so a caller adds "AND ..." or "ORDER BY ..."
// straight after it. BuildPOTAADIFRecord and WritePOTAADIFRowSetToFile read the columns by name,
// so a renamed or dropped one breaks them, not just this query.
constexpr const char* kExportColumns =
    "SELECT PriKey, Callsign, ContactDate, ContactTime, Band, Mode, QSOFlags, RST_Sent, RST_Rcvd, "
    "fldFrequency, fldPower, Comment, My_Sig_Info, Sig_Info, YOUR_GRID, THEIR_GRID, My_Call, "
    "LastCardSentFile, LastCardSentTimestamp, POTA_Logged FROM Contacts WHERE POTA_Logged='Y' ";

[[noreturn]] void throwFileError(const QFileDevice& file) { throw FileError(int(file.error()), file.errorString()); }

// Clears the marks of exactly the contacts written, all or none: a contact
// that became pending after the file was read stays pending.
void clearMarksOrThrow(const QList<qint64>& keys)
{
    // The null test is left to openDb(), which both exports call before they get here.
    SQLite::Database& db = *App().db();
    // The mark is tested again, so a contact whose mark has gone since the read matches no row and
    // is passed over without an error.
    SQLite::Statement clear(db, "UPDATE Contacts SET POTA_Logged='' WHERE PriKey=? AND POTA_Logged='Y'");
    dbwrite::Scope scope(db);
    for (qint64 key : keys) {
        clear.bind(1, static_cast<int64_t>(key));
        clear.exec();
        // SQLite refuses new values on a statement that has been stepped and not reset, so the
        // reset has to come before the next key is bound.
        clear.reset();
    }
    scope.commit();
}

// The same, returning the database's error text when the marks could not be
// cleared, else nothing.
QString clearMarks(const QList<qint64>& keys)
{
    // Only a DbError becomes text; any other exception passes through to the caller.
    try {
        clearMarksOrThrow(keys);
    } catch (const DbError& e) {
        return errorText(e);
    }
    return {};
}

SQLite::Database& openDb()
{
    SQLite::Database* db = App().db();
    if (!db)
        throw MissingObjectError(QStringLiteral("The database is not open."));
    return *db;
}

} // namespace

namespace pota {

// The replacement runs over the finished name, so a portable call is covered as well: call
// "n0call/p" and park "us-0001" give a name starting "N0CALL_P@US-0001.".
QString SuggestedExportName(const QString& userCall, const QString& park, const QString& date)
{
    QString name = userCall.trimmed().toUpper() + QLatin1Char('@') + park.trimmed().toUpper() + QLatin1Char('.')
                   + date.trimmed() + QStringLiteral(".adi");
    for (QChar& c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    return name;
}

} // namespace pota

bool Window1::ExportPOTAActivation(const QString& activationDate, const QString& ownPark)
{
    const QString date = activationDate.trimmed();
    const QString park = ownPark.trimmed().toUpper();
    if (date.isEmpty() || park.isEmpty()) {
        ui::Message(QStringLiteral("No activation was selected."), this);
        return false;
    }
    const QString file =
        ui::ChooseFileToSave(this, {}, pota::SuggestedExportName(modSettings::UserCallsign, park, date), {});
    // A cancelled dialog gives an empty name and ends here without a message.
    if (file.isEmpty())
        return false;
    return ExportSelectedPOTAActivationToADIF(file, date, park);
}

// Returns true only when the file is written and the marks are cleared. A false return can
// therefore still leave a complete file behind, when only the clearing failed.
bool Window1::ExportSelectedPOTAActivationToADIF(const QString& file, const QString& activationDate,
                                                 const QString& ownPark)
{
    const QString date = activationDate.trimmed();
    const QString park = ownPark.trimmed().toUpper();
    QList<qint64> written;
    try {
        // The park is trimmed and upper-cased on both sides, and a NULL park reads as empty text;
        // the date has to match the stored text exactly. PriKey settles the order of contacts with
        // the same time.
        SQLite::Statement rows(openDb(), std::string(kExportColumns)
                                             + "AND ContactDate=? AND UPPER(TRIM(COALESCE(My_Sig_Info,'')))=? "
                                               "ORDER BY ContactTime ASC, PriKey ASC");
        rows.bind(1, date.toStdString());
        rows.bind(2, park.toStdString());
        // This step puts the statement on its first row, where the writer expects it, and finds an
        // empty result before any file is opened.
        if (!rows.executeStep()) {
            ui::Message(QStringLiteral("No POTA QSOs were found for the selected activation."), this);
            return false;
        }
        // The inner try gives everything thrown while the file is made the "could not be written"
        // text; the outer one is left with the query itself.
        try {
            written = WritePOTAADIFRowSetToFile(rows, file);
        } catch (const std::exception& e) {
            ui::Message(QStringLiteral("The POTA ADIF file could not be written:\n") + errorText(e), this);
            return false;
        }
    } catch (const std::exception& e) { // a database error, or no database open
        ui::Message(QStringLiteral("Could not read the selected POTA activation:\n") + errorText(e), this);
        return false;
    }

    // Marks go only after the file is committed, so a failed write leaves the contacts pending for
    // another try. The select statement has already ended with the block above.
    const QString clearError = clearMarks(written);
    ShowPOTAExportComplete(written.size(), file);
    if (!clearError.isEmpty()) {
        ui::Message(QStringLiteral("POTA export succeeded, but the export flags could not be cleared:\n") + clearError,
                    this);
        return false;
    }
    ReloadContacts();
    if (modPOTA::CurrentLogger)
        modPOTA::CurrentLogger->UpdatePOTACount();
    return true;
}

// Expects rows to stand on its first row already, and leaves it past the last one. The keys are
// returned only once the file is committed, so the caller can clear exactly those marks.
QList<qint64> Window1::WritePOTAADIFRowSetToFile(SQLite::Statement& rows, const QString& file)
{
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        throwFileError(out);
    QByteArray bytes = adif::FileHeader();
    QList<qint64> keys;
    while (rows.hasRow()) {
        bytes += BuildPOTAADIFRecord(rows).toUtf8();
        bytes += "\r\n";
        // The key belongs to the current row, so it is taken before the step to the next one.
        keys << rows.getColumn("PriKey").getInt64();
        rows.executeStep();
    }
    // QSaveFile replaces the target only at commit: a short write or failed commit throws and
    // leaves an earlier file of that name as it was.
    if (out.write(bytes) != bytes.size() || !out.commit())
        throwFileError(out);
    return keys;
}

void Window1::ShowPOTAExportComplete(qint64 count, const QString& file)
{
    ui::Message(QStringLiteral("POTA ADIF export complete.\n\nRecords exported: ") + QString::number(count)
                    + QLatin1Char('\n') + QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()),
                this);
}

// Exports every pending contact, whatever its activation. Errors from the query or the file pass
// to the caller here, and the contacts are reloaded even if the marks could not be cleared.
void Window1::ExportCurrentPOTAActivationToADIF(const QString& file)
{
    QList<qint64> written;
    {
        SQLite::Statement rows(openDb(), std::string(kExportColumns) + "ORDER BY ContactDate ASC, ContactTime ASC, PriKey ASC");
        if (!rows.executeStep()) {
            ui::Message(QStringLiteral("No POTA QSOs found to export."), this);
            return;
        }
        written = WritePOTAADIFRowSetToFile(rows, file);
    }
    const QString clearError = clearMarks(written);
    ShowPOTAExportComplete(written.size(), file);
    if (!clearError.isEmpty())
        ui::Message(QStringLiteral("POTA export succeeded, but could not clear export flags:\n") + clearError, this);
    ReloadContacts();
    if (modPOTA::CurrentLogger)
        modPOTA::CurrentLogger->UpdatePOTACount();
}
