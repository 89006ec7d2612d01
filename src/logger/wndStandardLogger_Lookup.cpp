// The call-sign lookup of the standard logger: name and state for the
// label, the grid for the save when no park is given.
#include "logger/wndStandardLogger.h"

#include "logger/RigAndLookup.h"
#include "lookup/QRZClient.h"

#include <QLabel>
#include <QLineEdit>

void wndStandardLogger::txtCallsign_FocusLost()
{
    txtCallsign->setText(UppercaseAndTrim(txtCallsign->text()));
    if (!txtCallsign->text().isEmpty())
        StartQRZLookup();
}

void wndStandardLogger::StartQRZLookup()
{
    if (logger::StartLookup(mQRZ, txtCallsign->text(), mLastLookupCall))
        mLookupGrid.clear();
}

void wndStandardLogger::QRZLookupFinished(QRZClient* sender, bool ok, const modQRZ::QRZRecord& record,
                                          const QString&)
{
    // An answer counts only while the field still holds the call it was
    // asked for: after a save or a new call it would describe another
    // station, and its grid would go into the next contact.
    if (sender != mQRZ || sender->RequestedCallsign() != UppercaseAndTrim(txtCallsign->text()))
        return;
    if (!ok) {
        mLookupGrid.clear();
        lblContactNameState->setText(QStringLiteral("QRZ lookup failed."));
        return;
    }
    mLookupGrid = UppercaseAndTrim(record.Usergrid);
    lblContactNameState->setText(logger::NameAndState(record));
}
