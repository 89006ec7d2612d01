// A card e-mail under way: a server that refuses it or never answers (the
// operator's message, the debug log's lines, nothing recorded on the
// contact), and another row selected while its card is written.
#include "MailSendFixture.h"
#include "Deadlines.h"
#include "TestMain.h"

#include "mainwindow/ConRightPanel.h"

#include <QLabel>
#include <QPushButton>

using namespace mailtest;

class TestSendFailures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { mail::SmtpClient::SetTimeoutsForTesting(0, 0); }

    // The reply that refused the login, the sender, the recipient or the
    // message is what the operator reads and what the log keeps.
    void refusals_data()
    {
        QTest::addColumn<QString>("auth");
        QTest::addColumn<QString>("refuse");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("message");
        const QString quota = "Mailbox unavailable. Daily user sending quota exceeded.";
        QTest::newRow("login 535 5.7.8") << "op:other" << "" << "535 5.7.8 Authentication credentials invalid"
                                         << "Authentication failed.\nPlease verify your email username and app "
                                            "password in Setup.";
        const auto refusal = [](const QString& stage, const QString& reply, const QString& message) {
            QTest::newRow(qPrintable(stage + " " + reply.left(3)))
                << "op:pw secret" << stage + "=" + reply << reply << message;
        };
        refusal("MAIL", "550 5.4.5 Daily user sending quota exceeded.", quota);
        refusal("MAIL", "450 4.7.0 Try again later", "SMTP error:\n4.7.0 Try again later");
        refusal("MAIL", "554 5.7.1 OutboundSpamException", quota);
        refusal("RCPT", "550 5.1.1 No such user", "SMTP error:\n5.1.1 No such user");
        refusal("RCPT", "450 4.2.1 Mailbox busy", "SMTP error:\n4.2.1 Mailbox busy");
        refusal("DATA", "554 5.7.1 Message rejected", "SMTP error:\n5.7.1 Message rejected");
        refusal("DATA", "550 5.4.5 Daily user sending quota exceeded.", quota);
        refusal("DATA", "450 4.3.0 Queue full", "SMTP error:\n4.3.0 Queue full");
    }
    void refusals()
    {
        QFETCH(QString, auth);
        QFETCH(QString, refuse);
        QFETCH(QString, reply);
        QFETCH(QString, message);
        testsupport::SmtpPeer peer({.mode = "starttls", .auth = auth, .refuse = refuse});
        Window1& w = OpenWindow({Contact("K1ABC")});
        UsePeer(peer, "STARTTLS");
        GiveLookup(w, "dx@example.net");
        testsupport::RecordingSeam seam;
        QVERIFY(w.SendCurrentEmail(true));
        QTRY_COMPARE_WITH_TIMEOUT(seam.messages, QStringList{message}, testsupport::kPeerWaitMs);
        QVERIFY(!w.mIsSending);
        QCOMPARE(Flags(1), QString());
        QVERIFY(SentStamp(1).isEmpty());
        QVERIFY(History().isEmpty());
        QVERIFY(peer.messages().isEmpty());
        QCOMPARE(listtest::StatusLine(w), QString("Batch stopped: email delivery failed."));
        QCOMPARE(w.btnSendEmail->text(), QString("Send"));

        const QString code = reply.left(3);
        const QString text = reply.mid(4);
        const QString log = testsupport::readText(modLog::GetLogFile());
        QVERIFY2(log.contains("Server ErrorID: " + code), qPrintable(log));
        QVERIFY2(log.contains("Server ErrorMessage: " + text), qPrintable(log));
        QVERIFY(log.contains("ServerError Subject: QSL K1ABC"));
    }

    // A server that offers no STARTTLS while Security asks for it (also when
    // read from another spelling): nothing leaves in the clear, and the
    // message names the setting, where it is and its other choices.
    void noStartTlsNamesTheSetting_data()
    {
        QTest::addColumn<QString>("security");
        QTest::newRow("STARTTLS") << "STARTTLS";
        QTest::newRow("lower case, blanks") << " starttls ";
    }
    void noStartTlsNamesTheSetting()
    {
        QFETCH(QString, security);
        testsupport::SmtpPeer peer({.mode = "plain", .auth = "op:pw secret"});
        Window1& w = OpenWindow({Contact("K1ABC")});
        UsePeer(peer, security);
        GiveLookup(w, "dx@example.net");
        testsupport::RecordingSeam seam;
        QVERIFY(w.SendCurrentEmail(true));
        QTRY_COMPARE_WITH_TIMEOUT(seam.messages.size(), 1, testsupport::kPeerWaitMs);
        const QString message = seam.messages.first();
        QVERIFY2(message.startsWith("SMTP error:\nSTARTTLS not supported.\n"), qPrintable(message));
        for (const char* part : {"Security", "Setup > Preferences.. (Mail tab)", "SSLTLS", "NONE"})
            QVERIFY2(message.contains(part), qPrintable(message));
        QVERIFY(peer.authAttempts().isEmpty());
        QVERIFY(peer.messages().isEmpty());
        QCOMPARE(Flags(1), QString());
        QVERIFY(History().isEmpty());
        QVERIFY(!w.mIsSending);
    }

    // A server that takes the message and then never answers: the send
    // fails with a readable message once the reply limit has passed.
    void silentAfterTheMessage()
    {
        testsupport::SmtpPeer peer({.mode = "plain", .auth = "op:pw secret", .silent = "data"});
        Window1& w = OpenWindow({Contact("K1ABC")});
        UsePeer(peer, "NONE");
        mail::SmtpClient::SetTimeoutsForTesting(0, 1);
        GiveLookup(w, "dx@example.net");
        testsupport::RecordingSeam seam;
        QVERIFY(w.SendCurrentEmail(true));
        QTRY_COMPARE_WITH_TIMEOUT(seam.messages.size(), 1, testsupport::kPeerWaitMs);
        QVERIFY2(seam.messages.first().startsWith("SMTP error:\nThe mail server did not answer in time"),
                 qPrintable(seam.messages.first()));
        QCOMPARE(peer.silences(), QStringList{"DATA"});
        QCOMPARE(Flags(1), QString());
        QVERIFY(History().isEmpty());
        QVERIFY(!w.mIsSending);
        QTRY_COMPARE_WITH_TIMEOUT(mail::SmtpClient::ActiveTransfers(), 0, testsupport::kPeerWaitMs);
    }

    // The message and what its delivery records describe the contact the
    // rules ran on, whatever is selected while its card's file is written.
    void anotherRowSelectedMeanwhile()
    {
        testsupport::SmtpPeer peer({.mode = "plain", .auth = "op:pw secret"});
        Window1& w = OpenWindow({Contact("K1ABC"), Contact("W1AW")});
        UsePeer(peer, "NONE");
        GiveLookup(w, "dx@example.net");
        testsupport::RecordingSeam seam;
        QVERIFY(w.SendCurrentEmail(true));
        w.lbContacts->setSelectedRowIndex(1);
        w.UpdateContactFromRow(1);
        GiveLookup(w, "other@example.net");
        QTRY_COMPARE_WITH_TIMEOUT(Flags(1), QString("M"), testsupport::kPeerWaitMs);
        QCOMPARE(Flags(2), QString());
        QCOMPARE(peer.messages().size(), 1);
        const QByteArray mail = peer.messages().first();
        QVERIFY(mail.contains("To: dx@example.net\r\n"));
        QVERIFY(mail.contains("Subject: QSL K1ABC\r\n"));
        QCOMPARE(History().size(), 1);
        QVERIFY(History().first().startsWith("K1ABC|"));
        QVERIFY(History().first().contains("|dx@example.net|Mailed|"));
        QVERIFY(seam.messages.isEmpty());
    }
};

ORV_TEST_MAIN(TestSendFailures)
#include "test_send_failures.moc"
