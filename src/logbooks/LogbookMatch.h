#pragma once
// Downloaded logbook records against the Contacts table: the callsign
// service's page comparison (matched, mode difference, missing) and the LoTW
// report's matching and marking. Each runs on App().db() and marks through
// the contact-status operations, one transaction per page or report.
#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QStringList>

namespace logbooks {

// The records of an ADIF text, each ending in "<EOR>": the text cut at every
// "<EOR>" (any case), a last piece without one included, white space before
// a record dropped; pieces of white space only are no records. White space
// before the marker is kept: a value may end in it within its declared
// length.
QStringList SplitAdifRecords(const QString& text);

// The three lookups of one logbook record under the book's call sign.
bool QRZRecordExists(const QString& record, const QString& bookCallsign);
bool QRZRecordExistsIgnoringMode(const QString& record, const QString& bookCallsign);
QList<qint64> QRZMatchingPriKeys(const QString& record, const QString& bookCallsign);

// The totals of one scan, page after page.
struct QRZScanCounts {
    qint64 checked = 0;
    qint64 modeMismatch = 0;
    qint64 missing = 0;
    QStringList missingADIF;
};

// Compares every record of one page: a match gets "Q" (and, when markQSL,
// QSL sent, and received for a confirmed record); the counts grow.
void CompareQRZFetchPage(const QString& page, const QString& bookCallsign, bool markQSL,
                         QRZScanCounts& counts);

// The same a slice at a time: each step() compares records (at least one)
// until the deadline passes and commits its marks; true once all are done.
// A database failure escapes after the marks made so far are committed.
class QRZPageComparer {
public:
    QRZPageComparer(const QString& page, const QString& bookCallsign, bool markQSL);
    bool step(const QDeadlineTimer& deadline, QRZScanCounts& counts);

private:
    QStringList mRecords;
    QString mBookCallsign;
    bool mMarkQSL;
    qsizetype mNext = 0;
};

// One report record: the contacts it names get `letter` ("L" or "R") and the
// QSL marks; returns how many were marked.
qint64 MarkLoTWMatchingRecords(const QString& record, const QString& letter);
// Every record of a report; counts report records, not contacts.
void ProcessLoTWAcceptedQSOs(const QString& content, qint64& matched, qint64& notFound,
                             const QString& letter);

// A LoTW report as read before its records are matched: what the window
// checks, the header field's value, and the records that name a call
// (each ending in its "<EOR>"), in order. Touches nothing else: read on any thread.
struct LoTWReport {
    qsizetype length = 0;      // characters of the content
    bool hasHeaderEnd = false; // "<EOH>" in any case
    QString point;             // the value of the header field asked for
    QStringList records;       // empty without "<EOH>"
};
LoTWReport ReadLoTWReport(const QString& content, const QString& headerField);

// Matches a report's records a slice at a time, so that a long report does
// not hold the event loop: each step() matches records (at least one) until
// the deadline passes and commits its marks; true once all are done.
class LoTWReportMatcher {
public:
    LoTWReportMatcher(QStringList records, const QString& letter);
    bool step(const QDeadlineTimer& deadline);
    qint64 matched() const { return mMatched; }
    qint64 notFound() const { return mNotFound; }

private:
    QStringList mRecords;
    QString mLetter;
    qsizetype mNext = 0;
    qint64 mMatched = 0;
    qint64 mNotFound = 0;
};

} // namespace logbooks
