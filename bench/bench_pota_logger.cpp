// The POTA logger on a generated log of 100,000 contacts (with the live
// database's indexes, and an activation of 2,000 rows today): Return in the
// logger until the contact is stored, the main list reloaded and the count
// shown. Run by hand: build/bench/bench_pota_logger
#include "BenchSupport.h"
#include "GeneratedContacts.h"
#include "RecordingSeam.h"

#include "database/modDBTools.h"
#include "mainwindow/Window1.h"
#include "pota/modPOTA.h"
#include "pota/wndPOTALogger.h"
#include "stationlinks/modFLRig.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>
#include <QTemporaryDir>

// Times 21 saves, each started by a key press in the logger's call-sign field with the main window
// open behind it. The first run is reported apart as the cold one; the other 20 give the median
// and the worst that decide the verdict. The steps are then called singly on the same logger. A
// missed limit is only printed, while exit code 1 means a save failed.
int main(int argc, char** argv)
{
    bench::Session session(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    testsupport::RecordingSeam& seam = session.seam;
    {
        // Port 0 lets the system pick a free port, which is released when the block ends. The rig
        // endpoint then normally has no listener, so a rig program running here cannot affect the
        // times.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        modFLRig::SetEndpointForTests(QStringLiteral("127.0.0.1"), probe.serverPort());
    }

    const int total = 100000;
    const QString today = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd"));
    QList<testsupport::ContactValues> rows;
    for (int i = 0; i < total; ++i) {
        testsupport::ContactValues c = testsupport::GeneratedContact(i);
        c["Callsign"] = QStringLiteral("K%1AB").arg(i);
        c["My_Call"] = QStringLiteral("N0CALL");
        // Rows 0, 50, 100 and so on up to 99,950 form today's activation: 100,000 / 50 = 2,000.
        if (i % 50 == 0) {
            c["ContactDate"] = today;
            c["My_Sig_Info"] = QStringLiteral("K-1234");
        }
        rows << c;
    }
    testsupport::OpenContactsDb(rows);
    // The live database's mode and indexes, as the start leaves them: every
    // stored contact also goes into each of them.
    modDBTools::EnsurePOTAFields();
    modDBTools::ApplyLiveConnectionSettings();
    Window1& w = Window1::instance();
    w.show();
    w.ReloadContacts();

    w.StartLogger();
    wndPOTALogger* logger = modPOTA::CurrentLogger;
    logger->txtMyPark->setText(QStringLiteral("K-1234"));
    logger->txtFrequency->setText(QStringLiteral("14.074"));
    std::vector<double> times;
    for (int run = 0; run < 21; ++run) {
        // W0BNC to W20BNC differ from each other and from the generated K...AB calls, so no run
        // repeats a call sign.
        logger->txtCallsign->setText(QStringLiteral("W%1BNC").arg(run));
        logger->txtTheirPark->setText(QStringLiteral("K-0001, K-0002"));
        QElapsedTimer t;
        t.start();
        QTest::keyClick(logger->txtCallsign, Qt::Key_Return);
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        // An emptied field and no message count as a stored contact; the time of a refused save
        // would mean nothing.
        if (!logger->txtCallsign->text().isEmpty() || !seam.messages.isEmpty()) {
            std::printf("save failed: %s\n", qPrintable(seam.messages.join('|')));
            return 1;
        }
    }
    std::printf("runs in order:");
    for (double t : times)
        std::printf(" %.0f", t);
    std::printf("\n%s\n", qPrintable(logger->lblPOTACount->text()));
    // Must be read before the sort, which loses the run order.
    const double first = times.front();
    times.erase(times.begin());
    std::sort(times.begin(), times.end());
    // Where the time goes.
    logger->txtCallsign->setText(QStringLiteral("W99BNC"));
    bench::Measure("  profile save (settings file)", 150, [&] { logger->SaveActivationProfile(); });
    bench::Measure("  two rows stored", 150, [&] { logger->SavePOTAQSO(); });
    bench::Measure("  main list reloaded", 150, [&] { w.ReloadContacts(); });
    bench::Measure("  count shown", 150, [&] { logger->UpdatePOTACount(); });
    bench::Report("Return -> ... (first after opening, cold)", first, 150, "ms");
    // Of the 20 sorted times, times[10] is the upper middle one and back() the slowest. The single
    // & evaluates both sides, so the second line is printed even when the median is too slow.
    const bool ok = bench::Report("Return -> stored, list reloaded, count (median)", times[times.size() / 2], 150,
                                  "ms")
                    & bench::Report("Return -> stored, list reloaded, count (worst of the next 20)", times.back(), 150, "ms");
    std::printf("\n%s\n", ok ? "all within limits" : "SOME TOO SLOW");
    logger->close();
    Window1::destroyInstance();
    return 0;
}
