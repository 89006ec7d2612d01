// The loopback HTTPS server's held replies, which tests use for "the reply
// is still out": a held reply is given only when the test releases it,
// other requests are answered meanwhile, and a release after the client has
// left harms nothing.
#include "Deadlines.h"
#include "LocalHttpsServer.h"
#include "TestMain.h"

#include <QSslConfiguration>

namespace {

using testsupport::LocalHttpsServer;
using testsupport::ScriptedReply;

// A client that trusts the server's certificate, with its request sent.
struct Client {
    QSslSocket socket;
    QByteArray received;

    Client(const LocalHttpsServer& server, const QByteArray& path)
    {
        QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
        trust.setCaCertificates({server.certificate});
        socket.setSslConfiguration(trust);
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.serverPort());
        socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }
    // Everything received so far.
    const QByteArray& read()
    {
        received += socket.readAll();
        return received;
    }
};

} // namespace

class TestLocalHttpsServer : public QObject {
    Q_OBJECT

    LocalHttpsServer server;

private Q_SLOTS:
    void initTestCase() { QVERIFY(server.start()); }

    void heldReplyWaitsForRelease()
    {
        server.enqueue(ScriptedReply::heldBack("first"));
        server.enqueue(ScriptedReply::ok("second"));
        Client held(server, "/held");
        QTRY_COMPARE_WITH_TIMEOUT(server.heldReplies(), 1, testsupport::kPeerWaitMs);
        QCOMPARE(server.requestedPaths, QList<QByteArray>{"/held"});

        // Another request is answered while the first is held...
        Client other(server, "/other");
        QTRY_VERIFY_WITH_TIMEOUT(other.read().endsWith("\r\n\r\nsecond"), testsupport::kPeerWaitMs);
        // ...and by then the held one has had nothing.
        QCOMPARE(held.read(), QByteArray());
        QCOMPARE(server.heldReplies(), 1);

        server.releaseHeld();
        QCOMPARE(server.heldReplies(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(held.read().endsWith("\r\n\r\nfirst"), testsupport::kPeerWaitMs);
        QVERIFY(held.received.startsWith("HTTP/1.1 200 "));
    }

    void releaseAfterTheClientLeft()
    {
        server.body = "default";
        server.enqueue(ScriptedReply::heldBack("never read"));
        {
            Client gone(server, "/gone");
            QTRY_COMPARE_WITH_TIMEOUT(server.heldReplies(), 1, testsupport::kPeerWaitMs);
            gone.socket.abort();
        }
        server.releaseHeld();
        QCOMPARE(server.heldReplies(), 0);
        // The server goes on serving.
        Client next(server, "/next");
        QTRY_VERIFY_WITH_TIMEOUT(next.read().endsWith("\r\n\r\ndefault"), testsupport::kPeerWaitMs);
    }
};

ORV_TEST_MAIN(TestLocalHttpsServer)
#include "test_local_https_server.moc"
