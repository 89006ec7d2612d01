// The spot cache against a loopback HTTPS server replaying the spot
// service's reply format, and a WSJT-X contact taking its park from it.
#include "../adif/AdifTestSupport.h"
#include "LocalHttpsServer.h"
#include "RecordingSeam.h"
#include "Deadlines.h"
#include "TestMain.h"
#include "../mainwindow/WindowFixture.h"
#include "WsjtSender.h"

#include "core/modLog.h"
#include "core/modSettings.h"
#include "pota/modPOTASpots.h"


namespace {

// Spots as the service sends them, with the cases the reader must get right.
const QByteArray kSpots = R"([
 {"spotId": 1, "activator": " k1abc ", "frequency": "14074", "mode": "ft8", "reference": "k-0001",
  "grid6": "fn42ab", "comments": "", "source": "rbn"},
 {"spotId": 2, "activator": "K1ABC", "frequency": "14074", "mode": "FT8", "reference": "K-0001",
  "grid6": "FN42AC", "comments": "later spot, same key"},
 {"spotId": 3, "activator": "K1ABC", "frequency": "14074.0", "mode": "FT8", "reference": "K-0001",
  "grid6": "FN42AD", "comments": null},
 {"spotId": 4, "activator": "K2DEF", "frequency": 7074, "mode": "CW", "reference": "K-0002", "grid6": null},
 {"spotId": 5, "activator": "K3GHI", "frequency": "7030", "mode": "CW", "reference": "K-0003",
  "comments": "gone qrtx for lunch"},
 {"spotId": 6, "frequency": "7031", "mode": "CW", "reference": "K-0004"},
 {"spotId": 7, "activator": "K5MNO", "frequency": "7032", "mode": "CW", "reference": ""}
])";

// The cache as "call|mode|park|grid|kHz|source" lines, in its order.
QStringList cacheLines()
{
    // The order is kept and not sorted, so a comparison with these lines also checks the order in
    // which the reader stores its spots.
    QStringList lines;
    for (const clsPOTASpot& s : modPOTASpots::mSpotCache)
        lines << QStringList{s.Callsign, s.Mode, s.Reference, s.Grid6, QString::number(s.Frequency), s.Source}
                     .join(u'|');
    return lines;
}

// Spots 1 and 2 have the same key after trimming and upper-casing, so the later one replaces the
// earlier: FN42AC stays, and "rbn" goes because spot 2 has no source. Spot 3 differs in the text
// of its frequency, "14074.0" against "14074", and stays a separate entry although both read as
// 14074. Spot 5 falls to its comment, spot 6 to the missing activator and spot 7 to the empty
// park.
const QStringList kKept = {"K1ABC|FT8|K-0001|FN42AC|14074|", "K1ABC|FT8|K-0001|FN42AD|14074|",
                           "K2DEF|CW|K-0002||7074|"};

