// The update check: version comparison, the update file's lines, and whole
// checks against a local HTTPS server (silent and manual, newer and not,
// failures), with the panel's indicator and the operator's dialogs.
#include "LocalHttpsServer.h"
#include "RecordingSeam.h"
#include "Deadlines.h"
#include "TestMain.h"
#include "WindowFixture.h"

#include "core/modLog.h"
#include "mainwindow/ConRightPanel.h"
#include "mainwindow/UpdateCheck.h"
#include "core/NetworkTrust.h"

#include <QLabel>
#include <QTemporaryDir>

namespace {

// Returns the whole log as text, or an empty string when the file cannot be opened. A check that a
// line is absent thus also holds when no log was written, while a check that a line is present
// fails. init() removes the file, so the text stems from the current data row.
QString readLog()
{
    QFile f(modLog::GetLogFile());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Finds a port on which nothing listens: port 0 lets the system pick a free one, and closing the
// probe gives it up again, so that a connection to it is refused. The number is read before
// close(), as a QTcpServer that has stopped listening reports port 0.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

// Runs the update check of a real main window against a server that lives as long as the test
// object. init() prepares address, trust, status and headers before each data row; cleanup()
// destroys the window and takes address and certificates back. The reply body is not reset, so a
// test that contacts the server sets mServer.body itself before the check starts.
class TestUpdateCheck : public QObject {
    Q_OBJECT

    testsupport::LocalHttpsServer mServer;
    QTemporaryDir mCertDir;

    // Starts a check and waits, with the event loop running, until none is pending; then dialogs,
    // indicator and log can be examined. A timeout records the failure and leaves this helper
    // only: the calling test goes on to its own comparisons.
    void runCheck(Window1& w, bool manual)
    {
        w.CheckForUpdate(manual);
        QTRY_VERIFY_WITH_TIMEOUT(!w.UpdateCheckPending(), testsupport::kPeerWaitMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase() skips the test functions of the whole class, those for parsing
        // and version comparison included.
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        QVERIFY(mServer.makeCertificate(mCertDir.path()));
        QVERIFY(mServer.listen(QHostAddress::LocalHost, 0));
    }

    // Runs before each data row, not just once for a test function. trust() is needed every time
    // because cleanup() clears the extra certificates.
    void init()
    {
        UpdateCheck::SetServerForTesting(mServer.baseUrl());
        mServer.trust();
        mServer.status = 200;
        mServer.headers.clear();
        QFile::remove(modLog::GetLogFile());
    }

    void cleanup()
    {
        Window1::destroyInstance();
        UpdateCheck::SetServerForTesting(QUrl());
        network::SetExtraCaCertificates({});
    }

    void versionComparison_data()
    {
        QTest::addColumn<QString>("remote");
        QTest::addColumn<bool>("newer");
        QTest::newRow("last part") << "3.0.0.4" << true;
        QTest::newRow("minor") << "3.1" << true;
        QTest::newRow("numeric, not text") << "3.0.0.10" << true;
        QTest::newRow("one more part") << "3.0.0.3.1" << true;
        QTest::newRow("leading number of a part") << "4.0beta" << true;
        QTest::newRow("blanks around") << "  3.0.0.5 " << true;
        QTest::newRow("same") << "3.0.0.3" << false;
        QTest::newRow("trailing zero") << "3.0.0.3.0" << false;
        QTest::newRow("shorter") << "3.0" << false;
        QTest::newRow("older") << "2.9.9.9" << false;
        QTest::newRow("leading letter counts as 0") << "v4" << false;
    }

    void versionComparison()
    {
        QFETCH(QString, remote);
        QTEST(Window1::IsVersionNewer(remote, QStringLiteral("3.0.0.3")), "newer");
    }

    // The two values are cut differently: a version ends at a second "=", so "3.1=beta" gives
    // "3.1", while an address keeps everything after the first one, since a query may hold more. A
    // key that does not occur leaves its value empty.
    void updateFileLines_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("url");
        QTest::newRow("CR LF") << "Version=3.1\r\nURLWindows=https://h/s.exe\r\n" << "3.1" << "https://h/s.exe";
        QTest::newRow("LF") << "Version=3.1\nURLWindows=https://h/s.exe\n" << "3.1" << "https://h/s.exe";
        QTest::newRow("CR") << "Version=3.1\rURLWindows=https://h/s.exe\r" << "3.1" << "https://h/s.exe";
        QTest::newRow("key in any case, trimmed") << "  vErSiOn= 3.2 \n urlwindows=https://h/a \n" << "3.2"
                                                  << "https://h/a";
        QTest::newRow("last line wins") << "Version=3.1\nVersion=3.3\n" << "3.3" << "";
        QTest::newRow("blank before = not recognised") << "Version =3.1\n" << "" << "";
        QTest::newRow("version ends at a further =") << "Version=3.1=beta\n" << "3.1" << "";
        QTest::newRow("address keeps its query") << "URLWindows=https://h/get?file=setup&v=2\n" << ""
                                                 << "https://h/get?file=setup&v=2";
        QTest::newRow("other lines ignored") << "# notes\nChanges=many\n" << "" << "";
    }

    void updateFileLines()
    {
        QFETCH(QString, body);
        const UpdateCheck::UpdateInfo info = UpdateCheck::ParseUpdateFile(body);
        QTEST(info.version, "version");
        QTEST(info.downloadUrl, "url");
    }

    // The indicator depends on the version alone: it shows for a newer one even when the check is
    // silent or the address is missing or refused. An answer of -1 means that no download dialog
    // is expected; 0 opens the address and 1 declines.
    void checkOutcomes_data()
    {
        QTest::addColumn<bool>("manual");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("answer");       // button chosen in the download dialog
        QTest::addColumn<QString>("message");  // expected message box (start), "" none
        QTest::addColumn<QString>("question"); // expected download dialog text, "" none
        QTest::addColumn<QString>("opened");   // address opened in the browser, "" none
        QTest::addColumn<QString>("indicator");// the indicator's text when shown, "" hidden

        const QString newer = QStringLiteral("Version=3.1\r\nURLWindows=https://example.org/OrvandelSetup.exe\r\n");
        const QString offer = QStringLiteral("Orvandel 3.1 is available.");
        const QString shown = QStringLiteral("Update Available (3.1)");
        QTest::newRow("silent, newer") << false << 200 << newer << -1 << "" << "" << "" << shown;
        QTest::newRow("silent, newer without address") << false << 200 << "Version=3.1" << -1 << "" << ""
                                                       << "" << shown;
        QTest::newRow("silent, current") << false << 200 << "Version=3.0.0.3" << -1 << "" << "" << "" << "";
        QTest::newRow("manual, current") << true << 200 << "Version=3.0.0.3" << -1
                                         << "You already have the latest version." << "" << "" << "";
        QTest::newRow("manual, newer, download") << true << 200 << newer << 0 << "" << offer
                                                 << "https://example.org/OrvandelSetup.exe" << shown;
        QTest::newRow("manual, newer, later") << true << 200 << newer << 1 << "" << offer << "" << shown;
        QTest::newRow("manual, address with query") << true << 200 << "Version=3.1\nURLWindows=https://e.org/get?file=setup"
                                                    << 0 << "" << offer << "https://e.org/get?file=setup" << shown;
        // The expected address is compared as a QUrl, which lowers scheme and host on both sides,
        // so the capitals make no difference.
        QTest::newRow("manual, scheme in capitals") << true << 200 << "Version=3.1\nURLWindows=HTTPS://E.ORG/S.EXE"
                                                    << 0 << "" << offer << "HTTPS://E.ORG/S.EXE" << shown;
        QTest::newRow("manual, no address") << true << 200 << "Version=3.1" << -1
                                            << "An update is available, but its download address could not be found."
                                            << "" << "" << shown;
        QTest::newRow("manual, plain http address") << true << 200 << "Version=3.1\nURLWindows=http://e.org/s.exe"
                                                    << -1 << "An update is available, but its download address is invalid."
                                                    << "" << "" << shown;
        QTest::newRow("manual, no version line") << true << 200 << "Versions=3.1" << -1 << "" << "" << "" << "";
        QTest::newRow("manual, 404") << true << 404 << "missing" << -1 << "Could not check for updates." << ""
                                     << "" << "";
        // The body is a complete file offering 3.1, so the hidden indicator shows that the body of
        // a 302 reply is not evaluated either.
        QTest::newRow("manual, redirect not followed") << true << 302 << newer << -1
                                                       << "Could not check for updates." << "" << "" << "";
        QTest::newRow("silent, 404") << false << 404 << "missing" << -1 << "" << "" << "" << "";
        // The reply begins with valid lines and exceeds the limit by just their length. The hidden
        // indicator shows that it is dropped whole instead of being read up to the limit.
        QTest::newRow("manual, reply too large") << true << 200 << newer + QString(Window1::kMaxUpdateReplyBytes, u'#')
                                                 << -1 << "Could not check for updates.\nreply too large" << "" << ""
                                                 << "";
    }

    // The server's reply and the dialog's answer are set before the window opens and the check
    // runs, since the check takes both while runCheck() waits.
    void checkOutcomes()
    {
        QFETCH(bool, manual);
        QFETCH(int, answer);
        QFETCH(QString, message);
        QFETCH(QString, question);
        QFETCH(QString, opened);
        QFETCH(QString, indicator);
        QFETCH(int, status);
        mServer.status = status;
        QFETCH(QString, body);
        mServer.body = body.toUtf8();
        if (status == 302)
            mServer.headers << qMakePair(QByteArray("Location"), QByteArray("https://127.0.0.1:1/elsewhere"));

        testsupport::RecordingSeam seam;
        if (answer >= 0)
            seam.answers << answer;
        Window1& w = testsupport::openMainWindow();
        runCheck(w, manual);

        // init() does not clear the list of requested paths, so earlier rows may have left
        // entries; the last one is the latest request.
        QCOMPARE(mServer.requestedPaths.last(), QByteArray("/qso-update.txt"));
        QCOMPARE(seam.messages.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QVERIFY2(seam.messages.first().startsWith(message), qPrintable(seam.messages.first()));
        QCOMPARE(seam.questions.size(), question.isEmpty() ? 0 : 1);
        if (!question.isEmpty())
            QVERIFY(seam.questions.first().startsWith(question + QLatin1Char('\n')
                                                      + QStringLiteral("Would you like to download the update now?")));
        QCOMPARE(seam.openedUrls, opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened)});
        QLabel* label = w.ConRightPanel1->lblUpdateAvailable;
        // isHidden() tells whether the label itself was hidden, whatever the state of its parents,
        // which isVisible() would mix in.
        QCOMPARE(!label->isHidden(), !indicator.isEmpty());
        if (!indicator.isEmpty())
            QCOMPARE(label->text(), indicator);
        // The flag must be down after a finished check of either kind, whatever its result.
        QVERIFY(!w.mShowNoUpdateMessage);

        const QString log = readLog();
        QCOMPARE(log.contains(QStringLiteral("Opening update URL: ")), !opened.isEmpty());
        // The verdict is logged just for a reply from which a version was read. "Versions=3.1"
        // does not contain "Version=", and the oversized body fails the length test, so both rows
        // are left out along with the error replies.
        if (status == 200 && body.contains(QLatin1String("Version=")) && body.size() < Window1::kMaxUpdateReplyBytes)
            QVERIFY(log.contains(QStringLiteral("Is newer: ")
                                 + (indicator.isEmpty() ? QStringLiteral("NO") : QStringLiteral("YES"))));
    }

    // The reply carries no download address, so a click on the indicator can lead only to the
    // server's base address. Both checks use the same window, which shows that a later result
    // takes the indicator back.
    void indicatorOpensMakersPageAndLaysOutPanel()
    {
        testsupport::RecordingSeam seam;
        mServer.body = "Version=3.1";
        Window1& w = testsupport::openMainWindow();
        runCheck(w, false);
        QLabel* label = w.ConRightPanel1->lblUpdateAvailable;
        QVERIFY(!label->isHidden());
        QVERIFY(label->y() > 0); // placed under the photo, no longer at -1000
        QTest::mouseClick(label, Qt::LeftButton);
        QCOMPARE(seam.openedUrls, QList<QUrl>{mServer.baseUrl()});

        // A later check that finds nothing newer hides it again.
        mServer.body = "Version=3.0.0.3";
        runCheck(w, false);
        QVERIFY(label->isHidden());
        QCOMPARE(label->y(), -1000);
    }

    void failuresTellOnlyAManualCheck_data()
    {
        QTest::addColumn<bool>("manual");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("manual, connection refused") << true << true << true;
        QTest::newRow("silent, connection refused") << false << true << true;
        QTest::newRow("manual, untrusted certificate") << true << false << false;
        QTest::newRow("silent, untrusted certificate") << false << false << false;
    }

    // The body offers 9.9, which would count as newer if it were ever read. The hidden indicator
    // and the absent "Remote version: " line therefore show that the check failed before the file
    // was evaluated.
    void failuresTellOnlyAManualCheck()
    {
        QFETCH(bool, manual);
        QFETCH(bool, refused);
        QFETCH(bool, trusted);
        mServer.body = "Version=9.9";
        if (refused)
            UpdateCheck::SetServerForTesting(QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(closedPort())));
        // init() has already trusted the server's certificate; without it the TLS handshake fails
        // although the server is running.
        if (!trusted)
            network::SetExtraCaCertificates({});
        testsupport::RecordingSeam seam;
        Window1& w = testsupport::openMainWindow();
        runCheck(w, manual);
        QVERIFY(w.ConRightPanel1->lblUpdateAvailable->isHidden());
        QVERIFY(!readLog().contains(QStringLiteral("Remote version: ")));
        QCOMPARE(seam.messages.size(), manual ? 1 : 0);
        if (manual)
            QVERIFY(seam.messages.first().startsWith(QStringLiteral("Could not check for updates.")));
    }

    // Taking the test address away leaves the build's own setting. If that names a host the test
    // is skipped, as the check would go out to it.
    void noHostConfigured()
    {
        UpdateCheck::SetServerForTesting(QUrl());
        if (UpdateCheck::UpdateFileUrl().isValid())
            QSKIP("this build names an update host");
        testsupport::RecordingSeam seam;
        Window1& w = testsupport::openMainWindow();
        // No event loop runs between the call and the next line: without an address the check must
        // be over when the call returns.
        w.CheckForUpdate(false);
        QVERIFY(!w.UpdateCheckPending());
        QVERIFY(seam.messages.isEmpty());
        w.CheckForUpdate(true);
        QVERIFY(!w.UpdateCheckPending());
        QCOMPARE(seam.messages.size(), 1);
        QVERIFY(seam.messages.first().startsWith(QStringLiteral("Could not check for updates.")));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the code that moc generates for it is included
// after its definition.
ORV_TEST_MAIN(TestUpdateCheck)
#include "test_update_check.moc"
