#pragma once
// The report of pending POTA contacts that look like one contact logged more
// than once (same date, call, band, mode, own park and other park).
#include <QHash>
#include <QString>

namespace pota {

struct DuplicateReport {
    QString text;                 // every line ends with "\n"
    QHash<int, qint64> detailKeys; // line number (from 0) of each detail line -> its record number
};

// Reads the pending contacts; database errors pass to the caller.
DuplicateReport BuildDuplicateReport();

} // namespace pota
