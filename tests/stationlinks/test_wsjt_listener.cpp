// The WSJT-X listener on loopback: a sender of WSJT-X datagrams, the main
// window's listener and a receiver of the forwarded datagrams.
#include "../adif/AdifTestSupport.h"
#include "RecordingSeam.h"
#include "Deadlines.h"
#include "TestMain.h"
#include "../mainwindow/WindowFixture.h"
#include "WsjtSender.h"

#include "core/modLog.h"
#include "core/modSettings.h"
#include "mainwindow/ConRightPanel.h"
#include "mainwindow/ContactListModel.h"
#include "mainwindow/ContactListView.h"

#include <QFile>
#include <QLabel>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTimer>
#include <QUdpSocket>

using testsupport::WsjtSender;

namespace {

bool portIsFree(quint16 port)
{
    QUdpSocket probe;
    return probe.bind(QHostAddress::LocalHost, port);
}

QString logText()
{
    QFile f(modLog::GetLogFile());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString status(Window1& w) { return w.ConRightPanel1->lblProcessStatus->text(); }

// What the list shows: its rows, the selected row and the contact loaded
// from it, and the status line.
QStringList listView(Window1& w)
{
    QStringList view;
    for (int r = 0; r < w.lbContacts->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < w.lbContacts->contactModel()->columnCount(); ++c)
            cells << w.lbContacts->cellText(r, c);
        view << cells.join(u'|');
    }
    view << QStringLiteral("selected %1, key %2").arg(w.lbContacts->selectedRowIndex()).arg(w.PriKey) << status(w);
    return view;
}

// The colour at the centre of the left and the right lamp.
QPair<QColor, QColor> lamps(Window1& w)
{
    const QImage image = w.canWSJTStatus->grab().toImage();
    return {image.pixelColor(7, 7), image.pixelColor(21, 7)};
}

const QColor kGrey(90, 90, 90);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);

} // namespace

class TestWsjtListener : public QObject {
    Q_OBJECT

    Window1* w = nullptr;
    std::unique_ptr<adiftest::TestDb> db;
    QUdpSocket receiver;
    quint16 port = 0;

    // Starts the listener on a fresh port, forwarding to the receiver.
    void listen(bool forward = true, const QString& address = "127.0.0.1")
    {
        port = testsupport::freeUdpPort();
        modSettings::WSJTEnable = true;
        modSettings::WSJTAddress = address;
        modSettings::WSJTPort = port;
        modSettings::WSJTForwardEnabled = forward;
        modSettings::WSJTForwardAddress = "127.0.0.1";
        modSettings::WSJTForwardPort = receiver.localPort();
        w->RestartWSJTListener();
    }

    // What the program forwarded. A datagram sent to it on loopback waits
    // on its socket at once, and its forward is sent while it is handled:
    // once at least `expected` came and nothing waits on the program's
    // socket, every forward there will be is here.
    QList<QByteArray> received(int expected)
    {
        QList<QByteArray> out;
        // The callers compare what arrived, short or not.
        (void)QTest::qWaitFor([&] {
            while (receiver.hasPendingDatagrams())
                out << receiver.receiveDatagram().data();
            return out.size() >= expected && !w->WSJTDatagramsWaiting();
        }, testsupport::kPeerWaitMs);
        while (receiver.hasPendingDatagrams())
            out << receiver.receiveDatagram().data();
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        w = &testsupport::openMainWindow();
        QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
    }

    void init()
    {
        db = std::make_unique<adiftest::TestDb>();
        modLog::Clear();
        modSettings::TestMode = false;
        w->mWSJTClock = nullptr;
        listen();
        QVERIFY(w->mWSJTIsRunning);
        QCOMPARE(status(*w), QStringLiteral("WSJT-X listening on %1").arg(port));
    }

    void cleanup()
    {
        modSettings::WSJTEnable = false;
        w->RestartWSJTListener();
        received(0);
        db.reset();
    }

    void everyDatagramForwardedByteForByte()
    {
        WsjtSender sender(3);
        const QList<QByteArray> datagrams = {
            sender.heartbeat(),
            sender.status(),
            WsjtSender(2).status(),
            sender.qsoLogged("K1ABC", QDateTime(QDate(2024, 1, 15), QTime(12, 30), Qt::UTC)),
            QByteArray(15, '\x07'),
            QByteArray("\xad\xbc\xcb\xda\0\0\0\x02\0\0\0\x0c\xff\xff\xff\xff", 16),
            QByteArray(1, '\0'),
        };
        for (const QByteArray& d : datagrams)
            QVERIFY(sender.send(d, port));
        QCOMPARE(received(datagrams.size()), datagrams);
        QCOMPARE(db->count(), 0);
    }

