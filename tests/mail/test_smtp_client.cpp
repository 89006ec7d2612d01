/*
 * Runs mail::SmtpClient against servers on the local machine and checks which signals it emits and
 * what the server received. Run() connects handlers that write into an Outcome, starts the client
 * and waits until no transfer is active; the test then compares the Outcome with its data row and
 * with what the peer recorded. Transfers have threads of their own, but the signals they post and
 * ScriptedPeer's answers need the test thread's events, so the waits must run them. The CA file,
 * the time limits and the count of transfers are static in the client, hence shared by the tests:
 * limits are put back after use.
 */
#include "CheckMail.h"
#include "Deadlines.h"
#include "TestMain.h"
#include "SmtpPeer.h"

#include "mail/SmtpClient.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

using mailtest::CheckMail;
using testsupport::SmtpPeer;

namespace {

// What one client reported: every signal, in order.
struct Outcome {
    // Kept as a list, not a last value, so that a second signal or a wrong order fails the
    // comparison with the one name expected.
    QStringList signalNames;
    int code = 0;
    QString text;
    // Set by error() only, as `code` is by serverError(); `text` is written by both, so read it
    // together with signalNames.
    int number = 0;
};

// The handlers keep a reference to `o`, so it must stay alive for as long as the client can still
// emit.
void Record(mail::SmtpClient& client, Outcome& o)
{
    QObject::connect(&client, &mail::SmtpClient::sent, [&o](mail::SmtpClient*) { o.signalNames << "sent"; });
    QObject::connect(&client, &mail::SmtpClient::serverError,
                     [&o](mail::SmtpClient*, int code, const QString& text) {
                         o.signalNames << "serverError";
                         o.code = code;
                         o.text = text;
                     });
    QObject::connect(&client, &mail::SmtpClient::error,
                     [&o](mail::SmtpClient*, const QString& message, int number) {
                         o.signalNames << "error";
                         o.text = message;
                         o.number = number;
                     });
}

// Once every transfer's thread has ended, whatever it reported has been
// posted: deliver it.
bool AllTransfersEnded(int waitMs = testsupport::kPeerWaitMs)
{
    // The count covers the transfers of all clients, so one left over from an earlier test would
    // hold up this wait too. qWaitFor returns as soon as the count is zero, perhaps before the
    // last posted signals were handled, which is why they are sent explicitly next.
    const bool ended = QTest::qWaitFor([] { return mail::SmtpClient::ActiveTransfers() == 0; }, waitMs);
    QCoreApplication::sendPostedEvents();
    return ended;
}

// Turns each mishap into an extra entry in signalNames, so that a caller's single comparison
// catches it and prints it. A client that emitted error() within start() would give "inside
// start", "error" instead of "error".
Outcome Run(mail::SmtpClient& client)
{
    Outcome o;
    Record(client, o);
    if (!client.start()) {
        o.signalNames << "start failed";
        return o;
    }
    // Nothing leaves inside start().
    if (!o.signalNames.isEmpty())
        o.signalNames.prepend("inside start");
    // This wait must come before the return: the handlers write into the local `o`.
    if (!AllTransfersEnded())
        o.signalNames << "still running";
    return o;
}

// The values are repeated as literals in delivers(), so change both together.
mail::Message SampleMessage()
{
    mail::Message m;
    m.from = QStringLiteral("me@example.org");
    m.to = QStringLiteral("dx@example.net");
    m.subject = QString::fromUtf8("QSL K1ABC \u00E9t\u00E9 \u2013 73");
    // The 1200 x's form one line beyond the 998 characters mail allows, so the text arrives whole
    // only if the client encodes it in shorter lines.
    m.plain = QString::fromUtf8("Tnx QSO \u00E9\r\n") + QString(1200, QLatin1Char('x'));
    m.html = QString::fromUtf8("<p>Tnx QSO \u00E9</p>");
    // Bytes of 0xFF are neither ASCII nor valid UTF-8, so the attachment cannot pass as text.
    m.attachments << mail::Attachment{QByteArray(5000, '\xFF'), QStringLiteral("K1ABC_20240501.jpg"),
                                      QStringLiteral("image/jpeg")};
    return m;
}

// The default password begins and ends with a space, matching the "op: secret " given to SmtpPeer:
// a client that trimmed it would fail to log in.
void Configure(mail::SmtpClient& c, int port, mail::Security security, const QString& user = "op",
               const QString& password = " secret ")
{
    c.host = "127.0.0.1";
    c.port = port;
    c.username = user;
    c.password = password;
    c.security = security;
    c.setMessage(SampleMessage());
}

// A scripted peer: answers each connection with the given bytes, then
// closes, or keeps silent when told to.
class ScriptedPeer : public QObject {
public:
    explicit ScriptedPeer(QByteArray greeting, bool close) : mGreeting(std::move(greeting)), mClose(close)
    {
        // Port 0 lets the system choose a free port, which port() reads back, so tests do not
        // collide over a fixed one.
        mServer.listen(QHostAddress::LocalHost, 0);
        // Runs on the test's thread, so a connection is answered only once the test waits and
        // events run.
        connect(&mServer, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* s = mServer.nextPendingConnection();
            s->write(mGreeting);
            s->flush();
            // disconnectFromHost() closes only after pending bytes are written, so the greeting is
            // not cut off. Without it the socket stays open, owned by the server, until the peer
            // goes.
            if (mClose)
                s->disconnectFromHost();
        });
    }
    int port() const { return mServer.serverPort(); }

private:
    QTcpServer mServer;
    QByteArray mGreeting;
    bool mClose;
};

} // namespace

class TestSmtpClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A failure here makes Qt Test skip all the test functions, which would otherwise fail one
        // by one for lack of certificates.
        QVERIFY(testsupport::TestCertificates::get().ok);
        mail::SmtpClient::SetCaFileForTesting(testsupport::TestCertificates::get().caFile());
    }
    // Runs after each data row, also one that a failed check left early, so short limits do not
    // reach the next row.
    void cleanup() { mail::SmtpClient::SetTimeoutsForTesting(0, 0); }

    void securityFromSetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("security");
        // The spaces and the lower case are deliberate: the setting has to be recognised despite
        // both.
        QTest::newRow("ssltls any case") << " ssltls " << int(mail::Security::ImplicitTls);
        QTest::newRow("starttls") << "STARTTLS" << int(mail::Security::StartTlsRequired);
        QTest::newRow("empty") << "" << int(mail::Security::StartTlsRequired);
        // An unrecognised setting, like an empty one, must give the strict choice, so a typing
        // error cannot lead to a login without TLS.
        QTest::newRow("unknown") << "TLS1.3" << int(mail::Security::StartTlsRequired);
        // "none" still means an upgrade when the server offers one; delivers() has a row for each
        // outcome.
        QTest::newRow("none") << "none" << int(mail::Security::StartTlsIfOffered);
    }
    void securityFromSetting()
    {
        QFETCH(QString, setting);
        QFETCH(int, security);
        QCOMPARE(int(mail::SecurityFromSetting(setting)), security);
    }

    // Delivery with login over each connection kind; the message's
    // structure as a mail reader sees it.
    void delivers_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("security");
        QTest::addColumn<QString>("authLine");
        QTest::newRow("NONE, no TLS offered") << "plain" << int(mail::Security::StartTlsIfOffered)
                                              << "tls=0 ok=1";
        QTest::newRow("SSLTLS") << "ssl" << int(mail::Security::ImplicitTls) << "tls=1 ok=1";
        QTest::newRow("STARTTLS") << "starttls" << int(mail::Security::StartTlsRequired) << "tls=1 ok=1";
        QTest::newRow("NONE upgrades when offered")
            << "starttls" << int(mail::Security::StartTlsIfOffered) << "tls=1 ok=1";
    }
    void delivers()
    {
        QFETCH(QString, mode);
        QFETCH(int, security);
        QFETCH(QString, authLine);
        SmtpPeer peer({.mode = mode, .auth = "op: secret "});
        QVERIFY(peer.port() > 0);
        mail::SmtpClient client;
        Configure(client, peer.port(), mail::Security(security));
        const Outcome o = Run(client);
        QCOMPARE(o.signalNames, QStringList{"sent"});
        QCOMPARE(peer.messages().size(), 1);
        const QStringList auth = peer.authAttempts();
        // One attempt exactly: the client may not send its login a second time, even when the
        // delivery succeeds.
        QCOMPARE(auth.size(), 1);
        QVERIFY2(auth[0].endsWith(authLine), qPrintable(auth[0]));

        const QStringList facts = CheckMail(peer.messages().first());
        QVERIFY2(facts.contains("crlf=1"), qPrintable(facts.join('\n')));
        QVERIFY(facts.contains(QString::fromUtf8("subject=QSL K1ABC \u00E9t\u00E9 \u2013 73")));
        QVERIFY(facts.contains("from=me@example.org"));
        QVERIFY(facts.contains("to=dx@example.net"));
        QVERIFY(facts.contains("date=1"));
        QVERIFY(facts.contains("message-id=1"));
        QVERIFY(facts.contains("part=multipart/mixed"));
        QVERIFY(facts.contains("part=multipart/alternative"));
        // The doubled backslash expects a backslash and an n as two characters: CheckMail writes a
        // line break in the text that way.
        QVERIFY(facts.contains(QString::fromUtf8("text/plain=Tnx QSO \u00E9\\n") + QString(1200, 'x')));
        QVERIFY(facts.contains(QString::fromUtf8("text/html=<p>Tnx QSO \u00E9</p>")));
        QVERIFY(facts.contains("attachment=K1ABC_20240501.jpg image/jpeg 5000"));
        // The plain part comes before the HTML part (readers show the last they can).
        QVERIFY(facts.indexOf(QRegularExpression("^text/plain=.*")) < facts.indexOf(QRegularExpression("^text/html=.*")));
    }

    // The reply that refused the login, the sender, the recipient or the
    // message is the one reported, not the reply to the QUIT that follows.
    void serverRefusals_data()
    {
        // `auth` is the login the peer accepts, and `refuse` names a command and the reply to it.
        // "RCPT=450 4.2.1 Mailbox busy" must come back as code 450 and text "4.2.1 Mailbox busy".
        QTest::addColumn<QString>("auth");
        QTest::addColumn<QString>("refuse");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // Nothing is refused by script here: the client's " secret " simply differs from the
        // peer's "other".
        QTest::newRow("wrong password") << "op:other" << "" << 535 << "5.7.8 Authentication credentials invalid";
        QTest::newRow("MAIL 550 quota") << "op: secret " << "MAIL=550 5.4.5 Daily user sending quota exceeded."
                                        << 550 << "5.4.5 Daily user sending quota exceeded.";
        // Temporary 4xx replies are expected to end the transfer just as the permanent 5xx ones
        // do, with a single serverError and no second try.
        QTest::newRow("MAIL 450") << "op: secret " << "MAIL=450 4.7.0 Try again later" << 450
                                  << "4.7.0 Try again later";
        QTest::newRow("RCPT 550") << "op: secret " << "RCPT=550 5.1.1 No such user" << 550 << "5.1.1 No such user";
        QTest::newRow("RCPT 450") << "op: secret " << "RCPT=450 4.2.1 Mailbox busy" << 450 << "4.2.1 Mailbox busy";
        QTest::newRow("DATA 554") << "op: secret " << "DATA=554 5.7.1 Message rejected" << 554
                                  << "5.7.1 Message rejected";
        QTest::newRow("DATA 550 quota") << "op: secret " << "DATA=550 5.4.5 Daily user sending quota exceeded."
                                        << 550 << "5.4.5 Daily user sending quota exceeded.";
        QTest::newRow("DATA 450") << "op: secret " << "DATA=450 4.3.0 Queue full" << 450 << "4.3.0 Queue full";
    }
    void serverRefusals()
    {
        QFETCH(QString, auth);
        QFETCH(QString, refuse);
        QFETCH(int, code);
        QFETCH(QString, text);
        SmtpPeer peer({.mode = "starttls", .auth = auth, .refuse = refuse});
        mail::SmtpClient client;
        Configure(client, peer.port(), mail::Security::StartTlsRequired);
        const Outcome o = Run(client);
        QCOMPARE(o.signalNames, QStringList{"serverError"});
        QCOMPARE(o.code, code);
        QCOMPARE(o.text, text);
        // Holds for the DATA rows too: a message refused at that stage must not count as received.
        QVERIFY(peer.messages().isEmpty());
    }

    // A server that never answers: the window's thread never waits for it,
    // the transfer ends within its limits, and the program's exit stops it.
    void silentServers_data()
    {
        QTest::addColumn<QString>("silent");
        QTest::addColumn<int>("replySeconds");
        QTest::addColumn<int>("quitMs");
        QTest::addColumn<bool>("exitStops");
        QTest::addColumn<QString>("signalName");
        // Each row's other limit is longer than the test waits: only the
        // one named can end the transfer.
        QTest::newRow("QUIT unanswered") << "quit" << 600 << 300 << false << "sent";
        // The message was already accepted when QUIT goes unanswered, so the outcome remains
        // "sent" although the transfer is stopped.
        QTest::newRow("QUIT unanswered at exit") << "quit" << 600 << 600000 << true << "sent";
        QTest::newRow("message unanswered") << "data" << 1 << 600000 << false << "error";
        // An empty signalName stands for no signal at all: a transfer stopped at exit reports
        // nothing.
        QTest::newRow("message unanswered at exit") << "data" << 600 << 600000 << true << "";
    }
    void silentServers()
    {
        QFETCH(QString, silent);
        QFETCH(int, replySeconds);
        QFETCH(int, quitMs);
        QFETCH(bool, exitStops);
        QFETCH(QString, signalName);
        mail::SmtpClient::SetTimeoutsForTesting(0, replySeconds, quitMs);
        SmtpPeer peer({.mode = "plain", .auth = "op: secret ", .silent = silent});
        mail::SmtpClient client;
        Configure(client, peer.port(), mail::Security::StartTlsIfOffered);
        Outcome o;
        Record(client, o);
        QVERIFY(client.start());
        // Put back while the transfer still runs, so the row passes only if the transfer took its
        // limits by the time start() returned.
        mail::SmtpClient::SetTimeoutsForTesting(0, 0);
        const QString stage = silent.toUpper();
        // Wait until the peer has reached its silent stage; otherwise the stop below could hit the
        // transfer at an earlier one.
        QTRY_VERIFY_WITH_TIMEOUT(peer.silences().contains(stage), testsupport::kPeerWaitMs);
        // In the exit row the QUIT limit is 600000 ms, so this passes only if sent() is emitted
        // while the transfer still waits for the reply to QUIT.
        if (signalName == "sent")
            QTRY_VERIFY_WITH_TIMEOUT(!o.signalNames.isEmpty(), testsupport::kPeerWaitMs);
        if (exitStops)
            QVERIFY(mail::SmtpClient::StopAllTransfers(5000));
        QVERIFY(AllTransfersEnded());
        QCOMPARE(o.signalNames, signalName.isEmpty() ? QStringList() : QStringList{signalName});
        // Silence at QUIT comes after the message was taken, silence at DATA before, hence 1 and
        // 0.
        QCOMPARE(peer.messages().size(), silent == "quit" ? 1 : 0);
        if (signalName == "error")
            QVERIFY2(o.text.contains("did not answer in time"), qPrintable(o.text));
    }

    // Without TLS the password never leaves: STARTTLS required but not
    // offered, or a certificate the test CA did not sign.
    void noLoginWithoutTls_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("untrusted");
        QTest::addColumn<int>("security");
        QTest::newRow("STARTTLS not offered") << "plain" << false << int(mail::Security::StartTlsRequired);
        // The peer does offer TLS here, but the client trusts only the CA set in initTestCase(),
        // so the handshake has to fail before any login.
        QTest::newRow("untrusted STARTTLS") << "starttls" << true << int(mail::Security::StartTlsRequired);
        QTest::newRow("untrusted SSLTLS") << "ssl" << true << int(mail::Security::ImplicitTls);
    }
    void noLoginWithoutTls()
    {
        QFETCH(QString, mode);
        QFETCH(bool, untrusted);
        QFETCH(int, security);
        SmtpPeer peer({.mode = mode, .auth = "op: secret ", .untrusted = untrusted});
        mail::SmtpClient client;
        Configure(client, peer.port(), mail::Security(security));
        const Outcome o = Run(client);
        // error(), not serverError(): the client itself gives up, without a refusal from the
        // server.
        QCOMPARE(o.signalNames, QStringList{"error"});
        QVERIFY(o.number != 0);
        QVERIFY(!o.text.isEmpty());
        QVERIFY(peer.authAttempts().isEmpty());
        QVERIFY(peer.messages().isEmpty());
    }

    // Scripted replies: each ends in exactly one signal.
    void scriptedPeers_data()
    {
        QTest::addColumn<QByteArray>("greeting");
        QTest::addColumn<bool>("close");
        QTest::addColumn<QString>("signalName");
        QTest::addColumn<QString>("text");
        // Code and separator are removed from each line and the rest joined with CRLF, with none
        // at the end: "554-Go away" and "554 5.7.1 Not today" become "Go away" and "5.7.1 Not
        // today".
        QTest::newRow("multi-line refusal") << QByteArray("554-Go away\r\n554 5.7.1 Not today\r\n") << true
                                            << "serverError" << "Go away\r\n5.7.1 Not today";
        // Each of the two invalid bytes becomes one replacement character, and the text around
        // them is kept.
        QTest::newRow("invalid UTF-8") << QByteArray("554 bad \xFF\xFE bytes\r\n") << true << "serverError"
                                       << QString::fromUtf8("bad \uFFFD\uFFFD bytes");
        QTest::newRow("dropped connection") << QByteArray() << true << "error" << QString();
        QTest::newRow("silence") << QByteArray() << false << "error" << QString();
    }
    void scriptedPeers()
    {
        QFETCH(QByteArray, greeting);
        QFETCH(bool, close);
        QFETCH(QString, signalName);
        QFETCH(QString, text);
        // The silent peer never closes, so its row ends only through these limits; the second is
        // in seconds.
        mail::SmtpClient::SetTimeoutsForTesting(1500, 2);
        ScriptedPeer peer(greeting, close);
        mail::SmtpClient client;
        Configure(client, peer.port(), mail::Security::StartTlsIfOffered);
        const Outcome o = Run(client);
        mail::SmtpClient::SetTimeoutsForTesting(0, 0);
        QCOMPARE(o.signalNames, QStringList{signalName});
        // An empty `text` means that the row leaves the wording open, not that the message must be
        // empty.
        if (!text.isEmpty())
            QCOMPARE(o.text, text);
    }

    // A client dropped before its outcome stops its transfer and reports
    // nothing.
    void destroyedBeforeTheEndSendsNothing()
    {
        ScriptedPeer peer(QByteArray(), false);
        // Declared outside the block so that it outlives the client and can be examined after the
        // client is destroyed.
        Outcome o;
        {
            mail::SmtpClient client;
            Configure(client, peer.port(), mail::Security::StartTlsIfOffered);
            Record(client, o);
            QVERIFY(client.start());
        }
        // This also delivers posted events, so a signal that slipped out late would be seen by the
        // check that follows.
        QVERIFY(AllTransfersEnded());
        QVERIFY(o.signalNames.isEmpty());
    }
};

// The .moc included next holds the meta-object code of the Q_OBJECT class defined in this source
// file; without it the program would not link.
ORV_TEST_MAIN(TestSmtpClient)
#include "test_smtp_client.moc"
