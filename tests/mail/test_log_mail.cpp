// Logs > Send Log File against a loopback SMTP server.
#include "Deadlines.h"
#include "TestMain.h"
#include "SmtpPeer.h"
#include "TestFiles.h"

#include "core/modLog.h"
#include "core/modSettings.h"
#include "mail/MailConfig.h"
#include "mainwindow/Window1.h"

#include <QFileInfo>

// RecordingSeam collects the message texts and opened URLs of SendLogFile, and SmtpPeer collects
// the mail. The log file is both the thing sent and the place where the command writes its own
// progress, so the order of writes and measurements matters here.
class TestLogMail : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The log is removed so that a test starts without one. With no callsign set, the subject and
    // body are expected to say UNKNOWN.
    void init()
    {
        QFile::remove(modLog::GetLogFile());
        modSettings::UserCallsign.clear();
        modSettings::FromEmail = "op@example.org";
        modSettings::EmailSMTPServer = "127.0.0.1";
        modSettings::EmailUsername.clear();
        modSettings::EmailPassword.clear();
        modSettings::EmailSMTPSecurity = "none";
        mail::SetSupportAddressForTesting("support@example.org");
    }

    void noLogYet()
    {
        testsupport::RecordingSeam seam;
        Window1::instance().SendLogFile();
        QCOMPARE(seam.messages, QStringList{"Log file not found."});
        QVERIFY(seam.openedUrls.isEmpty());
    }

    void mailsTheLogAsItWas()
    {
        testsupport::SmtpPeer peer({});
        QVERIFY(peer.port() > 0);
        // The port is known once the peer has been constructed, so the setting can be filled in
        // only now.
        modSettings::EmailSMTPPort = peer.port();
        modLog::Write("Before the send", true);
        // Measured before the command runs, because the command adds lines to the same file.
        const qint64 sizeBefore = QFileInfo(modLog::GetLogFile()).size();

        testsupport::RecordingSeam seam;
        Window1::instance().SendLogFile();
        QCOMPARE(seam.messages, QStringList{"Attempted to send log email."});
        QCOMPARE(seam.openedUrls, QList<QUrl>{QUrl::fromLocalFile(modLog::GetLogFile())});
        QVERIFY(peer.messages().isEmpty()); // delivered after the command has returned
        QTRY_COMPARE_WITH_TIMEOUT(peer.messages().size(), 1, testsupport::kPeerWaitMs);

        const QByteArray mail = peer.messages().first();
        QVERIFY(mail.contains("Subject: Orvandel Log - UNKNOWN - Linux\r\n"));
        QVERIFY(mail.contains("Callsign: UNKNOWN\r\nPlatform: Linux\r\nVersion: "));
        QVERIFY(mail.contains("filename=\"DebugLog.txt\""));
        QVERIFY(mail.contains("Content-Type: text/plain\r\n"));
        // The attachment is the log from before "Sending log file...".
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::readText(modLog::GetLogFile()).contains("Log file sent."), testsupport::kPeerWaitMs);
        const QString log = testsupport::readText(modLog::GetLogFile());
        QVERIFY(log.contains("Sending log file..."));
        const qsizetype start = mail.indexOf("filename=\"DebugLog.txt\"");
        // The attachment's data starts after the blank line that ends its part headers, hence the
        // 4 for two CR LF pairs, and stops at the next boundary. Base64 has no hyphen, so the
        // search for the boundary cannot stop inside the data.
        const qsizetype body = mail.indexOf("\r\n\r\n", start) + 4;
        const qsizetype end = mail.indexOf("\r\n--", body);
        const QByteArray attached = QByteArray::fromBase64(mail.mid(body, end - body).replace("\r\n", ""));
        QCOMPARE(attached.size(), sizeBefore);
        QVERIFY(attached.contains("Before the send"));
        QVERIFY(!attached.contains("Sending log file..."));
    }

    void noSupportAddressOpensTheLogAgain()
    {
        mail::SetSupportAddressForTesting(QString(""));
        modLog::Write("something", true);
        testsupport::RecordingSeam seam;
        Window1::instance().SendLogFile();
        QCOMPARE(seam.messages, QStringList{"Could not send log email.\nThe log file will be opened so you can "
                                            "attach it manually."});
        // One opening more than in the successful send: the log is shown again along with the
        // message about attaching it by hand.
        QCOMPARE(seam.openedUrls.size(), 2);
    }
};

ORV_TEST_MAIN(TestLogMail)
#include "test_log_mail.moc"
