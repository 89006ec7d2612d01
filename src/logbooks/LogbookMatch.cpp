#include "logbooks/LogbookMatch.h"

#include "adif/AdifWriter.h"
#include "core/App.h"
#include "core/Errors.h"
#include "core/modLog.h"
#include "core/modSettings.h"
#include "database/ContactsSchema.h"
#include "database/KeyFold.h"
#include "logbooks/ContactMarks.h"
#include "logbooks/LogbookText.h"
#include "mainwindow/Window1.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <optional>
#include <string>
#include <utility>

namespace logbooks {

namespace {

struct MatchKey {
    QString call, date, time, band, mode, own;
};

// The record's key under the book call; none when it can't take part.
std::optional<MatchKey> keyOf(const QString& record, const QString& bookCallsign, bool needMode)
{
    MatchKey k;
    k.own = bookCallsign.trimmed().toUpper();
    if (k.own.isEmpty() || !App().db())
        return std::nullopt;
    QString myPark, park, myGrid, grid, comment;
    Window1::ParseAdifRecord(record, k.call, k.date, k.time, k.band, k.mode, myPark, park, myGrid,
                             grid, comment);
    for (QString* part : {&k.call, &k.date, &k.time, &k.band, &k.mode})
        *part = keyfold::Fold(*part);
    if (k.call.isEmpty() || k.date.isEmpty() || k.time.isEmpty() || k.band.isEmpty())
        return std::nullopt;
    if (needMode && k.mode.isEmpty())
        return std::nullopt;
    return k;
}

void logComparisonError(const QString& prefix, const std::exception& e)
{
    if (modSettings::TestMode)
        modLog::TryWrite(prefix + errorText(e), true);
}

// A record is a stored contact's when their keys are the same folded, as
// the duplicate rule has it: both sides folded by the rule's own SQL (the
// stored side sought through the rule's index of the folded call and
// date), so that a record's FUSION is a stored C4FM, its 20240506 a stored
// 2024-05-06. The values are bound as parameters ?1 to ?4 (call, date, time,
// band), the book's call as ?5 and the mode as ?6.
std::string sameAs(const char* column, int parameter)
{
    return ContactsSchema::FoldedKey(column, column) + " = "
           + ContactsSchema::FoldedKey(column, "?" + std::to_string(parameter));
}
const std::string kSameCallDateTimeBand = sameAs("Callsign", 1) + " AND " + sameAs("ContactDate", 2) + " AND "
                                          + sameAs("ContactTime", 3) + " AND " + sameAs("Band", 4) + " AND ";
// A record names the call its contact was uploaded with: a contact stored
// without its own call is the operator's, as its record said.
const std::string kOwnCallIs = std::string(adif::kContactStationCallSql) + " = ?5";
const std::string kExact = "SELECT PriKey FROM Contacts WHERE " + kSameCallDateTimeBand + sameAs("Mode", 6) + " AND "
                           + kOwnCallIs + " ORDER BY CAST(PriKey AS INTEGER)";
const std::string kIgnoringMode =
    "SELECT PriKey FROM Contacts WHERE " + kSameCallDateTimeBand + kOwnCallIs + " LIMIT 1";
// With whether each is in the record's mode.
const std::string kLoTW = "SELECT PriKey, " + sameAs("Mode", 6) + " FROM Contacts WHERE " + kSameCallDateTimeBand
                          + kOwnCallIs + " ORDER BY CAST(PriKey AS INTEGER)";

// One lookup statement, prepared at its first use and reused for every
// record of a run (preparing costs more than the indexed search itself).
class Lookup {
public:
    explicit Lookup(std::string sql) : mSql(std::move(sql)) {}

    // The statement, reset and bound to the values; throws DbError.
    SQLite::Statement& bound(const QStringList& values)
    {
        if (!mStatement) {
            adif::InstallContactStationCall(*App().db());
            mStatement.emplace(*App().db(), mSql);
        } else {
            mStatement->tryReset(); // an earlier run may have stopped on an error
        }
        int i = 0;
        for (const QString& v : values)
            mStatement->bind(++i, v.toStdString());
        return *mStatement;
    }

private:
    std::string mSql;
    std::optional<SQLite::Statement> mStatement;
};

// The page comparison's lookups, for one run.
struct QRZLookups {
    Lookup exact{kExact};
    Lookup ignoringMode{kIgnoringMode};

