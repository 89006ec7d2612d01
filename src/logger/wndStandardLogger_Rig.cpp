// Rig polling in the standard logger: frequency, band and power from FLRig
// every two seconds while "Use FLRig" is ticked.
#include "logger/wndStandardLogger.h"

#include "logger/RigAndLookup.h"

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
    mFLRigReadOK = logger::ReadRigInto(*txtFrequency, *cbBand, *txtPower);
}
