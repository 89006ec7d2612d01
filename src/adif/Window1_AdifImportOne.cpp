// The main window's ADIF reading: the tag reader and parser under their
// window names, the one-record import, the change counter and the import log.
#include "mainwindow/Window1.h"

#include "adif/AdifImport.h"
#include "adif/AdifText.h"
#include "adif/CsvText.h"
#include "adif/ValueCleaning.h"
#include "core/App.h"
#include "core/Errors.h"
#include "core/modLog.h"
#include "database/WriteScope.h"
#include "database/modDBTools.h"
#include "pota/modPOTA.h"
#include "pota/modPOTASpots.h"
#include "pota/wndPOTALogger.h"

#include <QSaveFile>
#include <SQLiteCpp/Database.h>
#include <optional>
#include <sqlite3.h>

QString Window1::ADIF_GetTagValue(const QString& recordText, const QString& fieldName)
{
    return adif::TagValue(recordText, fieldName);
}

// Parses the text once with adif::ParseRecord and moves each field into its out-parameter. All ten
// are overwritten, whatever the caller had in them, so a value that must survive has to be copied
// first.
void Window1::ParseAdifRecord(const QString& recordText, QString& callsign, QString& date,
                              QString& time, QString& band, QString& mode, QString& myPark,
                              QString& park, QString& myGrid, QString& grid, QString& comment)
{
    adif::ParsedRecord r = adif::ParseRecord(recordText);
    callsign = std::move(r.callsign);
    date = std::move(r.date);
    time = std::move(r.time);
    band = std::move(r.band);
    mode = std::move(r.mode);
    myPark = std::move(r.myPark);
    park = std::move(r.park);
    myGrid = std::move(r.myGrid);
    grid = std::move(r.grid);
    comment = std::move(r.comment);
}

QString Window1::NormalizeAdifDate(const QString& text) { return adif::NormalizeDate(text); }
QString Window1::NormalizeAdifTime(const QString& text) { return adif::NormalizeTime(text); }

// Gives SQLite's running count of rows changed on this connection since it was opened. One reading
// says little; ImportOneADIFRecord compares two, taken before and after an insert. Without a
// connection it throws instead of returning 0, which would look like a real count.
qint64 Window1::SQLiteTotalChanges()
{
    SQLite::Database* db = App().db();
    if (!db)
        throw MissingObjectError(QStringLiteral("Database is not connected."));
    // The same value "SELECT total_changes()" gives, without a statement.
    return sqlite3_total_changes64(db->getHandle());
}

// Adds one CSV row to the import log, with the seven columns in the order of the parameters.
// Nothing is reported to the caller, so a record's outcome never depends on its log line.
void Window1::WriteImportLog(const QString& reason, const QString& callsign, const QString& date,
                             const QString& time, const QString& band, const QString& mode,
                             const QString& details)
{
    if (!mImportLog || mImpLogCommit.valid()) // none, or being saved
        return;
    const QByteArray line =
        (adif::CsvLine({reason, callsign, date, time, band, mode, details}) + QStringLiteral("\r\n"))
            .toUtf8();
    // A short write counts as a failure too. The error text must be read before reset() destroys
    // the file object; cancelWriting() keeps a half-written log from replacing the target. With
    // mImportLog empty, later calls return at the top.
    if (mImportLog->write(line) != line.size()) {
        // A log that can't be written is given up; the import goes on.
        modLog::Write(QStringLiteral("Import log disabled: ") + mImportLog->errorString(), true);
        mImportLog->cancelWriting();
        mImportLog.reset();
    }
}

