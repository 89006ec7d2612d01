// The online logbooks' matching at 100,000 contacts: 400 logbook pages of
// 250 records (80% matching, 10% differing in mode only, 10% missing), each
// page compared in at most 50 ms (and a few pages without the index of the
// folded call and date it seeks through, for comparison), and a LoTW report of 50,000 records (70% matching)
// matched and marked in at most 10 s.
#include "BenchSupport.h"

#include "../tests/logbooks/LogbookTestSupport.h"
#include "database/ContactsSchema.h"
#include "logbooks/LogbookMatch.h"

#include <algorithm>

namespace {

// Record i: contact i itself (match), its mode changed, or a call no contact has.
QString record(int i, const char* mode, bool missing, const QString& stationField)
{
    QJsonObject r = testsupport::NumberedRecord(i);
    QString call = missing ? QStringLiteral("X%1").arg(i) : r.value("CALL").toString();
    QString text = QStringLiteral("<CALL:%1>%2").arg(call.size()).arg(call);
    for (const char* name : {"QSO_DATE", "TIME_ON", "BAND"}) {
        const QString v = r.value(name).toString();
        text += QStringLiteral("<%1:%2>%3").arg(name).arg(v.size()).arg(v);
    }
    text += QStringLiteral("<MODE:%1>%2").arg(qstrlen(mode)).arg(mode) + stationField + QStringLiteral("<EOR>\n");
    return text;
}

const char* modeFor(int i) { return i % 10 == 8 ? "SSB" : "FT8"; }

} // namespace

int main(int argc, char** argv)
{
    bench::Session session(argc, argv);
    const int n = 100000;
    testsupport::OpenContactsDb(testsupport::NumberedContacts(n));
    App().db()->exec(ContactsSchema::CreateFoldedKeyIndex());
    bool ok = true;

    auto page = [&](int p) {
        QString text;
        for (int i = p * 250; i < (p + 1) * 250; ++i)
            text += record(i, modeFor(i), i % 10 == 9, QString());
        return text;
    };
    QList<double> times;
    logbooks::QRZScanCounts counts;
    for (int p = 0; p < 400; ++p) {
        const QString text = page(p);
        QElapsedTimer t;
        t.start();
        logbooks::CompareQRZFetchPage(text, "N0CALL", true, counts);
        times << bench::Seconds(t) * 1000;
    }
    std::sort(times.begin(), times.end());
    std::printf("pages: checked %lld, mode differences %lld, missing %lld\n", counts.checked, counts.modeMismatch,
                counts.missing);
    ok = bench::Report("page of 250 compared, slowest of 400", times.last(), 50, "ms") && ok;
    bench::Report("page of 250 compared, median", times.at(times.size() / 2), 50, "ms");
    bench::Report("page of 250 compared, 95th percentile", times.at(times.size() * 95 / 100), 50, "ms");

    App().db()->exec(std::string("DROP INDEX ") + ContactsSchema::kFoldedKeyIndex);
    QElapsedTimer slow;
    slow.start();
    logbooks::QRZScanCounts again;
    for (int p = 0; p < 3; ++p)
        logbooks::CompareQRZFetchPage(page(p), "N0CALL", true, again);
    bench::Report("page of 250 without the index (mean of 3)", bench::Seconds(slow) * 1000 / 3, 50, "ms");
    App().db()->exec(ContactsSchema::CreateFoldedKeyIndex());

    QString report = "<APP_LoTW_LASTQSORX:10>2024-06-01<EOH>\n";
    for (int i = 0; i < 50000; ++i)
        report += record(i * 2, "FT8", i % 10 >= 7, QStringLiteral("<STATION_CALLSIGN:6>N0CALL"));
    QElapsedTimer t;
    t.start();
    qint64 matched = 0, notFound = 0;
    logbooks::ProcessLoTWAcceptedQSOs(report, matched, notFound, "L");
    std::printf("report: matched %lld, not found %lld\n", matched, notFound);
    ok = bench::Report("LoTW report of 50000 matched and marked", bench::Seconds(t), 10, "s") && ok;
    return ok ? 0 : 1;
}
