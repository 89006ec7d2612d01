#include "logbooks/LogbookMatch.h"

#include "core/App.h"
#include "core/Errors.h"
#include "core/modLog.h"
#include "core/modSettings.h"
#include "logbooks/ContactMarks.h"
#include "logbooks/LogbookText.h"
#include "mainwindow/Window1.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <optional>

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
    k.call = k.call.trimmed().toUpper();
    k.date = k.date.trimmed();
    k.time = k.time.trimmed();
    k.band = k.band.trimmed().toUpper();
    k.mode = k.mode.trimmed().toUpper();
    if (k.call.isEmpty() || k.date.isEmpty() || k.time.isEmpty() || k.band.isEmpty())
        return std::nullopt;
    if (needMode && k.mode.isEmpty())
        return std::nullopt;
    return k;
}

void bindAll(SQLite::Statement& query, const QStringList& values)
{
    int i = 0;
    for (const QString& v : values)
        query.bind(++i, v.toStdString());
}

void logComparisonError(const QString& prefix, const std::exception& e)
{
    if (modSettings::TestMode)
        modLog::TryWrite(prefix + errorText(e), true);
}

constexpr const char* kExact =
    "SELECT PriKey FROM Contacts WHERE UPPER(TRIM(Callsign)) = ? AND ContactDate = ? AND "
    "ContactTime = ? AND UPPER(TRIM(Band)) = ? AND UPPER(TRIM(Mode)) = ? AND UPPER(TRIM(My_Call)) = ? ";

} // namespace

QStringList SplitAdifRecords(const QString& text)
{
    static const QString marker = QStringLiteral("<EOR>");
    QStringList records;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(marker, from, Qt::CaseInsensitive);
        const QString piece = text.mid(from, at < 0 ? -1 : at - from).trimmed();
        if (!piece.isEmpty())
            records << piece;
        if (at < 0)
            return records;
        from = at + marker.size();
    }
}

bool QRZRecordExists(const QString& record, const QString& bookCallsign)
{
    const auto k = keyOf(record, bookCallsign, true);
    if (!k)
        return false;
    try {
        SQLite::Statement query(*App().db(), std::string(kExact) + "LIMIT 1");
        bindAll(query, {k->call, k->date, k->time, k->band, k->mode, k->own});
        return query.executeStep();
    } catch (const DbError& e) {
        logComparisonError(QStringLiteral("QRZ comparison error: "), e);
        return false;
    }
}

bool QRZRecordExistsIgnoringMode(const QString& record, const QString& bookCallsign)
{
    const auto k = keyOf(record, bookCallsign, false);
    if (!k)
        return false;
    try {
        SQLite::Statement query(*App().db(),
                                "SELECT PriKey FROM Contacts WHERE UPPER(TRIM(Callsign)) = ? AND "
                                "ContactDate = ? AND ContactTime = ? AND UPPER(TRIM(Band)) = ? AND "
                                "UPPER(TRIM(My_Call)) = ? LIMIT 1");
        bindAll(query, {k->call, k->date, k->time, k->band, k->own});
        return query.executeStep();
    } catch (const DbError& e) {
        logComparisonError(QStringLiteral("QRZ relaxed comparison error: "), e);
        return false;
    }
}

QList<qint64> QRZMatchingPriKeys(const QString& record, const QString& bookCallsign)
{
    QList<qint64> keys;
    const auto k = keyOf(record, bookCallsign, true);
    if (!k)
        return keys;
    try {
        SQLite::Statement query(*App().db(), std::string(kExact) + "ORDER BY CAST(PriKey AS INTEGER)");
        bindAll(query, {k->call, k->date, k->time, k->band, k->mode, k->own});
        while (query.executeStep())
            keys << query.getColumn(0).getInt64();
    } catch (const DbError& e) {
        logComparisonError(QStringLiteral("QRZ match lookup error: "), e);
    }
    return keys;
}