// Takes one record from text to table: map, clean, check the required fields, fill in from a spot,
// insert, then tell an added row from a duplicate. fillParkFromSpots also marks the contact as
// live, which decides the settings profile and who commits. refreshOnAdd only chooses how an added
// contact is shown.
Window1::ImportOutcome Window1::ImportOneADIFRecord(const QString& recordText, bool refreshOnAdd,
                                                    bool fillParkFromSpots,
                                                    const QString& stationCallOverride)
{
    const QStringView text = QStringView(recordText).trimmed();
    if (text.isEmpty())
        return ImportOutcome::Blank;
    // Taken from the whole text, before AfterHeader cuts the header off for the mapping.
    const QString label = adif::SourceName(text);
    const bool live = fillParkFromSpots;
    adif::ContactValues c =
        adif::MapRecord(adif::AfterHeader(text), stationCallOverride,
                        adif::ImportProfile::FromSettings(live && modPOTA::POTAActive));
    // Done before the required-field check, so that the check, the log, the spot lookup and the
    // insert all see the same cleaned values.
    adif::DropControlCharacters(c);

    if (!c.hasRequired()) {
        modLog::Write(QStringLiteral("WSJT-X ADIF skipped: missing required fields"));
        WriteImportLog(QStringLiteral("Missing required fields"), c.callsign, c.date, c.time,
                       c.band, c.mode, QStringLiteral("Required field missing"));
        return ImportOutcome::Skipped;
    }

    // A park given in the record itself wins; the spot is looked up only when there is none. A
    // contact without a frequency is looked up with 0 MHz.
    if (fillParkFromSpots && c.park.isEmpty()) {
        const double mhz = c.frequency.isEmpty() ? 0 : adif::LeadingNumber(c.frequency);
        if (const clsPOTASpot* spot = modPOTASpots::LookupSpot(c.callsign, c.mode, mhz))
            adif::ApplySpot(c, spot->Reference, spot->Grid6);
    }

    // Must be read before the insert, because the comparison further down is what tells Inserted
    // from Duplicate.
    const qint64 before = SQLiteTotalChanges();
    // A live contact is a write of its own (committed before it is
    // reported); the file import's records go into its batch.
    std::optional<dbwrite::Scope> scope;
    // For a file import the optional stays empty and the commit is left to the batch that the
    // caller runs.
    if (live)
        scope.emplace(*App().db());
    // True means that the insert did not fail, not that a row was added: a duplicate gets past
    // this test as well. On failure the function returns without commit(), so a live scope ends
    // uncommitted.
    if (!modDBTools::InsertContact(c.callsign, c.date, c.time, c.band, c.mode, c.myCall,
                                   c.qsoFlags, c.qslSent, c.qslRcvd, c.rstSent, c.rstRcvd,
                                   c.frequency, c.power, c.myPark, c.park, c.myGrid, c.grid,
                                   c.comment, c.lastCardSentFile, c.lastCardSentTimestamp,
                                   c.potaLogged, c.satName)) {
        modLog::Write(label + QStringLiteral(" insert failed"), true);
        WriteImportLog(QStringLiteral("Insert failed"), c.callsign, c.date, c.time, c.band,
                       c.mode, label);
        return ImportOutcome::Failed;
    }
    // Commit and release come before the list reload, the status message and the logger's count,
    // so nothing is announced while the write is still open.
    if (scope) {
        scope->commit();
        scope.reset();
    }

    // If the count was 40 before, 41 or more means that the contact went in; still 40 means that
    // the insert changed nothing and the record is a duplicate.
    if (SQLiteTotalChanges() > before) {
        if (refreshOnAdd) {
            // A burst of contacts reloads the list once.
            QueueReloadContacts();
            ShowFlashStatus(label + QStringLiteral(" record added: ") + c.callsign);
        } else {
            UpdateProcessStatus();
        }
        // There may be no logger at the moment, hence the test.
        if (modPOTA::CurrentLogger)
            modPOTA::CurrentLogger->UpdatePOTACount();
        return ImportOutcome::Inserted;
    }

    modLog::Write(label + QStringLiteral(" ADIF duplicate ignored: ") + c.callsign + u' ' + c.date
                  + u' ' + c.time);
    WriteImportLog(QStringLiteral("Duplicate ignored"), c.callsign, c.date, c.time, c.band,
                   c.mode, label);
    UpdateProcessStatus();
    return ImportOutcome::Duplicate;
}

// Handles a record over the size limit, of which the caller passes just the start. Nothing is
// inserted; the start is mapped with a default profile and no station call, only so that the log
// row can name the contact as far as its fields were found. The result is Skipped, the same as for
// missing required fields.
Window1::ImportOutcome Window1::SkipOversizedADIFRecord(const QString& head)
{
    // A field that runs past the kept start is cut or missing there.
    adif::ContactValues c = adif::MapRecord(head, QString(), adif::ImportProfile{});
    adif::DropControlCharacters(c);
    WriteImportLog(QStringLiteral("Record too large"), c.callsign, c.date, c.time, c.band, c.mode,
                   QStringLiteral("More than %1 characters").arg(adif::RecordStream::kMaxRecordChars));
    return ImportOutcome::Skipped;
}