// A log that cannot be opened reads as empty text, so a check for a logged message then fails
// instead of crashing.
QString logText()
{
    QFile f(modLog::GetLogFile());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// The server lives as long as the test object, while the cache, its valid flag and the service
// address are static members of modPOTASpots. They would carry over from one test to the next,
// which is why init() resets them.
class TestPotaSpots : public QObject {
    Q_OBJECT

    testsupport::LocalHttpsServer server;

    // One refresh answered with the reply; waits until it is read.
    void refreshWith(const testsupport::ScriptedReply& reply)
    {
        // The reply is queued before the request goes out, so the server has its answer ready. The
        // refresh is asynchronous: it must still be running when the call returns, and the timed
        // wait then runs the event loop until it ends.
        server.enqueue(reply);
        modPOTASpots::RefreshSpotCache();
        QVERIFY(modPOTASpots::RefreshInProgress());
        QTRY_VERIFY_WITH_TIMEOUT(!modPOTASpots::RefreshInProgress(), testsupport::kPeerWaitMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase() skips the whole class, since the tests that follow need the
        // HTTPS server.
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        QVERIFY(server.start());
        server.trust();
    }

    void init()
    {
        modPOTASpots::ApiBaseUrl = server.baseUrl().toString();
        modPOTASpots::mSpotCache.clear();
        // Starts out false, so a test that finds it true knows that its own refresh set it.
        modPOTASpots::mCacheValid = false;
        server.queue.clear();
        server.clearLog();
        modLog::Clear();
        modSettings::TestMode = true;
    }

    // Runs after a failed test too, so test mode and the loopback address do not outlive the test
    // that used them.
    void cleanup()
    {
        modSettings::TestMode = false;
        modPOTASpots::ApiBaseUrl.clear();
    }

    void replyFillsTheCache()
    {
        refreshWith(testsupport::ScriptedReply::ok(kSpots));
        // Comparing the whole list also proves that one refresh sends one request.
        QCOMPARE(server.requestedPaths, QList<QByteArray>{"/spot/activator"});
        QVERIFY(modPOTASpots::mCacheValid);
        QCOMPARE(cacheLines(), kKept);
        // Asked in lower case and with 7.074, where the cache holds K2DEF, CW and 7074.
        const clsPOTASpot* spot = modPOTASpots::LookupSpot("k2def", "cw", 7.074);
        QVERIFY(spot);
        QCOMPARE(spot->Reference, QString("K-0002"));
    }

    void failedRefreshesKeepTheCache_data()
    {
        // The negative values are not HTTP statuses; they choose a special server reply in the
        // test body.
        QTest::addColumn<int>("status"); // -1: declares too much, -2: never ends
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("logged");
        // The body holds good spots, so the status alone must turn it down. The empty text means
        // that the log is not checked.
        QTest::newRow("503") << 503 << kSpots << "";
        QTest::newRow("bad JSON") << 200 << QByteArray("[{\"activator\": \"K9XYZ\",") << "POTA Spot parsing failed: ";
        QTest::newRow("not an array") << 200 << QByteArray("{\"activator\": \"K9XYZ\"}") << "POTA Spot parsing failed: ";
        // The first element is a usable spot, yet the 7 after it rejects the whole reply: K-0009
        // must not reach the cache.
        QTest::newRow("element not an object") << 200 << QByteArray("[{\"activator\": \"K9XYZ\", \"reference\": "
                                                                    "\"K-0009\", \"mode\": \"CW\"}, 7]")
                                               << "POTA Spot parsing failed: ";
        // Blanks between brackets are a valid empty array, two bytes over the limit. Without the
        // size check this reply would empty the cache.
        QTest::newRow("over 16 MB") << 200 << QByteArray("[" + QByteArray(modPOTASpots::kMaxReplyBytes, ' ') + "]")
                                    << "POTA Spot refresh failed: ";
        QTest::newRow("declared over 16 MB") << -1 << QByteArray("[") << "POTA Spot refresh failed: ";
        // The test repeats these 4 bytes 4096 times, giving pieces of 16384 bytes.
        QTest::newRow("endless") << -2 << QByteArray("[{},") << "POTA Spot refresh failed: ";
    }
    void failedRefreshesKeepTheCache()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, logged);
        // Fills the cache first; with an empty one, "unchanged" would prove nothing.
        refreshWith(testsupport::ScriptedReply::ok(kSpots));
        if (status == -1)
            refreshWith(testsupport::ScriptedReply::declaring(modPOTASpots::kMaxReplyBytes + 1, body));
        else if (status == -2)
            refreshWith(testsupport::ScriptedReply::endlessBody(body.repeated(4096)));
        else
            refreshWith(testsupport::ScriptedReply::withStatus(status, body));
        QCOMPARE(cacheLines(), kKept);
        // The lookup must go on answering from the old spots after the failure, here with 0 for
        // the frequency.
        QVERIFY(modPOTASpots::LookupSpot("K1ABC", "FT8", 0));
        if (!logged.isEmpty())
            QVERIFY2(logText().contains(logged), qPrintable(logText()));
    }

    void emptyReplyEmptiesTheCache()
    {
        refreshWith(testsupport::ScriptedReply::ok(kSpots));
        refreshWith(testsupport::ScriptedReply::ok("[]"));
        // An empty array is a proper answer, unlike the failures above: the old spots go, but the
        // cache counts as valid.
        QVERIFY(modPOTASpots::mCacheValid);
        QVERIFY(!modPOTASpots::LookupSpot("K1ABC", "FT8", 0));
    }

    void oneRequestAtATimeAndHttpsOnly()
    {
        modPOTASpots::ApiBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
        modPOTASpots::RefreshSpotCache();
        // Checked without running the event loop: the plain http address is refused within the
        // call itself.
        QVERIFY(!modPOTASpots::RefreshInProgress());
        QVERIFY(logText().contains("POTA Spot refresh could not start: "));

        modPOTASpots::ApiBaseUrl = server.baseUrl().toString();
        server.enqueue(testsupport::ScriptedReply::heldBack("[]"));
        modPOTASpots::StartAutoRefresh();
        // Its reply held at the service: the refresh is in flight until released.
        QTRY_COMPARE_WITH_TIMEOUT(server.heldReplies(), 1, testsupport::kPeerWaitMs);
        modPOTASpots::RefreshSpotCache(); // one already in flight: dropped
        QVERIFY(modPOTASpots::RefreshInProgress());
        server.releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(!modPOTASpots::RefreshInProgress(), testsupport::kPeerWaitMs);
        // One path in all: neither the http attempt nor the dropped second refresh reached the
        // server.
        QCOMPARE(server.requestedPaths.size(), 1);
    }

    // A contact from WSJT-X without a park takes the park and grid of the
    // station's spot.
    void wsjtContactTakesTheSpottedPark()
    {
        // The cache is filled before the contact is sent, because the park is taken from it.
        refreshWith(testsupport::ScriptedReply::ok(kSpots));
        adiftest::TestDb db;
        Window1& w = testsupport::openMainWindow();
        const quint16 port = testsupport::freeUdpPort();
        modSettings::WSJTEnable = true;
        modSettings::WSJTAddress = "127.0.0.1";
        modSettings::WSJTPort = port;
        modSettings::WSJTForwardEnabled = false;
        // The settings are set before the restart, which brings the listener up on the free port
        // chosen above.
        w.RestartWSJTListener();
        QVERIFY(w.mWSJTIsRunning);

        testsupport::WsjtSender sender;
        QVERIFY(sender.send(sender.loggedAdif(testsupport::WsjtSender::record("K1ABC")), port));
        QTRY_COMPARE_WITH_TIMEOUT(db.count(), 1, testsupport::kPeerWaitMs);
        QCOMPARE(db.value("K1ABC", "Sig_Info"), QString("K-0001"));
        // Two cached spots are for K1ABC, with FN42AC and FN42AD; the first in the cache's order
        // supplies the grid.
        QCOMPARE(db.value("K1ABC", "THEIR_GRID"), QString("FN42AC"));

        // Turned off while the test database still exists, so the listener does not outlast it.
        modSettings::WSJTEnable = false;
        w.RestartWSJTListener();
    }
};

ORV_TEST_MAIN(TestPotaSpots)
#include "test_pota_spots.moc"