void CompareQRZFetchPage(const QString& page, const QString& bookCallsign, bool markQSL,
                         QRZScanCounts& counts)
{
    MarkBatch batch;
    try {
        for (const QString& piece : SplitAdifRecords(page)) {
            const QString record = piece + QStringLiteral("<EOR>");
            ++counts.checked;
            if (QRZRecordExists(record, bookCallsign)) {
                const QString status =
                    Window1::ADIF_GetTagValue(record, QStringLiteral("APP_QRZLOG_STATUS")).trimmed().toUpper();
                for (qint64 key : QRZMatchingPriKeys(record, bookCallsign)) {
                    AddUploadFlag(key, QStringLiteral("Q"));
                    if (markQSL)
                        MarkQSL(key, true, status == QLatin1String("C"));
                }
            } else if (QRZRecordExistsIgnoringMode(record, bookCallsign)) {
                ++counts.modeMismatch;
            } else {
                ++counts.missing;
                counts.missingADIF << record;
            }
        }
    } catch (...) {
        batch.commit(); // the marks made so far stay, as they would one by one
        throw;
    }
    batch.commit();
}

qint64 MarkLoTWMatchingRecords(const QString& record, const QString& letter)
{
    if (!App().db())
        return 0;
    QString call, date, time, band, mode, myPark, park, myGrid, grid, comment;
    Window1::ParseAdifRecord(record, call, date, time, band, mode, myPark, park, myGrid, grid, comment);
    call = call.trimmed().toUpper();
    date = date.trimmed();
    time = time.trimmed();
    band = band.trimmed().toUpper();
    mode = mode.trimmed().toUpper();
    const QString own = LoTWTagValue(record, QStringLiteral("STATION_CALLSIGN")).trimmed().toUpper();
    if (modSettings::TestMode)
        modLog::TryWrite(QStringLiteral("LoTW record: CALL=") + call + QStringLiteral(" STATION_CALLSIGN=") + own);
    if (call.isEmpty() || date.isEmpty() || time.isEmpty() || band.isEmpty())
        return 0;
    QList<qint64> all, sameMode;
    try {
        SQLite::Statement query(*App().db(),
                                "SELECT PriKey, Mode FROM Contacts WHERE UPPER(TRIM(Callsign)) = ? AND "
                                "ContactDate = ? AND ContactTime = ? AND UPPER(TRIM(Band)) = ? AND "
                                "UPPER(TRIM(My_Call)) = ? ORDER BY CAST(PriKey AS INTEGER)");
        bindAll(query, {call, date, time, band, own});
        while (query.executeStep()) {
            const qint64 key = query.getColumn(0).getInt64();
            all << key;
            if (!mode.isEmpty()
                && QString::fromStdString(query.getColumn(1).getString()).trimmed().toUpper() == mode)
                sameMode << key;
        }
    } catch (const DbError& e) {
        if (modSettings::TestMode)
            modLog::TryWrite(QStringLiteral("LoTW match error: ") + errorText(e), true);
        return 0;
    }
    const QList<qint64> toMark = all.size() == 1 ? all : sameMode;
    for (qint64 key : toMark) {
        AddUploadFlag(key, letter);
        if (letter == QLatin1String("L"))
            MarkQSL(key, true, false);
        else if (letter == QLatin1String("R"))
            MarkQSL(key, true, true);
    }
    return toMark.size();
}

void ProcessLoTWAcceptedQSOs(const QString& content, qint64& matched, qint64& notFound,
                             const QString& letter)
{
    matched = 0;
    notFound = 0;
    MarkBatch batch;
    for (const QString& piece : SplitAdifRecords(content)) {
        if (!piece.contains(QLatin1String("<CALL:"), Qt::CaseInsensitive))
            continue;
        const QString record = piece + QStringLiteral("<EOR>");
        if (MarkLoTWMatchingRecords(record, letter) > 0) {
            ++matched;
        } else {
            ++notFound;
            if (modSettings::TestMode)
                modLog::TryWrite(QStringLiteral("LoTW NOT MATCHED: ") + LoTWTagValue(record, QStringLiteral("CALL"))
                                 + QLatin1Char(' ') + LoTWTagValue(record, QStringLiteral("QSO_DATE"))
                                 + QLatin1Char(' ') + LoTWTagValue(record, QStringLiteral("TIME_ON")));
        }
    }
    batch.commit();
}

} // namespace logbooks
