// The POTA logger's activation profile (settings <-> fields), the own
// park's read-out and the activation count.
#include "pota/wndPOTALogger.h"

#include "core/App.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "core/modSettings.h"
#include "database/KeyFold.h"
#include "logger/DroppedEntry.h"
#include "logger/LoggerEntry.h"
#include "pota/POTALoggerRules.h"
#include "pota/modPOTA.h"
#include "stationlinks/modFLRig.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <optional>

void wndPOTALogger::LoadActivationProfile()
{
    // While the flag is set, the text handlers of park, grid, call and frequency return early.
    // Without it, setting the frequency after the band would replace the saved band with the one
    // worked out from the frequency, and the park would start its grid lookup.
    mLoadingProfile = true;
    txtMyPark->setText(modSettings::POTAMyPark);
    txtMyGrid->setText(modSettings::POTAMyGrid);
    txtMyCall->setText(modSettings::POTAMyCall);
    cbBand->setEditText(modSettings::POTABand);
    cbMode->setEditText(modSettings::POTAMode);
    txtFrequency->setText(modSettings::POTAFrequency);
    txtPower->setText(modSettings::POTAPower);
    mLoadingProfile = false;
}

QList<wndPOTALogger::ProfileValue> wndPOTALogger::ProfileValues() const
{
    // Each row carries a pointer to the setting itself, so SaveActivationProfile writes through it
    // and UnsavedProfileFields compares with it. Both use the same prepared text in stored, so
    // what counts as changed is what a save would write. A new profile value needs a row here to
    // take part in either.
    return {
        {QStringLiteral("My Park"), txtMyPark, logger::UppercaseAndTrim(txtMyPark->text()), &modSettings::POTAMyPark},
        {QStringLiteral("My Grid"), txtMyGrid, logger::UppercaseAndTrim(txtMyGrid->text()), &modSettings::POTAMyGrid},
        {QStringLiteral("Freq"), txtFrequency, potalogger::ProfileFrequency(txtFrequency->text()),
         &modSettings::POTAFrequency},
        {QStringLiteral("Pwr"), txtPower, txtPower->text().trimmed(), &modSettings::POTAPower},
        {QStringLiteral("Band"), cbBand->lineEdit(), cbBand->currentText().trimmed(), &modSettings::POTABand},
        {QStringLiteral("Mode"), cbMode->lineEdit(), cbMode->currentText().trimmed(), &modSettings::POTAMode},
        {QStringLiteral("My Call"), txtMyCall, logger::UppercaseAndTrim(txtMyCall->text()), &modSettings::POTAMyCall},
    };
}

bool wndPOTALogger::SaveActivationProfile()
{
    // The settings in memory take the new values before the file is written and keep them when
    // SaveSettings returns false.
    for (const ProfileValue& value : ProfileValues())
        *value.setting = value.stored;
    return modSettings::SaveSettings();
}

// A value counts when the operator edited its field (typed, or chose a row of
// the box: what the program writes itself clears the mark) and it differs
// from what the settings hold; a save of the profile (also each contact's)
// makes them equal.
QList<logger::TypedField> wndPOTALogger::UnsavedProfileFields() const
{
    QList<logger::TypedField> unsaved;
    for (const ProfileValue& value : ProfileValues()) {
        // lineEdit() is null for a box that is not editable, hence the first test. A field retyped
        // to a text whose stored form equals the setting is modified but not reported. The list
        // shows the text as typed, not its stored form.
        if (value.field && value.field->isModified() && value.stored != *value.setting)
            unsaved.append({value.label, value.field->text()});
    }
    return unsaved;
}

// The check takes the text as typed (after the same join of a second point
// as the save): "14.25" is refused, not silently made "14.250".
void wndPOTALogger::btnSaveProfile_Pressed()
{
    if (!ValidMHzFormat(potalogger::ProfileFrequency(txtFrequency->text()))) {
        ui::Message(QStringLiteral("Frequency must be entered in MHz with three digits after the decimal, such as "
                                   "14.250."),
                    this);
        txtFrequency->setFocus();
        return;
    }
    // The saves that go with a contact or a rig read-out call SaveActivationProfile directly, so
    // they pass neither the format check nor this message.
    if (SaveActivationProfile())
        ui::Message(QStringLiteral("Activation profile saved."), this);
}

bool wndPOTALogger::ValidMHzFormat(const QString& text) { return potalogger::ValidMHzFormat(text); }

QString wndPOTALogger::BandFromMHz(const QString& mhzText) { return modFLRig::BandFromMHz(mhzText); }

