// The lookup client against a loopback HTTPS server that replays the
// service's replies: session key kept and renewed once, the reply and
// transport failures, what goes over the wire, and that no failure leaks the
// password or the session key.
#include "LocalHttpsServer.h"
#include "LookupSecrets.h"
#include "QRZReplies.h"
#include "RecordingSeam.h"
#include "Deadlines.h"
#include "TestMain.h"

#include "core/NetworkTrust.h"
#include "core/modLog.h"
#include "core/modSettings.h"
#include "lookup/QRZClient.h"

using namespace testsupport;
using namespace lookuptest;

// Lets a whole script of server replies be one column of the outcomes table, to be read back by
// type with QFETCH.
Q_DECLARE_METATYPE(QList<testsupport::ScriptedReply>)

namespace {


// One LookupFinished report, copied so that a test can examine it after the signal has returned.
// The sender is only compared, never dereferenced, since its client may have been replaced by
// then.
struct Result {
    QRZClient* sender;
    bool ok;
    modQRZ::QRZRecord record;
    QString message;
};

} // namespace

// Each test scripts replies on mServer, drives mClient through lookup(), then checks both ends:
// the reports gathered in mResults and the requests the server logged. init() and cleanup() run
// around every test and every data row, so no session key, script or result carries over from one
// to the next. Tests that change a static client setting call newClient() again afterwards.
class TestQRZClient : public QObject {
    Q_OBJECT

    LocalHttpsServer mServer;
    // Replaced by newClient() and dropped by cleanup(). disposeWhileBusyReportsNothing() releases
    // it, as that client ends its own life.
    std::unique_ptr<QRZClient> mClient;
    // Reports of the current client in order of arrival. An index therefore counts lookups since
    // the last newClient().
    QList<Result> mResults;

    // Gives the test a client without a session key, so its first lookup starts with a key
    // request. The assignment destroys the previous client, which also ends its connection;
    // clearing the results after that leaves nothing of the old client behind.
    void newClient()
    {
        mClient = std::make_unique<QRZClient>();
        mClient->Username = QStringLiteral("q1op");
        mClient->Password = kPassword;
        mResults.clear();
        connect(mClient.get(), &QRZClient::LookupFinished, this,
                [this](QRZClient* s, bool ok, const modQRZ::QRZRecord& r, const QString& m) {
                    mResults << Result{s, ok, r, m};
                });
    }

    // Looks the call up and waits for its one report.
    bool lookup(const QString& call)
    {
        // Counted before the call, so a report made inside LookupCallsign() itself would be
        // noticed too.
        const qsizetype before = mResults.size();
        mClient->LookupCallsign(call);
        // Returns at the first new report and does not prove it is the only one. Tests that need
        // exactly one call clientAtRest() next.
        return QTest::qWaitFor([&] { return mResults.size() > before; }, testsupport::kPeerWaitMs);
    }

