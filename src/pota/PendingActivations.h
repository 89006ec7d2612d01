#pragma once
// Contacts that wait for the POTA upload (POTA_Logged exactly 'Y'), grouped
// into activations: one per UTC date and own park.
#include <QList>
#include <QString>

struct PendingPOTAActivation {
    QString ContactDate;          // as stored, trimmed
    QString MyPark;               // trimmed, upper case; empty without an own park
    qint64 QSOCount = 0;
    qint64 UniqueQSOCount = 0;    // distinct call, band, mode and other park
    qint64 PossibleDuplicateCount = 0;
};

namespace pota {

// "SUCCESS" from 10 unique contacts on, else "ATTEMPT"; never stored.
QString ActivationStatus(const PendingPOTAActivation& activation);

} // namespace pota