    void qsoLoggedOnlyLogs()
    {
        WsjtSender sender;
        QVERIFY(sender.send(sender.qsoLogged("K1ABC", QDateTime::currentDateTimeUtc()), port));
        QTRY_VERIFY_WITH_TIMEOUT(logText().contains("ABOUT TO ImportOneADIFRecord"), testsupport::kPeerWaitMs);
        QCOMPARE(db->count(), 0);
        QVERIFY(!logText().contains("ADIF received for import"));
    }

    // What WSJT-X sends for one logged contact: type 5, then type 12.
    void loggedAdifImportsOnce()
    {
        WsjtSender sender;
        const QByteArray qso = sender.qsoLogged("K1ABC", QDateTime(QDate(2024, 1, 15), QTime(12, 30), Qt::UTC));
        const QByteArray adif = sender.loggedAdif(WsjtSender::record("K1ABC"));
        QVERIFY(sender.send(qso, port));
        QVERIFY(sender.send(adif, port));
        QTRY_COMPARE_WITH_TIMEOUT(db->count(), 1, testsupport::kPeerWaitMs);
        QCOMPARE(db->value("K1ABC", "ContactDate"), QStringLiteral("2024-01-15"));
        QCOMPARE(w->lblFlashStatus->text(), QStringLiteral("WSJT-X record added: K1ABC"));
        QCOMPARE(received(2), (QList<QByteArray>{qso, adif}));

        const QString log = logText();
        qsizetype at = 0;
        for (const QString& line : {QStringLiteral("ABOUT TO ImportOneADIFRecord"), QStringLiteral("LAST PRE12 msgType=5"),
                                    QStringLiteral("LAST PRE12 raw=\\xAD\\xBC\\xCB\\xDA\\x00\\x00\\x00\\x02\\x00\\x00\\x00\\x05"),
                                    QStringLiteral("ADIF received for import"),
                                    QStringLiteral("RETURNED FROM ImportOneADIFRecord")}) {
            const qsizetype found = log.indexOf(line, at);
            QVERIFY2(found >= 0, qPrintable("missing or out of order: " + line));
            at = found + line.size();
        }
        // Test mode is off: the debug lines stay out.
        QVERIFY(!log.contains("ADIF received: "));

        QVERIFY(sender.send(adif, port));
        QVERIFY(!received(1).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(db->count(), 1, testsupport::kPeerWaitMs);
    }

    // Datagram bytes go into the log escaped, so none can forge a line.
    void rawBytesCannotForgeLogLines()
    {
        modSettings::TestMode = true;
        WsjtSender sender;
        QVERIFY(sender.send(QByteArray("\xad\xbc\xcb\xda\0\0\0\x02\0\0\0\x01\nFORGED", 19), port));
        QVERIFY(sender.send(sender.loggedAdif("<call:4>W1AW<comment:8>\nFORGED<EOR>"), port));
        QTRY_VERIFY_WITH_TIMEOUT(logText().contains("ADIF received: "), testsupport::kPeerWaitMs);
        for (const QString& line : logText().split('\n'))
            QVERIFY2(!line.startsWith("FORGED"), qPrintable(line));
        QVERIFY(logText().contains("\\x0AFORGED"));
    }

    void queuedDatagramsAllHandled()
    {
        WsjtSender sender;
        const QStringList calls = {"K1AA", "K1AB", "K1AC", "K1AD", "K1AE", "K1AF"};
        // Sent without returning to the event loop: they queue on the socket.
        for (const QString& call : calls)
            QVERIFY(sender.send(sender.loggedAdif(WsjtSender::record(call)), port));
        QTRY_COMPARE_WITH_TIMEOUT(db->count(), calls.size(), testsupport::kPeerWaitMs);
        QCOMPARE(received(calls.size()).size(), calls.size());
    }

    // Contacts handled in one go reload the list once, to what a reload of
    // its own shows.
    void burstReloadsTheListOnce()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!w->mReloadQueued, testsupport::kPeerWaitMs);
        QSignalSpy resets(w->lbContacts->contactModel(), &QAbstractItemModel::modelReset);
        w->ReloadContacts();
        const qsizetype perReload = resets.size();
        QVERIFY(perReload > 0);
        resets.clear();