    // Until the client has no request out and has handled what it queued
    // for itself (a marker queued behind that runs after it): no report can
    // follow without a new lookup.
    bool clientAtRest()
    {
        // Idle comes first: a marker posted while a request is still out could run before that
        // request's answer is handled.
        if (!QTest::qWaitFor([&] { return !mClient->IsBusy(); }, testsupport::kPeerWaitMs))
            return false;
        bool ran = false;
        // Qt delivers events posted to one object in order, so once the marker has run, whatever
        // the client had queued for itself earlier has run as well.
        QMetaObject::invokeMethod(mClient.get(), [&ran] { ran = true; }, Qt::QueuedConnection);
        return QTest::qWaitFor([&] { return ran; }, testsupport::kPeerWaitMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A skip or a failure in initTestCase() keeps all the tests of the class from running.
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        QVERIFY(mServer.start());
    }

    void init()
    {
        // Needed before every test, because cleanup() empties the list of extra CA certificates
        // and the client would then reject the server.
        mServer.trust();
        mServer.queue.clear();
        mServer.clearLog();
        mServer.status = 500;
        // The server address and the time-out are static, so they outlive any one client. They are
        // set here and reset in cleanup().
        QRZClient::SetServerForTesting(mServer.baseUrl());
        QRZClient::SetTransferTimeoutForTesting(0);
        modSettings::TestMode = true; // every log line is written
        // Removed before the client exists, so what ReadLog() returns later belongs to this test
        // alone.
        QFile::remove(modLog::GetLogFile());
        newClient();
    }

    void cleanup()
    {
        // The client goes first, so no request of its own is still running while connections are
        // dropped and the settings are reset.
        mClient.reset();
        mServer.dropSilentConnections();
        modSettings::TestMode = false;
        QRZClient::SetServerForTesting(QUrl());
        QRZClient::SetTransferTimeoutForTesting(0);
        network::SetExtraCaCertificates({});
        mServer.keepAlive = false;
    }

    void keyKeptForTheNextLookup()
    {
        // Three replies serve two lookups: one key, then one record for each call. A second key
        // request would take the record meant for Q2XYZ.
        mServer.enqueue(ScriptedReply::ok(qrz::keyReply(kKey)));
        mServer.enqueue(ScriptedReply::ok(qrz::callsignReply("Q1ABC")));
        mServer.enqueue(ScriptedReply::ok(qrz::callsignReply("Q2XYZ")));
        // Blanks around the call and its lower case must be gone by the time it is sent: the
        // request below carries callsign=Q1ABC.
        QVERIFY(lookup(QStringLiteral("  q1abc ")));
        QVERIFY(lookup(QStringLiteral("q2xyz")));
        QCOMPARE(mServer.requestLines.size(), 3);
        // Parameters of the key request are separated by semicolons, so the password's own ; & = %
        // and blank must be percent-encoded or they would break up the query. The accented letter
        // goes out as its two UTF-8 bytes, %C3%A9.
        QCOMPARE(mServer.requestedPaths[0],
                 "/xml/current/?username=q1op;password=s3cret%3B%26%3D%25%20%C3%A9;agent=velmo-agent");
        QCOMPARE(mServer.requestedPaths[1], "/xml/current/?s=" + kKey + "&callsign=Q1ABC");
        QCOMPARE(mServer.requestedPaths[2], "/xml/current/?s=" + kKey + "&callsign=Q2XYZ");
        QVERIFY(mServer.requestLines[0].startsWith("GET "));
        QCOMPARE(mResults.size(), 2);
        QVERIFY(mResults[0].ok && mResults[1].ok);
        QCOMPARE(mResults[0].sender, mClient.get());
        QCOMPARE(mResults[0].message, QString());
        QCOMPARE(mResults[0].record.UserCall, QStringLiteral("Q1ABC"));
        QCOMPARE(mResults[1].record.UserCall, QStringLiteral("Q2XYZ"));
        QVERIFY(!mClient->IsBusy());
    }

    // One lookup on a new client: what it asks and what it reports.
    void outcomes_data()
    {
        // Each row scripts the replies in the order they are used up and names the requests
        // expected in return.
        QTest::addColumn<QList<ScriptedReply>>("replies");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("requests"); // k = key request, l = lookup request

        const auto key = ScriptedReply::ok(qrz::keyReply(kKey));
        const auto found = ScriptedReply::ok(qrz::callsignReply());
        const auto timeout = ScriptedReply::ok(qrz::errorReply("Session Timeout"));
        QTest::newRow("found") << QList{key, found} << true << "" << "kl";
        // Trace: key, lookup answered with a session error, fresh key, lookup repeated and found.
        // That makes four requests but one report, and the first error is never shown.
        QTest::newRow("session error re-keys once")
            << QList{key, timeout, key, found} << true << "" << "klkl";
        // The retry is allowed once per lookup. A second session error ends it with that error's
        // text, so a service that keeps refusing cannot cause an endless loop.
        QTest::newRow("second session error reported")
            << QList{key, timeout, key, ScriptedReply::ok(qrz::errorReply("Invalid session key"))} << false
            << "Invalid session key" << "klkl";
        // The search for session words covers the whole error text, including the callsign quoted
        // in it. Q1KEY contains KEY, which costs one extra round before the same error is
        // reported.
        QTest::newRow("not found of a call holding KEY retries once")
            << QList{key, ScriptedReply::ok(qrz::errorReply("Not found: Q1KEY")), key,
                     ScriptedReply::ok(qrz::errorReply("Not found: Q1KEY"))}
            << false << "Not found: Q1KEY" << "klkl";
        QTest::newRow("not found") << QList{key, ScriptedReply::ok(qrz::errorReply("Not found: Q1ABC"))} << false
                                   << "Not found: Q1ABC" << "kl";
        QTest::newRow("lookup 503") << QList{key, ScriptedReply::withStatus(503)} << false
                                    << "QRZ lookup failed. HTTP 503" << "kl";
        // The target port is not the test server's. A client that followed the redirect would end
        // with some other error instead of HTTP 302.
        QTest::newRow("lookup redirect is a status")
            << QList{key, ScriptedReply{302, {}, "text/html", {{"Location", "https://127.0.0.1:1/x"}}}} << false
            << "QRZ lookup failed. HTTP 302" << "kl";
        // The reply's body, "nope", must not turn up in the message; only the status does.
        QTest::newRow("key 401") << QList{ScriptedReply::withStatus(401, "nope")} << false
                                 << "QRZ key request failed. HTTP 401" << "k";
        // The service's error text is passed on unchanged, outer blanks included.
        QTest::newRow("key error text") << QList{ScriptedReply::ok(qrz::errorReply(" Username/password incorrect "))}
                                        << false << " Username/password incorrect " << "k";
        // An Error element without text still counts as an error and gets a fixed message. With no
        // Error element at all, the missing key is reported instead, as two rows further down.
        QTest::newRow("key empty error")
            << QList{ScriptedReply::ok(qrz::wrap("<Session><Error></Error></Session>"))} << false
            << "QRZ returned an error during key request." << "k";
        QTest::newRow("key element empty") << QList{ScriptedReply::ok(qrz::keyReply(""))} << false
                                           << "No <Key> returned from QRZ." << "k";
        QTest::newRow("no key element") << QList{ScriptedReply::ok(qrz::wrap("<Session></Session>"))} << false
                                        << "No <Key> returned from QRZ." << "k";
        QTest::newRow("lookup reply too large")
            << QList{key, ScriptedReply::ok(QByteArray(QRZClient::kMaxReplyBytes + 4096, 'x'))} << false
            << "QRZ lookup error: reply too large" << "kl";
        // Only the declared length is over the cap, by one byte; the body given is a few
        // characters. The client has to refuse on the declaration.
        QTest::newRow("lookup reply declared too large")
            << QList{key, ScriptedReply::declaring(QRZClient::kMaxReplyBytes + 1, "<QRZDatabase>")} << false
            << "QRZ lookup error: reply too large" << "kl";
        // This body never finishes, so the client must stop at the cap while still receiving.
        // Waiting for the end would leave the lookup without a report.
        QTest::newRow("endless key reply") << QList{ScriptedReply::endlessBody()} << false
                                           << "QRZ key error: reply too large" << "k";
    }

    void outcomes()
    {
        QFETCH(QList<ScriptedReply>, replies);
        QFETCH(QString, requests);
        mServer.queue = replies;
        QVERIFY(lookup(QStringLiteral("Q1ABC")));
        QVERIFY(clientAtRest()); // nothing more may follow
        QCOMPARE(mResults.size(), 1);
        QTEST(mResults[0].ok, "ok");
        QTEST(mResults[0].message, "message");
        // A failed lookup hands over a default record, never a partly filled one.
        if (!mResults[0].ok)
            QVERIFY(mResults[0].record == modQRZ::QRZRecord());
        QString kinds;
        // Reduces the logged paths to one letter each, in order. Only key requests carry a
        // username, so a lookup with one renewal reads "klkl".
        for (const QByteArray& p : std::as_const(mServer.requestedPaths))
            kinds += p.contains("username=") ? QLatin1Char('k') : QLatin1Char('l');
        QCOMPARE(kinds, requests);
        QVERIFY(!mClient->IsBusy());
        QCOMPARE(LeakedSecret(mResults[0].message), QString());
        // The log is searched as well as the message, since TestMode has every line written to it.
        QCOMPARE(LeakedSecret(ReadLog()), QString());
    }

    // Each of the words that mark a session problem, in any case and
    // anywhere in the error text, asks for one fresh key and one repeated
    // lookup; other texts are reported at once.
    void sessionProblemWords_data()
    {
        QTest::addColumn<QByteArray>("error");
        QTest::addColumn<bool>("retried");
        QTest::newRow("session") << QByteArray("Session Timeout") << true;
        QTest::newRow("key") << QByteArray("Invalid KEY") << true;
        QTest::newRow("login") << QByteArray("Please login again") << true;
        QTest::newRow("login in upper case, inside a word") << QByteArray("RELOGINREQUIRED") << true;
        QTest::newRow("none of them") << QByteArray("Not found: Q1ABC") << false;
        // "logged" has a double g, so the text does not contain "login" and no retry follows.
        QTest::newRow("logged in is no login") << QByteArray("Not logged in") << false;
    }
    void sessionProblemWords()
    {
        QFETCH(QByteArray, error);
        QFETCH(bool, retried);
        const auto key = ScriptedReply::ok(qrz::keyReply(kKey));
        // The same four replies serve every row. Where no retry happens, the last two stay in the
        // queue until init() clears it.
        mServer.queue = {key, ScriptedReply::ok(qrz::errorReply(error)), key, ScriptedReply::ok(qrz::callsignReply())};
        QVERIFY(lookup(QStringLiteral("Q1ABC")));
        QCOMPARE(mResults.size(), 1);
        QCOMPARE(mResults[0].ok, retried);
        QCOMPARE(mResults[0].message, retried ? QString() : QString::fromLatin1(error));
        // Four requests are key, lookup, key, lookup; two are key and lookup only.
        QCOMPARE(mServer.requestedPaths.size(), retried ? 4 : 2);
        if (retried)
            QVERIFY(mServer.requestedPaths[2].contains("username="));
    }

    // An HTTP failure says nothing about the session, so the key survives it. The second lookup
    // goes straight out with the old key, which makes three requests in all instead of four.
    void failedLookupKeepsTheKey()
    {
        mServer.enqueue(ScriptedReply::ok(qrz::keyReply(kKey)));
        mServer.enqueue(ScriptedReply::withStatus(503));
        mServer.enqueue(ScriptedReply::ok(qrz::callsignReply()));
        QVERIFY(lookup(QStringLiteral("Q1ABC")));
        QVERIFY(lookup(QStringLiteral("Q1ABC")));
        QCOMPARE(mServer.requestedPaths.size(), 3);
        QVERIFY(mServer.requestedPaths[2].startsWith("/xml/current/?s=" + kKey));
        QVERIFY(mResults[1].ok);
    }

    void blankOrBusySendNothing()
    {
        mClient->LookupCallsign(QStringLiteral("   "));
        QVERIFY(!mClient->IsBusy());
        // Holding the key reply back keeps the client busy for as long as the test needs, without
        // relying on timing.
        mServer.enqueue(ScriptedReply::heldBack(qrz::keyReply(kKey)));
        mServer.enqueue(ScriptedReply::ok(qrz::callsignReply("Q1ABC")));
        // Called directly, because lookup() would wait for a report that cannot come before
        // releaseHeld().
        mClient->LookupCallsign(QStringLiteral("Q1ABC"));
        // The key's answer is held at the service until released.
        QTRY_COMPARE_WITH_TIMEOUT(mServer.heldReplies(), 1, testsupport::kPeerWaitMs);
        QVERIFY(mClient->IsBusy());
        mClient->LookupCallsign(QStringLiteral("Q9ZZZ")); // dropped
        mServer.releaseHeld();
        QTRY_COMPARE_WITH_TIMEOUT(mResults.size(), 1, testsupport::kPeerWaitMs);
        QVERIFY(clientAtRest());
        QCOMPARE(mResults.size(), 1);
        QCOMPARE(mResults[0].record.UserCall, QStringLiteral("Q1ABC"));
        // One key request and one lookup: the call made while busy was neither sent at once nor
        // kept for later.
        QCOMPARE(mServer.requestedPaths.size(), 2);
    }

    // Transport failures: the kind of failure, never Qt's error string.
    void transportFailures()
    {
        // An untrusted certificate: verification stays on.
        network::SetExtraCaCertificates({});
        QVERIFY(lookup(QStringLiteral("Q1ABC")));
        QVERIFY2(mResults.last().message.startsWith(QStringLiteral("QRZ key error: ")),
                 qPrintable(mResults.last().message));
        // The handshake fails before any HTTP is sent, so the user name and password in the key
        // request's address never reach the untrusted server.
        QVERIFY(mServer.requestLines.isEmpty());
        mServer.trust();

        // No answer within the (shortened) time-out: one failure.
        QRZClient::SetTransferTimeoutForTesting(300);
        // The key is answered and only the lookup meets silence, which is why the message below
        // speaks of the lookup and not of the key.
        mServer.enqueue(ScriptedReply::ok(qrz::keyReply(kKey)));
        mServer.enqueue(ScriptedReply::silent());
        newClient();
        QVERIFY(lookup(QStringLiteral("Q1ABC")));
        QVERIFY(clientAtRest());
        QCOMPARE(mResults.size(), 1);
        QCOMPARE(mResults[0].message, QStringLiteral("QRZ lookup error: operation timed out"));

        // Nothing listening.
        QTcpServer probe;
        // Port 0 lets the system pick a free port. Closing the listener then leaves a port number
        // that refuses connections.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        // Read while still listening, since serverPort() returns 0 after close().
        const quint16 closed = probe.serverPort();
        probe.close();
        QRZClient::SetServerForTesting(QUrl(QStringLiteral("https://127.0.0.1:%1").arg(closed)));
        newClient();
        QVERIFY(lookup(QStringLiteral("Q1ABC")));
        QCOMPARE(mResults[0].message, QStringLiteral("QRZ key error: connection refused"));

        // A base address that is not https makes no request at all.
        QRZClient::SetServerForTesting(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(mServer.serverPort())));
        // Earlier steps of this test did reach the server. Without clearing, the check for no
        // requests would see theirs.
        mServer.clearLog();
        newClient();
        QVERIFY(lookup(QStringLiteral("Q1ABC")));
        QCOMPARE(mResults[0].message, QStringLiteral("QRZ key error: service address is not https"));
        QVERIFY(mServer.requestLines.isEmpty());
        // Covers the log of all the failures above, as the file is removed only in init().
        QCOMPARE(LeakedSecret(ReadLog()), QString());
    }