    QList<qint64> matchingKeys(const QString& record, const QString& bookCallsign)
    {
        QList<qint64> keys;
        const auto k = keyOf(record, bookCallsign, true);
        if (!k)
            return keys;
        try {
            SQLite::Statement& query = exact.bound({k->call, k->date, k->time, k->band, k->own, k->mode});
            while (query.executeStep())
                keys << query.getColumn(0).getInt64();
        } catch (const DbError& e) {
            logComparisonError(QStringLiteral("QRZ match lookup error: "), e);
            keys.clear();
        }
        return keys;
    }

    bool existsIgnoringMode(const QString& record, const QString& bookCallsign)
    {
        const auto k = keyOf(record, bookCallsign, false);
        if (!k)
            return false;
        try {
            SQLite::Statement& query = ignoringMode.bound({k->call, k->date, k->time, k->band, k->own});
            const bool found = query.executeStep();
            query.tryReset();
            return found;
        } catch (const DbError& e) {
            logComparisonError(QStringLiteral("QRZ relaxed comparison error: "), e);
            return false;
        }
    }
};

// A report record's contacts: those it names, and those of them in its mode.
qint64 markLoTWRecord(Lookup& lookup, MarkBatch& marks, const QString& record, const QString& letter)
{
    if (!App().db())
        return 0;
    QString call, date, time, band, mode, myPark, park, myGrid, grid, comment;
    Window1::ParseAdifRecord(record, call, date, time, band, mode, myPark, park, myGrid, grid, comment);
    for (QString* part : {&call, &date, &time, &band, &mode})
        *part = keyfold::Fold(*part);
    const QString own = LoTWTagValue(record, QStringLiteral("STATION_CALLSIGN")).trimmed().toUpper();
    if (modSettings::TestMode)
        modLog::TryWrite(QStringLiteral("LoTW record: CALL=") + call + QStringLiteral(" STATION_CALLSIGN=") + own);
    if (call.isEmpty() || date.isEmpty() || time.isEmpty() || band.isEmpty())
        return 0;
    QList<qint64> all, sameMode;
    try {
        SQLite::Statement& query = lookup.bound({call, date, time, band, own, mode});
        while (query.executeStep()) {
            const qint64 key = query.getColumn(0).getInt64();
            all << key;
            if (!mode.isEmpty() && query.getColumn(1).getInt() != 0)
                sameMode << key;
        }
    } catch (const DbError& e) {
        if (modSettings::TestMode)
            modLog::TryWrite(QStringLiteral("LoTW match error: ") + errorText(e), true);
        return 0;
    }
    const QList<qint64> toMark = all.size() == 1 ? all : sameMode;
    for (qint64 key : toMark) {
        marks.addUploadFlag(key, letter);
        if (letter == QLatin1String("L"))
            marks.markQSL(key, true, false);
        else if (letter == QLatin1String("R"))
            marks.markQSL(key, true, true);
    }
    return toMark.size();
}

} // namespace

QStringList SplitAdifRecords(const QString& text)
{
    static const QString marker = QStringLiteral("<EOR>");
    QStringList records;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(marker, from, Qt::CaseInsensitive);
        const QStringView piece = QStringView(text).sliced(from, (at < 0 ? text.size() : at) - from);
        // Blanks before the marker stay: they may belong to the last value.
        qsizetype start = 0;
        while (start < piece.size() && piece[start].isSpace())
            ++start;
        if (start < piece.size())
            records << piece.sliced(start).toString() + marker;
        if (at < 0)
            return records;
        from = at + marker.size();
    }
}

bool QRZRecordExists(const QString& record, const QString& bookCallsign)
{
    return !QRZLookups().matchingKeys(record, bookCallsign).isEmpty();
}

bool QRZRecordExistsIgnoringMode(const QString& record, const QString& bookCallsign)
{
    return QRZLookups().existsIgnoringMode(record, bookCallsign);
}

QList<qint64> QRZMatchingPriKeys(const QString& record, const QString& bookCallsign)
{
    return QRZLookups().matchingKeys(record, bookCallsign);
}

