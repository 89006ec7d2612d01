// 10,000 contacts uploaded to the local fake logbook service, one INSERT
// each, with marking on. Reported: the user-interface thread's busy
// stretches (awake to about-to-block of the event loop; one reply is handled
// in one stretch), their 95th percentile (limit 10 ms), and the longest gap
// between two turns of a 1 ms timer (limit 50 ms).
#include "BenchSupport.h"

#include "../tests/logbooks/LogbookFake.h"
#include "../tests/logbooks/LogbookTestSupport.h"
#include "core/modSettings.h"
#include "logbooks/wndQRZLogbook.h"

#include <QAbstractEventDispatcher>
#include <QTimer>
#include <algorithm>

int main(int argc, char** argv)
{
    bench::Session session(argc, argv);
    qputenv("ORVANDEL_SOURCE_DIR", QByteArray(ORVANDEL_BENCH_SOURCE_DIR));
    const int n = 10000;
    testsupport::OpenContactsDb(testsupport::NumberedContacts(n));
    testsupport::LogbookFake fake;
    if (!fake.start({{"status", QJsonObject{{"http", 200}, {"body", "RESULT=OK&CALLSIGN=N0CALL"}}}})) {
        std::printf("the fake service did not start\n");
        return 1;
    }
    modSettings::QRZLogbookAPIKey = "KEY";
    modSettings::QRZMarkRecords = true;
    wndQRZLogbook w;

    QList<double> busy;
    QElapsedTimer stretch;
    auto* dispatcher = QAbstractEventDispatcher::instance();
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] { stretch.start(); });
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] {
        if (stretch.isValid())
            busy << stretch.nsecsElapsed() / 1e6;
    });
    double longestGap = 0;
    QElapsedTimer tick;
    QElapsedTimer total;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (tick.isValid() && tick.nsecsElapsed() / 1e6 > 30)
            std::printf("  event-loop gap of %.1f ms, %.1f ms after the start\n", tick.nsecsElapsed() / 1e6, total.nsecsElapsed() / 1e6);
        if (tick.isValid())
            longestGap = std::max(longestGap, tick.nsecsElapsed() / 1e6);
        tick.start();
    });

    QList<qint64> keys;
    for (qint64 k = 1; k <= n; ++k)
        keys << k;
    total.start();
    timer.start();
    QElapsedTimer start;
    start.start();
    w.UploadQRZRecords(keys);
    const double startMs = start.nsecsElapsed() / 1e6;
    // Waits as the program's own loop does (with a time limit the loop would
    // never block, so it would spin and never report a busy stretch).
    while (session.seam.messages.isEmpty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    timer.stop();
    std::printf("%s\nwall time %.1f s for %d contacts\n", qPrintable(session.seam.messages.first()), bench::Seconds(total), n);
    std::printf("the upload's start (before the event loop runs): %.1f ms\n", startMs);
    std::sort(busy.begin(), busy.end());
    const double p95 = busy.isEmpty() ? 0 : busy.at(int(busy.size() * 0.95));
    bool ok = bench::Report("UI-thread busy stretch, 95th percentile", p95, 10, "ms");
    bench::Report("UI-thread busy stretch, longest", busy.isEmpty() ? 0 : busy.last(), 50, "ms");
    ok = bench::Report("longest event-loop gap (1 ms timer)", longestGap, 50, "ms") && ok;
    return ok ? 0 : 1;
}