        WsjtSender sender;
        const QStringList calls = {"K1AA", "K1AB", "K1AC", "K1AD"};
        for (int i = 0; i < calls.size(); ++i)
            w->HandleWSJTDatagram(
                sender.loggedAdif(WsjtSender::record(calls[i], "20240115", QStringLiteral("12300%1").arg(i))),
                QHostAddress::LocalHost, 2237);
        QCOMPARE(db->count(), calls.size());
        QCOMPARE(resets.size(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!w->mReloadQueued, testsupport::kPeerWaitMs);
        QCOMPARE(resets.size(), perReload);
        const QStringList shown = listView(*w);
        QCOMPARE(shown.size(), calls.size() + 2);
        for (const QString& call : calls)
            QVERIFY2(shown.join('\n').contains(u'|' + call + u'|'), qPrintable(call));
        QCOMPARE(shown.last(), QStringLiteral("Records: 4   Selected: 1"));
        w->ReloadContacts();
        QCOMPARE(listView(*w), shown);
    }

    // A flood is handled a slice at a time: a timer due meanwhile runs
    // before the last of them is imported.
    void floodLetsOtherEventsIn()
    {
        WsjtSender sender;
        const int n = 300;
        for (int i = 0; i < n; ++i)
            QVERIFY(sender.send(sender.loggedAdif(WsjtSender::record(QStringLiteral("K%1F").arg(i))), port));
        qint64 countWhenTimerRan = -1;
        QTimer::singleShot(1, [&] { countWhenTimerRan = db->count(); });
        QTRY_COMPARE_WITH_TIMEOUT(db->count(), qint64(n), testsupport::kPeerWaitMs);
        QVERIFY2(countWhenTimerRan >= 0 && countWhenTimerRan < n, qPrintable(QString::number(countWhenTimerRan)));
        // Every forward was sent while its contact was handled; on loopback
        // what arrives is queued by then (a flood may overrun the receiver's
        // buffer, so fewer than n may have): none is left for the next test.
        while (receiver.hasPendingDatagrams())
            receiver.receiveDatagram();
    }

    void ownForwardedDatagramsDropped()
    {
        WsjtSender sender;
        w->HandleWSJTDatagram(sender.loggedAdif(WsjtSender::record("K1ABC")), QHostAddress::LocalHost,
                              w->mWSJTForwardSocket->localPort());
        QCOMPARE(db->count(), 0);
        QVERIFY(received(0).isEmpty());
    }

    void forwardToSelfRefused()
    {
        modSettings::WSJTForwardPort = port;
        w->RestartWSJTListener();
        QVERIFY(w->mWSJTIsRunning);
        QVERIFY(!w->mWSJTForwardSocket);
        QVERIFY(logText().contains(QStringLiteral("Forwarding refused: 127.0.0.1:%1").arg(port)));
        WsjtSender sender;
        QVERIFY(sender.send(sender.loggedAdif(WsjtSender::record("K1ABC")), port));
        QTRY_COMPARE_WITH_TIMEOUT(db->count(), 1, testsupport::kPeerWaitMs);
        // A copy sent to its own port would wait there until handled.
        QTRY_VERIFY_WITH_TIMEOUT(!w->WSJTDatagramsWaiting(), testsupport::kPeerWaitMs);
        QCOMPARE(logText().count("ADIF received for import"), 1);
    }

    void restartFreesTheOldPort()
    {
        const quint16 old = port;
        QVERIFY(!portIsFree(old));
        listen();
        QVERIFY(port != old);
        QVERIFY(portIsFree(old));
        WsjtSender sender;
        QVERIFY(sender.send(sender.loggedAdif(WsjtSender::record("K1ABC")), port));
        QTRY_COMPARE_WITH_TIMEOUT(db->count(), 1, testsupport::kPeerWaitMs);
    }

    void listenerOff()
    {
        modSettings::WSJTEnable = false;
        w->RestartWSJTListener();
        QCOMPARE(status(*w), QStringLiteral("WSJT-X listener off"));
        QVERIFY(!w->mWSJTSocket && !w->mWSJTForwardSocket && !w->mWSJTIsRunning);
        QVERIFY(portIsFree(port));
    }

    void portHeldElsewhere()
    {
        testsupport::RecordingSeam seam;
        QUdpSocket holder;
        const quint16 held = testsupport::freeUdpPort();
        QVERIFY(holder.bind(QHostAddress::LocalHost, held));
        modSettings::WSJTPort = held;
        w->RestartWSJTListener();
        QVERIFY(!w->mWSJTIsRunning);
        QVERIFY(!w->mWSJTSocket);
        QCOMPARE(status(*w), QStringLiteral("WSJT-X port %1 in use").arg(held));
        QVERIFY(seam.messages.isEmpty());
        QVERIFY(logText().contains(QStringLiteral("Unable to start WSJT listener on port %1").arg(held)));
    }

    void addressThatIsNoAddress()
    {
        testsupport::RecordingSeam seam;
        modSettings::WSJTAddress = "wsjt.example";
        w->RestartWSJTListener();
        QVERIFY(!w->mWSJTIsRunning);
        QCOMPARE(seam.messages, QStringList{"Unable to start WSJT listener: \"wsjt.example\" is not an IP address"});
    }