void wndPOTALogger::ApplyDefaultRSTForMode()
{
    // A mode without a default report yields no value, and both reports then stay as they are.
    if (const auto report = logger::DefaultReportForMode(cbMode->currentText())) {
        txtRSTS->setText(*report);
        txtRSTR->setText(*report);
    }
}

void wndPOTALogger::UppercaseInPlace(QLineEdit* field)
{
    const QString upper = keyfold::UpperAscii(field->text()); // as the save stores it
    // Text already in upper case is left alone, because setText would also clear the field's undo
    // history.
    if (upper == field->text())
        return;
    const int caret = field->cursorPosition();
    const bool edited = field->isModified(); // still the operator's text
    // setText emits textChanged, which would call the handler that is running now. It also clears
    // the modified mark and moves the caret to the end, so both are read before it and put back
    // after it. Without the mark, UnsavedProfileFields would overlook what the operator typed.
    const QSignalBlocker quiet(field);
    field->setText(upper);
    field->setModified(edited);
    field->setCursorPosition(caret);
}

void wndPOTALogger::ShowGridReminder(const QString& grid)
{
    lblWSJTWarning->setText(potalogger::GridReminder(grid));
    lblWSJTWarning->show();
}

void wndPOTALogger::txtMyPark_TextChanged()
{
    if (mLoadingProfile)
        return;
    UppercaseInPlace(txtMyPark);
    const QString park = txtMyPark->text().trimmed();
    if (park.isEmpty()) {
        txtMyGrid->clear();
        return;
    }
    const QString grid = modPOTA::LookupParkGrid(park);
    // A park without a known grid leaves the grid field as it is, so a grid typed by hand stays;
    // only the reminder goes.
    if (!grid.isEmpty()) {
        txtMyGrid->setText(grid);
        ShowGridReminder(grid);
    } else {
        lblWSJTWarning->hide();
    }
    ShowMyParkInfo();
}

void wndPOTALogger::txtFrequency_TextChanged()
{
    if (mLoadingProfile)
        return;
    // A text outside the band table gives an empty band, and the box then keeps its last value.
    const QString band = BandFromMHz(txtFrequency->text().trimmed());
    if (!band.isEmpty())
        cbBand->setEditText(band);
}

void wndPOTALogger::txtMyCall_TextChanged()
{
    if (!mLoadingProfile)
        UppercaseInPlace(txtMyCall);
}

void wndPOTALogger::txtMyGrid_TextChanged()
{
    if (!mLoadingProfile)
        UppercaseInPlace(txtMyGrid);
}

void wndPOTALogger::ShowMyParkInfo()
{
    const QString park = logger::UppercaseAndTrim(txtMyPark->text());
    if (park.isEmpty()) {
        txtRef->clear();
        txtParkName->clear();
        txtLoc->clear();
        return;
    }
    const std::optional<modPOTA::ParkInfo> info = modPOTA::LookupParkInfo(park);
    // No result is shown as such, with the park as typed in the reference field, so the operator
    // can see what was looked up.
    if (!info) {
        txtRef->setText(park);
        txtParkName->setText(QStringLiteral("Park not found"));
        txtLoc->clear();
        return;
    }
    txtRef->setText(info->ref);
    txtParkName->setText(info->name);
    txtLoc->setText(info->loc);
    // A tooltip treats text that looks like markup as rich text. Escaping keeps angle brackets in
    // a park's name from being taken as tags.
    txtParkName->setToolTip(txtParkName->text().toHtmlEscaped());
    txtLoc->setToolTip(txtLoc->text().toHtmlEscaped());
}

void wndPOTALogger::UpdatePOTACount()
{
    SQLite::Database* db = App().db();
    const QString park = logger::UppercaseAndTrim(txtMyPark->text());
    if (!db || park.isEmpty()) {
        lblPOTACount->setText(QStringLiteral("POTA QSOs: 0"));
        return;
    }
    try {
        // The day is the UTC day, not the local one: 20:30 at five hours behind UTC is 01:30 of
        // the next day here. toUTC also covers a replaced clock that returns local time.
        const QString today = mUtcNow().toUTC().toString(QStringLiteral("yyyy-MM-dd"));
        const qint64 count = potalogger::CountActivation(*db, today, park);
        lblPOTACount->setText(QStringLiteral("Current Activation: ") + QString::number(count));
    } catch (const DbError& e) {
        // The error ends here, in the label and the log. SaveCurrentPOTAEntry calls this after the
        // contact is stored, so a count that fails does not look like a failed save.
        lblPOTACount->setText(QStringLiteral("POTA QSOs Today: ?"));
        modLog::TryWrite(QStringLiteral("UpdatePOTACount failed: ") + errorText(e));
    }
}
