// The POTA logger while an activation runs: the UTC clock, the rig read-out
// through FLRig, call sign and park upper-cased as typed, and the callsign
// lookup's name and state.
#include "pota/wndPOTALogger.h"

#include "logger/LoggerEntry.h"
#include "logger/RigAndLookup.h"
#include "lookup/QRZClient.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

void wndPOTALogger::tmrUTC_Action()
{
    txtUTCTime->setText(QDateTime::currentDateTimeUtc().toString(QStringLiteral("HH:mm")));
}

void wndPOTALogger::ChkUseFLRig_ValueChanged()
{
    if (mOpening)
        return;
    if (!ChkUseFLRig->isChecked()) {
        tmrFLRig->stop();
        return;
    }
    mFLRigAutoSavePending = true;
    TryReadFLRigProfile(true);
    if (mFLRigReadOK) {
        mFLRigAutoSavePending = false;
        tmrFLRig->start();
    } else {
        tmrFLRig->stop();
    }
}

// Choosing a mode reads the rig (and saves the profile with the new mode)
// exactly as ticking the box does; the reports stay as they are.
void wndPOTALogger::cbMode_SelectionChanged() { ChkUseFLRig_ValueChanged(); }

void wndPOTALogger::cbBand_SelectionChanged() {}

void wndPOTALogger::tmrFLRig_Action()
{
    if (!ChkUseFLRig->isChecked())
        return;
    TryReadFLRigProfile(mFLRigAutoSavePending);
    // A rig that stopped answering ends the polling until the operator ticks
    // the box again or chooses a mode.
    if (mFLRigReadOK)
        mFLRigAutoSavePending = false;
    else
        tmrFLRig->stop();
}

void wndPOTALogger::TryReadFLRigProfile(bool autoSave)
{
    mFLRigReadOK = logger::ReadRigInto(*txtFrequency, *cbBand, *txtPower);
    if (mFLRigReadOK && autoSave)
        SaveActivationProfile();
}

void wndPOTALogger::txtCallsign_TextChanged()
{
    if (!mLoadingProfile)
        UppercaseInPlace(txtCallsign);
}

void wndPOTALogger::txtTheirPark_TextChanged()
{
    if (!mLoadingProfile)
        UppercaseInPlace(txtTheirPark);
}

void wndPOTALogger::txtCallsign_FocusLost()
{
    txtCallsign->setText(logger::UppercaseAndTrim(txtCallsign->text()));
    if (!txtCallsign->text().isEmpty())
        StartQRZLookup();
}

void wndPOTALogger::StartQRZLookup() { logger::StartLookup(mQRZ, txtCallsign->text(), mLastLookupCall); }

void wndPOTALogger::QRZLookupFinished(QRZClient* sender, bool ok, const modQRZ::QRZRecord& record, const QString&)
{
    // A result describes the station it was asked for: once the field holds
    // another call (or was emptied by a save) it is not shown.
    if (sender != mQRZ || sender->RequestedCallsign() != logger::UppercaseAndTrim(txtCallsign->text()))
        return;
    lblContactNameState->setText(ok ? logger::NameAndState(record) : QStringLiteral("QRZ lookup failed."));
}
