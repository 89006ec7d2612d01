// The station links and the standard logger on a log of 100,000 contacts:
// a "Logged ADIF" datagram until its row is in the table and atop the list
// (newest first), the insert alone, receive + forward without import, a
// burst of 1,000 datagrams, the logger's Save with the list reload, and rig
// reads against the test stand-in, Debian's flrig (when installed and its
// port is free), a closed port, a silent peer, a peer answering each read
// just before its deadline and one whose reply never ends.
// Run by hand: build/bench/bench_stationlinks
#include "BenchSupport.h"
#include "FlrigFake.h"
#include "GeneratedContacts.h"
#include "RealFlrig.h"
#include "RecordingSeam.h"
#include "WsjtSender.h"

#include "core/App.h"
#include "core/modSettings.h"
#include "database/modDBTools.h"
#include "logger/wndStandardLogger.h"
#include "mainwindow/ContactListQuery.h"
#include "mainwindow/ContactListView.h"
#include "mainwindow/Window1.h"
#include "stationlinks/modFLRig.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>
#include <QUdpSocket>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <functional>

namespace {

int gSlow = 0;

void Note(bool ok)
{
    if (!ok)
        ++gSlow;
}

// p50 and p95 of runs of work; the p95 is held to the limit.
void Percentiles(const QString& name, int runs, double limitP95, const std::function<void()>& work)
{
    const std::vector<double> ms = bench::TimesMs(runs, work);
    const double p50 = ms[ms.size() / 2];
    const double p95 = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    std::printf("%-44s %10.3f ms p50\n", qPrintable(name), p50);
    Note(bench::Report(qPrintable(name + " p95"), p95, limitP95, "ms"));
}

void Measure(const QString& name, double limitMs, const std::function<void()>& work)
{
    Note(bench::Measure(name, limitMs, work));
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QElapsedTimer guard;
    guard.start();
    while (!done()) {
        if (guard.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

qint64 RowsOf(const QString& call)
{
    SQLite::Statement q(*App().db(), "SELECT COUNT(*) FROM Contacts WHERE Callsign = ?");
    q.bind(1, call.toStdString());
    q.executeStep();
    return q.getColumn(0).getInt64();
}

int Drain(QUdpSocket& socket)
{
    int n = 0;
    while (socket.hasPendingDatagrams()) {
        socket.receiveDatagram();
        ++n;
    }
    return n;
}

quint16 ClosedTcpPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

void BenchRigReads()
{
    QString f, b, m, p;
    {
        testsupport::FlrigFake fake("untyped");
        if (!fake.running())
            std::printf("the FLRig stand-in did not start\n");
        Percentiles("ReadRigProfile, stand-in (50 reads)", 50, 20, [&] { modFLRig::ReadRigProfile(f, b, m, p); });
    }
    if (QStandardPaths::findExecutable("flrig").isEmpty() || QStandardPaths::findExecutable("xvfb-run").isEmpty()) {
        std::printf("ReadRigProfile, flrig: flrig or xvfb-run missing, skipped\n");
    } else if (testsupport::FlrigPortLock portLock; !portLock.held() || modFLRig::ReadRigProfile(f, b, m, p)) {
        std::printf("ReadRigProfile, flrig: port 12345 already answers, skipped\n");
    } else {
        testsupport::RealFlrig flrig;
        const bool up = WaitFor([&] { return modFLRig::ReadRigProfile(f, b, m, p); }, 30000);
        if (!up || !testsupport::RealFlrig::SetRig(14074905, 100)) {
            std::printf("ReadRigProfile, flrig: flrig did not answer within 30 s\n");
            ++gSlow;
        } else {
            modFLRig::ReadRigProfile(f, b, m, p);
            std::printf("flrig reads %s MHz, %s, %s, %s W\n", qPrintable(f), qPrintable(b), qPrintable(m),
                        qPrintable(p));
            Percentiles("ReadRigProfile, flrig (50 reads)", 50, 20, [&] { modFLRig::ReadRigProfile(f, b, m, p); });
        }
    }
    modFLRig::SetEndpointForTests("127.0.0.1", ClosedTcpPort());
    Percentiles("ReadRigProfile, nothing listening (50)", 50, 5, [&] { modFLRig::ReadRigProfile(f, b, m, p); });
    QTcpServer silent;
    silent.listen(QHostAddress::LocalHost, 0);
    modFLRig::SetEndpointForTests("127.0.0.1", silent.serverPort());
    Measure("ReadRigProfile, silent peer, once", 1050, [&] { modFLRig::ReadRigProfile(f, b, m, p); });
    modFLRig::ResetEndpoint();
    // The three reads' deadlines are the whole wait, whatever the peer does:
    // each answer just in time costs three of them, an endless one none.
    {
        testsupport::FlrigFake late("slow");
        Measure("ReadRigProfile, every answer 0.9 s late, once", 3050, [&] { modFLRig::ReadRigProfile(f, b, m, p); });
    }
    {
        testsupport::FlrigFake endless("flood");
        Measure("ReadRigProfile, endless reply, once", 50, [&] { modFLRig::ReadRigProfile(f, b, m, p); });
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The rig client's mode lines would bury the figures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ORVANDEL_SOURCE_DIR", ORVANDEL_BENCH_SOURCE_DIR);
    QTemporaryDir home;
    testsupport::isolateUserFolders(home.path());
    Application app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    testsupport::RecordingSeam seam;
    seam.warnUnexpected = true;
    // The selected contact's lookup has nothing to reach here.
    Window1::sSelectionLookupsOn = false;
    // No rig answers while the logger is open.
    modFLRig::SetEndpointForTests("127.0.0.1", ClosedTcpPort());

    // Generated contacts with a call sign each, so that the duplicate index
    // can be built as on a real log.
    QList<testsupport::ContactValues> rows;
    for (int i = 0; i < 100000; ++i) {
        testsupport::ContactValues c = testsupport::GeneratedContact(i);
        c["Callsign"] = QStringLiteral("K%1AB").arg(i);
        rows << c;
    }
    testsupport::OpenContactsDb(rows);
    // As the program's start-up leaves its connection: WAL and the indexes.
    modDBTools::ApplyLiveConnectionSettings();
    Window1& w = Window1::instance();
    // Newest first: a new contact is the list's first row.
    w.mSortCol = 0;
    w.mSortAsc = false;
    w.mSortExpr = ContactListQuery::SortExpression(QStringLiteral("PriKey"), false);
    w.ReloadContacts();

    QUdpSocket receiver;
    receiver.bind(QHostAddress::LocalHost, 0);
    receiver.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 << 20);
    const quint16 port = testsupport::freeUdpPort();
    modSettings::WSJTEnable = true;
    modSettings::WSJTAddress = "127.0.0.1";
    modSettings::WSJTPort = port;
    modSettings::WSJTForwardEnabled = true;
    modSettings::WSJTForwardAddress = "127.0.0.1";
    modSettings::WSJTForwardPort = receiver.localPort();
    w.RestartWSJTListener();
    if (!w.mWSJTIsRunning) {
        std::printf("the listener did not start\n");
        return 1;
    }

    // The list shows the call sign in its second column.
    testsupport::WsjtSender sender;
    int missed = 0;
    int n = 0;
    Percentiles("type 12 sent -> row atop the list (200)", 200, 150, [&] {
        const QString call = QStringLiteral("W%1XYZ").arg(n++);
        sender.send(sender.loggedAdif(testsupport::WsjtSender::record(call, "20240601")), port);
        if (!WaitFor([&] { return w.lbContacts->rowCount() > 0 && w.lbContacts->cellText(0, 1) == call; })
            || RowsOf(call) != 1)
            ++missed;
    });
    if (missed)
        std::printf("  %d of 200 rows never appeared\n", missed);
    Drain(receiver);

    const QString empty, x = QStringLiteral("x");
    n = 0;
    const auto insert = [&] {
        modDBTools::InsertContact(QStringLiteral("V%1XYZ").arg(n++), "2024-06-02", "12:00", "20M", "FT8", x, empty,
                                  empty, empty, x, x, x, x, empty, empty, x, x, x, empty, empty, empty, empty);
    };
    Percentiles("insert alone (200)", 200, 5, insert);
    // The same without waiting for the disk: what the insert itself costs;
    // the rest is the flush of the write-ahead log each commit waits for.
    App().db()->exec("PRAGMA synchronous=OFF");
    const std::vector<double> cpu = bench::TimesMs(200, insert);
    App().db()->exec("PRAGMA synchronous=FULL");
    std::printf("%-44s %10.3f ms p50, %.3f ms p95 (for comparison)\n", "insert alone without the disk flush",
                cpu[100], cpu[190]);

    const QByteArray heartbeat = sender.heartbeat();
    Percentiles("receive + forward, no import (1,000)", 1000, 1,
                [&] { w.HandleWSJTDatagram(heartbeat, QHostAddress::LocalHost, 1); });
    WaitFor([&] { return Drain(receiver) == 0; }, 200);
    Drain(receiver);
    // The same through the sockets: sent to the listener until its copy is
    // at the forward target.
    Percentiles("heartbeat sent -> copy forwarded (200)", 200, 1, [&] {
        sender.send(heartbeat, port);
        WaitFor([&] { return Drain(receiver) > 0; });
    });

    // The burst comes from another thread, as from another program.
    int forwarded = 0;
    QElapsedTimer burst;
    burst.start();
    QThread* burster = QThread::create([&] {
        testsupport::WsjtSender other;
        for (int i = 0; i < 1000; ++i)
            other.send(heartbeat, port);
    });
    burster->start();
    WaitFor([&] {
        forwarded += Drain(receiver);
        return forwarded >= 1000;
    }, 10000);
    burster->wait();
    delete burster;
    const bool allForwarded = forwarded == 1000;
    std::printf("%-44s %6d of 1000 in %.1f ms %s\n", "burst of 1,000 datagrams forwarded", forwarded,
                bench::Seconds(burst) * 1000, allForwarded ? "ok" : "LOST SOME");
    Note(allForwarded);

    modSettings::UseFLRig = false;
    w.btnEditRecord_Pressed();
    auto* logger = qobject_cast<wndStandardLogger*>(w.mStandardLogger.data());
    if (!logger) {
        std::printf("the logger did not open\n");
        return 1;
    }
    n = 0;
    int notSaved = 0;
    Percentiles("logger Save + reload (200)", 200, 150, [&] {
        const QString call = QStringLiteral("L%1OG").arg(n++);
        logger->txtCallsign->setText(call);
        logger->txtFrequency->setText("14.230");
        logger->txtPower->setText("100");
        logger->btnSave->click();
        if (w.lbContacts->cellText(0, 1) != call)
            ++notSaved;
    });
    if (notSaved)
        std::printf("  %d of 200 saves not atop the list\n", notSaved);
    logger->close();
    QCoreApplication::processEvents();

    BenchRigReads();

    std::printf("\n%s\n", gSlow || missed || notSaved ? "SOME TOO SLOW OR MISSING" : "all within limits");
    Window1::destroyInstance();
    return 0;
}
