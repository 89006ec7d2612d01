#pragma once
// The report of pending POTA contacts that look like one contact logged more
// than once (same date, call, band, mode, own park and other park).
#include "pota/PendingRows.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace pota {

// Which lines of a report list a contact, and its record number.
class DetailLines {
public:
    void reserve(size_t lines) { mLines.reserve(lines); }
    void add(int line, qint64 record) { mLines.emplace_back(line, record); } // in line order
    // The record number listed on `line` (from 0), if it is a detail line.
    std::optional<qint64> record(int line) const;

private:
    std::vector<std::pair<int, qint64>> mLines;
};

struct DuplicateReport {
    QString text; // every line ends with "\n"
    DetailLines details;
};

// Reads the pending contacts; database errors pass to the caller.
DuplicateReport BuildDuplicateReport(PendingRows::Fetch fetch = PendingRows::Fetch::Cheapest);

} // namespace pota
