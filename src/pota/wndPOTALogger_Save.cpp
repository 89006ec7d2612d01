// Saving a POTA contact: the Save button and the Return key, the checks, the
// rows stored, and the entry made ready for the next contact.
#include "pota/wndPOTALogger.h"

#include "core/App.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "logger/LoggerEntry.h"
#include "mainwindow/Window1.h"
#include "pota/POTALoggerRules.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

void wndPOTALogger::btnSave_Pressed()
{
    // Name, state and remembered call are reset before the checks run, so they are gone even when
    // the contact is then refused.
    lblContactNameState->clear();
    mLastLookupCall.clear();
    SaveCurrentPOTAEntry();
}

void wndPOTALogger::SaveCurrentPOTAEntry()
{
    // The profile is written on every attempt, a refused contact included.
    SaveActivationProfile();
    // A refused contact leaves the entry fields as typed, so the operator can correct them and
    // save again.
    if (!SavePOTAQSO())
        return;
    txtCallsign->clear();
    txtRSTS->setText(QStringLiteral("59"));
    txtRSTR->setText(QStringLiteral("59"));
    txtTheirPark->clear();
    txtComment->clear();
    if (Window1* main = Window1::existing())
        main->ReloadContacts();
    // The count is read from the database, so it has to follow the insert to include the new rows.
    UpdatePOTACount();
    txtCallsign->setFocus();
}

bool wndPOTALogger::SavePOTAQSO()
{
    SQLite::Database* db = App().db();
    if (!db)
        return false;
    // The checks look at a prepared copy, so blanks alone count as empty; the contact below takes
    // the texts as they stand in the fields.
    if (logger::UppercaseAndTrim(txtCallsign->text()).isEmpty()) {
        ui::Message(QStringLiteral("Enter callsign."), this);
        txtCallsign->setFocus();
        return false;
    }
    if (logger::UppercaseAndTrim(txtMyPark->text()).isEmpty()) {
        ui::Message(QStringLiteral("Enter My Park."), this);
        txtMyPark->setFocus();
        return false;
    }
    const potalogger::Contact contact{txtCallsign->text(), cbBand->currentText(), cbMode->currentText(),
                                      txtRSTS->text(),     txtRSTR->text(),     txtMyPark->text(),
                                      txtTheirPark->text(), txtMyGrid->text(),  txtMyCall->text(),
                                      txtFrequency->text(), txtPower->text(),   txtComment->text()};
    // The clock is read once, so the insert and the note about a repeat work with the same time.
    const QDateTime now = mUtcNow();
    try {
        potalogger::InsertContact(*db, contact, now);
    } catch (const DbError& e) {
        ui::Message(QStringLiteral("Could not save POTA QSO:\n") + errorText(e)
                        + potalogger::RepeatNote(*db, e, contact, now),
                    this);
        return false;
    }
    return true;
}
