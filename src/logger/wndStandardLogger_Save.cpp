// Saving the logged contact: the checks, one insert, and the fields made
// ready for the next contact.
#include "logger/wndStandardLogger.h"

#include "core/App.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "core/modSettings.h"
#include "database/RepeatedContact.h"
#include "database/WriteScope.h"
#include "logger/LoggerEntry.h"
#include "mainwindow/Window1.h"
#include "pota/modPOTA.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace {

// My_Sig_Info is written as "", as the other writers store a park not given.
constexpr const char* kInsert =
    "INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, RST_Sent, RST_Rcvd, Sig_Info, "
    "YOUR_GRID, THEIR_GRID, My_Call, fldFrequency, fldPower, Comment, POTA_Logged, My_Sig_Info) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '')";

} // namespace

// Checks the entry, normalises it and writes it as one row. The fields are only read, so after a
// failure the operator can correct the entry and save again. Clearing them is left to
// btnSave_Pressed.
bool wndStandardLogger::SaveCurrent()
{
    SQLite::Database* db = App().db();
    if (!db)
        return false;

    const logger::Entry entry{txtCallsign->text(),  txtRSTSent->text(), txtRSTRcvd->text(),
                              txtFrequency->text(), txtPower->text(),   cbBand->currentText(),
                              cbMode->currentText(), txtTheirPark->text()};
    if (const auto refusal = logger::CheckEntry(entry)) {
        ui::Message(refusal->message, this);
        // Indexed by the value of Field, so the order must match that enum: Frequency is 3 and
        // finds txtFrequency. A new Field value needs a widget at the same place.
        QWidget* focus[] = {txtCallsign, txtRSTSent, txtRSTRcvd, txtFrequency, txtPower, cbBand, cbMode};
        focus[int(refusal->focus)]->setFocus();
        return false;
    }

    const QString park = UppercaseAndTrim(entry.park);
    // A park given wins over the lookup's grid, even when the park list lacks it.
    const QString theirGrid = UppercaseAndTrim(park.isEmpty() ? mLookupGrid : modPOTA::LookupParkGrid(park));
    // The clock is read once, so date and time belong to the same moment even at midnight UTC.
    const QDateTime now = mUtcNow().toUTC();
    // Bound by position: the 15 values must keep the order of the first 15 columns in kInsert. The
    // last one, for POTA_Logged, is stored as empty text, not NULL.
    const QString values[] = {
        UppercaseAndTrim(entry.callsign),
        now.toString(QStringLiteral("yyyy-MM-dd")),
        now.toString(QStringLiteral("HH:mm")),
        UppercaseAndTrim(entry.band),
        UppercaseAndTrim(entry.mode),
        entry.rstSent.trimmed(),
        entry.rstRcvd.trimmed(),
        park,
        UppercaseAndTrim(modSettings::UserGrid),
        theirGrid,
        UppercaseAndTrim(modSettings::UserCallsign),
        entry.frequency.trimmed(),
        entry.power.trimmed(),
        txtComments->toPlainText().trimmed(),
        QString(),
    };
    try {
        // Preparing the statement can throw as well, so it stands inside the try.
        SQLite::Statement insert(*db, kInsert);
        dbwrite::Scope scope(*db);
        // SQLite numbers its parameters from 1.
        int index = 1;
        for (const QString& value : values)
            insert.bind(index++, value.toStdString());
        insert.exec();
        scope.commit();
    } catch (const DbError& e) {
        // Built from the normalised values that were bound, not from the typed text. The scope and
        // the statement are already destroyed when this handler runs, so RepeatNote uses the
        // connection after both have ended.
        const duplicaterule::Key key{values[0], values[1], values[2], values[3], values[4], QString(), park};
        ui::Message(QStringLiteral("Save failed: ") + errorText(e) + duplicaterule::RepeatNote(*db, e, key), this);
        return false;
    }
    return true;
}

void wndStandardLogger::btnSave_Pressed()
{
    // A refused or failed save keeps the whole entry on screen.
    if (!SaveCurrent())
        return;
    for (QLineEdit* field : {txtCallsign, txtRSTSent, txtRSTRcvd, txtTheirPark})
        field->clear();
    txtComments->clear();
    // Must follow the clearing. In SSB both reports return to 59; in FT8 they stay empty and
    // CheckEntry asks for them next time.
    ApplyDefaultRSTForMode();
    if (Window1* main = Window1::existing())
        main->ReloadContacts();
    lblContactNameState->clear();
    // Otherwise this station's grid would be stored with the next contact when no park is given.
    mLookupGrid.clear();
    // Lets the same call be looked up again for the next contact.
    mLastLookupCall.clear();
    txtCallsign->setFocus();
}