    // A reply nested 30,000 levels deep (within the size cap) is refused
    // as malformed: the lookup fails with the reason, which the client
    // itself does not show.
    void hostileReplyFailsTheLookup()
    {
        // In place before the lookup, so that a message shown at any point during it would be
        // recorded.
        RecordingSeam seam;
        mServer.enqueue(ScriptedReply::ok(qrz::keyReply(kKey)));
        const QByteArray deep = QByteArray("<a>").repeated(30000) + QByteArray("</a>").repeated(30000);
        // The reply is 30,000 × 3 + 30,000 × 4 = 210,000 bytes. Were it over the cap, the size
        // check would refuse it first and the parser's limit would go untested.
        QVERIFY(deep.size() < QRZClient::kMaxReplyBytes);
        mServer.enqueue(ScriptedReply::ok(deep));
        QVERIFY(lookup(QStringLiteral("Q1ABC")));
        const QString expected = QStringLiteral("XML parse error: The reply has too many elements.");
        QCOMPARE(mResults[0].message, expected);
        QVERIFY(!mResults[0].ok && mResults[0].record == modQRZ::QRZRecord());
        QCOMPARE(seam.messages, QStringList());
        QVERIFY(!mClient->IsBusy());
    }

    void disposeWhileBusyReportsNothing()
    {
        mServer.enqueue(ScriptedReply::heldBack(qrz::keyReply(kKey))); // never answered
        // Ownership leaves the unique_ptr because Dispose() leads to the client's own deletion;
        // keeping it there would delete the object twice. The QPointer turns null when the object
        // is destroyed, which is what the wait below looks for.
        QPointer<QRZClient> client = mClient.release();
        client->LookupCallsign(QStringLiteral("Q1ABC"));
        client->Dispose();
        // Gone, it can report nothing more.
        QTRY_VERIFY_WITH_TIMEOUT(client.isNull(), testsupport::kPeerWaitMs);
        // The connection made in newClient() was never cut by the test, so a report sent on the
        // way out would have landed here.
        QVERIFY(mResults.isEmpty());
    }