    void socketErrors()
    {
        testsupport::RecordingSeam seam;
        const QString before = status(*w);
        w->WSJT_Error(w->mWSJTSocket, int(QAbstractSocket::AddressInUseError), "in use");
        QVERIFY(!w->mWSJTIsRunning);
        QVERIFY(seam.messages.isEmpty());
        QCOMPARE(status(*w), before);
        w->WSJT_Error(w->mWSJTSocket, int(QAbstractSocket::NetworkError), "down");
        w->WSJT_Error(w->mWSJTSocket, std::nullopt, QString());
        QCOMPARE(seam.messages, (QStringList{QStringLiteral("WSJT socket error %1: down").arg(int(QAbstractSocket::NetworkError)),
                                             "WSJT socket error."}));
    }

    void multicastOnLoopback()
    {
        const QHostAddress group("239.255.0.1");
        listen(false, group.toString());
        if (!w->mWSJTIsRunning)
            QSKIP("this host cannot join a multicast group");
        QNetworkInterface loopback;
        for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces())
            if (iface.flags().testFlag(QNetworkInterface::IsLoopBack))
                loopback = iface;
        WsjtSender sender;
        sender.socket().setMulticastInterface(loopback);
        sender.socket().setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
        // Whether this host loops multicast back at all, told by a probe of
        // its own: the wait for the program is then for the program only. A
        // probe is waited for as long as the program's datagram: one that
        // comes late on a busy machine still runs the test; only one that
        // never comes says the host has no multicast on its loopback.
        QUdpSocket probe;
        if (!probe.bind(QHostAddress::AnyIPv4, 0, QUdpSocket::ShareAddress) || !probe.joinMulticastGroup(group, loopback))
            QSKIP("this host cannot join a multicast group");
        if (sender.socket().writeDatagram(QByteArray("probe"), group, probe.localPort()) < 0)
            QSKIP("this host cannot send multicast on its loopback");
        if (!QTest::qWaitFor([&] { return probe.hasPendingDatagrams(); }, testsupport::kPeerWaitMs))
            QSKIP("multicast datagrams do not reach this host's loopback: no probe within the deadline");
        QVERIFY(sender.send(sender.loggedAdif(WsjtSender::record("K1ABC")), port, group));
        QTRY_COMPARE_WITH_TIMEOUT(db->count(), 1, testsupport::kPeerWaitMs);
    }

    void lampsFollowTheClock()
    {
        // Far after every datagram the earlier tests marked on the real clock.
        qint64 now = 1000000000;
        w->mWSJTClock = [&now] { return now; };
        QCOMPARE(lamps(*w), qMakePair(kGrey, kGrey));
        WsjtSender sender;
        w->HandleWSJTDatagram(sender.heartbeat(), QHostAddress::LocalHost, 1);
        now += 1499;
        QCOMPARE(lamps(*w), qMakePair(kRed, kGreen));
        now += 1;
        QCOMPARE(lamps(*w), qMakePair(kGrey, kGrey));

        // Off: grey even right after a datagram.
        w->HandleWSJTDatagram(sender.heartbeat(), QHostAddress::LocalHost, 1);
        modSettings::WSJTForwardEnabled = false;
        w->RestartWSJTListener();
        QCOMPARE(lamps(*w), qMakePair(kRed, kGrey));
        modSettings::WSJTEnable = false;
        w->RestartWSJTListener();
        QCOMPARE(lamps(*w), qMakePair(kGrey, kGrey));
        w->mWSJTClock = nullptr;
    }

    // Seeded random datagrams, most with a "Logged ADIF" header and random
    // lengths, through the whole receive path.
    void randomDatagramsNeverCrash()
    {
        modSettings::WSJTForwardEnabled = false;
        w->RestartWSJTListener();
        QRandomGenerator random(20240115);
        for (int i = 0; i < 100000; ++i) {
            QByteArray d(random.bounded(48), Qt::Uninitialized);
            for (char& c : d)
                c = char(random.bounded(256));
            if (d.size() >= 12 && random.bounded(4) != 0) {
                d[8] = d[9] = d[10] = 0;
                d[11] = char(random.bounded(2) ? 12 : random.bounded(16));
                if (d.size() >= 16 && random.bounded(2)) {
                    d[12] = d[13] = d[14] = 0;
                    d[15] = char(random.bounded(40));
                }
            }
            w->HandleWSJTDatagram(d, QHostAddress::LocalHost, 1);
        }
        QVERIFY(w->mWSJTIsRunning);
    }
};

ORV_TEST_MAIN(TestWsjtListener)
#include "test_wsjt_listener.moc"
