// Rig polling in the standard logger: frequency, band and power from FLRig
// every two seconds while "Use FLRig" is ticked.
#include "logger/wndStandardLogger.h"

#include "adif/AdifText.h"
#include "stationlinks/modFLRig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

void wndStandardLogger::ChkUseFLRig_ValueChanged()
{
    if (mOpening)
        return;
    if (ChkUseFLRig->isChecked()) {
        TryReadFLRigProfile();
        tmrFLRig->start();
    } else {
        tmrFLRig->stop();
    }
}

void wndStandardLogger::tmrFLRig_Action()
{
    if (!ChkUseFLRig->isChecked())
        return;
    TryReadFLRigProfile();
    // A rig that stopped answering ends the polling; the box stays ticked
    // until the operator unticks and ticks it again.
    if (!mFLRigReadOK)
        tmrFLRig->stop();
}

void wndStandardLogger::TryReadFLRigProfile()
{
    mFLRigReadOK = false;
    QString frequency, band, mode, power;
    if (!modFLRig::ReadRigProfile(frequency, band, mode, power))
        return;
    mFLRigReadOK = true;
    if (!frequency.isEmpty())
        txtFrequency->setText(QString::number(adif::LeadingNumber(frequency), 'f', 3));
    if (!band.isEmpty()) {
        const QString wanted = UppercaseAndTrim(band);
        for (int row = 0; row < cbBand->count(); ++row) {
            if (UppercaseAndTrim(cbBand->itemText(row)) == wanted) {
                cbBand->setCurrentIndex(row);
                cbBand->setEditText(cbBand->itemText(row));
                break;
            }
        }
    }
    if (!power.isEmpty())
        txtPower->setText(power);
    // The rig's mode is not applied: mode and reports stay the operator's.
}