    // Each lookup cycle has a client of its own; they all use the open
    // connection to the service: one TLS handshake, not one per request.
    void newClientsReuseTheOpenConnection()
    {
        // Connections must stay open between requests for this test; cleanup() switches this off
        // again.
        mServer.keepAlive = true;
        const int before = mServer.connectionsAccepted;
        for (const char* call : {"Q1ABC", "Q2XYZ"}) {
            mServer.enqueue(ScriptedReply::ok(qrz::keyReply(kKey)));
            mServer.enqueue(ScriptedReply::ok(qrz::callsignReply(call)));
            // A new client knows no session key, so each round makes two requests, four in total.
            // What the clients share is the connection, not the session.
            newClient();
            QVERIFY(lookup(QString::fromLatin1(call)));
            QVERIFY(mResults[0].ok);
            QCOMPARE(mResults[0].record.UserCall, QString::fromLatin1(call));
        }
        QCOMPARE(mServer.requestLines.size(), 4);
        // A connection an earlier lookup left open may serve them all.
        QVERIFY(mServer.connectionsAccepted - before <= 1);
    }
};

// The class is declared with Q_OBJECT in a .cpp file, so the moc output has to be included below
// it for the signals and slots to link.
ORV_TEST_MAIN(TestQRZClient)
#include "test_qrz_client.moc"
