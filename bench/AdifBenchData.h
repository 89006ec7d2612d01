/*
 * Builds repeatable ADIF records and an empty contacts database for the benchmarks, and prints
 * each measured figure against its target. A record is put together from single tagged fields;
 * callers use the list as it is or have it joined into the text of a whole file. The database is
 * opened through App(), so the application object has to exist by then.
 */
#pragma once
// Generated ADIF data for the benchmarks: 100,000 records of realistic size
// (about 300 characters, fields as real loggers write them), 5% of them
// repeating an earlier contact.
#include "TestMain.h"

#include "database/ContactsSchema.h"
#include "database/modDBTools.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStringList>
#include <SQLiteCpp/Database.h>
#include <cstdio>

namespace adifbench {

inline QString field(const char* name, const QString& value)
{
    // The length counts UTF-16 units, which equals the bytes in the file only for ASCII, as all
    // values generated here are. The value is filled in last, so a percent sign in it is never
    // taken for a placeholder. CALL with K9CTS gives <CALL:5>K9CTS.
    return QStringLiteral("<%1:%2>%3").arg(QLatin1StringView(name)).arg(value.size()).arg(value);
}

inline QStringList generateRecords(int count)
{
    // The fixed seed gives the same records on every run, so figures of different runs can be
    // compared.
    QRandomGenerator rng(8);
    const char* bands[] = {"20m", "40m", "80m", "15m", "10m", "2m"};
    const char* modes[] = {"SSB", "CW", "FT8", "FT4", "RTTY"};
    const char* states[] = {"OH", "WI", "NY", "TX", "CA", "VA"};
    QStringList records;
    records.reserve(count);
    for (int i = 0; i < count; ++i) {
        if (i >= 20 && rng.bounded(100) < 5) { // a repeated contact
            // Each pass appends exactly one record, so the list holds i entries here and the index
            // is in range.
            records << records[rng.bounded(i)];
            continue;
        }
        // The running number keeps each new call distinct: 27 gives KB000027.
        const QString call = QStringLiteral("K%1%2").arg(QChar(u'A' + i % 26)).arg(i, 6, 10, QLatin1Char('0'));
        const QString mode = QLatin1StringView(modes[i % 5]);
        QString r;
        r += field("CALL", call) + u' ';
        // Days stop at 28, so the date exists in every month: 30 gives 20230703.
        r += field("QSO_DATE", QStringLiteral("2023%1%2").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0'))) + u' ';
        r += field("TIME_ON", QStringLiteral("%1%2%3").arg(i % 24, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')).arg(i % 59, 2, 10, QLatin1Char('0'))) + u' ';
        r += field("BAND", QLatin1StringView(bands[i % 6])) + u' ';
        if (mode == u"FT8" || mode == u"FT4")
            r += field("MODE", QStringLiteral("MFSK")) + u' ' + field("SUBMODE", mode) + u' ';
        else
            r += field("MODE", mode) + u' ';
        r += field("FREQ", QStringLiteral("14.%1").arg(rng.bounded(350), 3, 10, QLatin1Char('0'))) + u' ';
        r += field("RST_SENT", QStringLiteral("59")) + u' ' + field("RST_RCVD", QStringLiteral("57")) + u' ';
        r += field("NAME", QStringLiteral("Operator %1").arg(i % 977)) + u' ';
        r += field("QTH", QStringLiteral("Springfield")) + u' ';
        r += field("STATE", QLatin1StringView(states[i % 6])) + u' ';
        r += field("CNTY", QStringLiteral("OH,WAYNE")) + u' ';
        r += field("GRIDSQUARE", QStringLiteral("EN80ws")) + u' ';
        r += field("MY_GRIDSQUARE", QStringLiteral("EN34qu")) + u' ';
        r += field("STATION_CALLSIGN", QStringLiteral("K9CTS")) + u' ';
        r += field("TX_PWR", QStringLiteral("100")) + u' ';
        r += field("DXCC", QStringLiteral("291")) + u' ' + field("CQZ", QStringLiteral("4")) + u' ';
        r += field("COMMENT", QStringLiteral("Nice signal, thanks for the QSO #%1").arg(i));
        records << r;
    }
    return records;
}

inline QByteArray fileText(const QStringList& records)
{
    QByteArray out = "Generated for a benchmark\r\n<ADIF_VER:5>3.1.0\r\n<EOH>\r\n";
    for (const QString& r : records)
        out += r.toUtf8() + "<EOR>\r\n";
    return out;
}

inline void createContactsDb(const QString& path)
{
    App().openDb(path);
    App().db()->exec("PRAGMA journal_mode=WAL");
    App().db()->exec(ContactsSchema::kCreateTable);
    // Every index a live database has, the contact list's included.
    modDBTools::ApplyLiveConnectionSettings();
}

inline void report(const char* what, double value, const char* unit, double target, bool higherIsBetter)
{
    // A value equal to the target passes. The verdict uses the unrounded value, so 249.96 against
    // 250 prints as 250.0 and MISSED.
    const bool ok = higherIsBetter ? value >= target : value <= target;
    std::printf("%-52s %12.1f %-10s target %s %.0f  %s\n", what, value, unit,
                higherIsBetter ? ">=" : "<=", target, ok ? "OK" : "MISSED");
    // Shows each result at once, even when the output goes to a pipe or file.
    std::fflush(stdout);
}

} // namespace adifbench