void CompareQRZFetchPage(const QString& page, const QString& bookCallsign, bool markQSL,
                         QRZScanCounts& counts)
{
    QRZPageComparer(page, bookCallsign, markQSL).step(QDeadlineTimer(QDeadlineTimer::Forever), counts);
}

QRZPageComparer::QRZPageComparer(const QString& page, const QString& bookCallsign, bool markQSL)
    : mRecords(SplitAdifRecords(page)), mBookCallsign(bookCallsign), mMarkQSL(markQSL)
{
}

bool QRZPageComparer::step(const QDeadlineTimer& deadline, QRZScanCounts& counts)
{
    MarkBatch batch;
    QRZLookups lookups;
    try {
        while (mNext < mRecords.size()) {
            const QString record = std::exchange(mRecords[mNext++], QString());
            ++counts.checked;
            const QList<qint64> keys = lookups.matchingKeys(record, mBookCallsign);
            if (!keys.isEmpty()) {
                const QString status =
                    Window1::ADIF_GetTagValue(record, QStringLiteral("APP_QRZLOG_STATUS")).trimmed().toUpper();
                for (qint64 key : keys) {
                    batch.addUploadFlag(key, QStringLiteral("Q"));
                    if (mMarkQSL)
                        batch.markQSL(key, true, status == QLatin1String("C"));
                }
            } else if (lookups.existsIgnoringMode(record, mBookCallsign)) {
                ++counts.modeMismatch;
            } else {
                ++counts.missing;
                counts.missingADIF << record;
            }
            if (deadline.hasExpired())
                break;
        }
    } catch (...) {
        batch.commit(); // the marks made so far stay, as they would one by one
        throw;
    }
    batch.commit();
    return mNext >= mRecords.size();
}

qint64 MarkLoTWMatchingRecords(const QString& record, const QString& letter)
{
    Lookup lookup(kLoTW);
    MarkBatch marks;
    const qint64 marked = markLoTWRecord(lookup, marks, record, letter);
    marks.commit();
    return marked;
}

namespace {

// The records of a report that name a call, each ending in its "<EOR>".
QStringList callRecords(const QString& content)
{
    QStringList records = SplitAdifRecords(content);
    records.removeIf([](const QString& piece) { return !piece.contains(QLatin1String("<CALL:"), Qt::CaseInsensitive); });
    return records;
}

} // namespace

void ProcessLoTWAcceptedQSOs(const QString& content, qint64& matched, qint64& notFound,
                             const QString& letter)
{
    LoTWReportMatcher matcher(callRecords(content), letter);
    matcher.step(QDeadlineTimer(QDeadlineTimer::Forever));
    matched = matcher.matched();
    notFound = matcher.notFound();
}

LoTWReport ReadLoTWReport(const QString& content, const QString& headerField)
{
    LoTWReport report;
    report.length = content.size();
    report.hasHeaderEnd = content.contains(QLatin1String("<EOH>"), Qt::CaseInsensitive);
    if (!report.hasHeaderEnd)
        return report;
    report.point = LoTWTagValue(content, headerField);
    report.records = callRecords(content);
    return report;
}

LoTWReportMatcher::LoTWReportMatcher(QStringList records, const QString& letter)
    : mRecords(std::move(records)), mLetter(letter)
{
}

bool LoTWReportMatcher::step(const QDeadlineTimer& deadline)
{
    MarkBatch batch;
    Lookup lookup(kLoTW);
    do {
        if (mNext >= mRecords.size())
            break;
        const QString record = std::exchange(mRecords[mNext++], QString()); // matched once
        if (markLoTWRecord(lookup, batch, record, mLetter) > 0) {
            ++mMatched;
        } else {
            ++mNotFound;
            if (modSettings::TestMode)
                modLog::TryWrite(QStringLiteral("LoTW NOT MATCHED: ") + LoTWTagValue(record, QStringLiteral("CALL"))
                                 + QLatin1Char(' ') + LoTWTagValue(record, QStringLiteral("QSO_DATE"))
                                 + QLatin1Char(' ') + LoTWTagValue(record, QStringLiteral("TIME_ON")));
        }
    } while (!deadline.hasExpired());
    batch.commit();
    return mNext >= mRecords.size();
}

} // namespace logbooks
