// The park list download against a loopback HTTPS server: a good list
// replaces the working copy and is in use at once; every failure leaves the
// file, the parks in use and the status line as they were.
#include "LocalHttpsServer.h"
#include "RecordingSeam.h"
#include "Deadlines.h"
#include "TestMain.h"
#include "../mainwindow/WindowFixture.h"

#include "core/modPaths.h"
#include "mainwindow/ConRightPanel.h"
#include "pota/modPOTA.h"

#include <QLabel>
#include <QNetworkReply>

// Lets a scripted reply be a column of the test data. The macro has to stand at global scope,
// outside the unnamed namespace below.
Q_DECLARE_METATYPE(testsupport::ScriptedReply)

namespace {

// K-0001 is in both lists with different grids and K-9999 only in the new one, so two lookups tell
// which list is in use.
const QByteArray kOldList = "reference,grid\nK-0001,FN54VH\n";
const QByteArray kNewList = "\"reference\",\"name\",\"locationDesc\",\"grid\"\n"
                            "\"K-0001\",\"Acadia National Park\",\"US-ME\",\"FN54VI\"\n"
                            "\"K-9999\",\"New Park\",\"US-XX\",\"EM00AA\"\n";

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

} // namespace

// One server and one main window serve all the tests. A test queues its replies first, starts the
// download through the window and then waits for the message the seam records.
class TestParkDownload : public QObject {
    Q_OBJECT

    testsupport::LocalHttpsServer server;
    Window1* w = nullptr;

    QString status() const { return w->ConRightPanel1->lblProcessStatus->text(); }
    // The window's replies from this server: a request is one from the
    // moment it is asked for until its end has been handled.
    QList<QNetworkReply*> parkListReplies() const
    {
        QList<QNetworkReply*> replies = w->findChildren<QNetworkReply*>();
        // The port marks the requests meant for this server; any others the window may have
        // running are left out.
        replies.removeIf([this](QNetworkReply* r) { return r->url().port() != server.serverPort(); });
        return replies;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Skipping here skips every test of the class.
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        QVERIFY(server.start());
        w = &testsupport::openMainWindow();
    }

    void init()
    {
        // Runs before each data row and undoes what the tests change: the http address, the short
        // timeout, and replies or log entries left over from a test that stopped early.
        server.trust();
        modPOTA::WebBaseUrl = server.baseUrl().toString();
        modPOTA::ParkListTimeoutMs = 60000;
        server.queue.clear();
        server.clearLog();
    }

    // Closes the connections that silent replies have kept open, so that none is carried into the
    // next test.
    void cleanup() { server.dropSilentConnections(); }

    void goodListReplacesTheWorkingCopy()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        server.enqueue(testsupport::ScriptedReply::ok(kNewList));
        w->UpdatePOTAParksDatabase();
        // Read before any events are processed, so the answer cannot have arrived and the line
        // must still show the running download.
        QCOMPARE(status(), QString("Downloading POTA parks..."));
        // The message is the signal to go on: file, parks and status line are all checked right
        // after it without further waiting.
        QTRY_COMPARE_WITH_TIMEOUT(seam.messages, QStringList{"POTA parks database updated successfully."}, testsupport::kPeerWaitMs);
        QCOMPARE(server.requestLines, QList<QByteArray>{"GET /all_parks_ext.csv HTTP/1.1"});
        QVERIFY(server.requestHeads.value(0).contains("\r\nUser-Agent: Orvandel\r\n"));
        QCOMPARE(readFile(folders.appData() + "/all_parks_ext.csv"), kNewList);
        QCOMPARE(modPOTA::LookupParkGrid("K-9999"), QString("EM00AA"));
        // The old list has no name column, so this name can only come from the new one; the
        // reference is asked in lower case.
        QCOMPARE(modPOTA::LookupParkName("k-0001"), QString("Acadia National Park"));
        QCOMPARE(status(), QString("POTA parks updated."));
    }

    void failuresKeepFileAndParks_data()
    {
        QTest::addColumn<testsupport::ScriptedReply>("reply");
        QTest::addColumn<bool>("appDataWritable");
        QTest::addColumn<QString>("message");
        const QString notSaved = "Could not save POTA parks file:\n";
        testsupport::ScriptedReply html = testsupport::ScriptedReply::ok("<!DOCTYPE html><html><body>Parks"
                                                                         "</body></html>");
        html.contentType = "text/html";
        // The message column holds only the beginning of the expected text.
        QTest::newRow("404") << testsupport::ScriptedReply::withStatus(404, "Not found") << true
                             << "POTA parks update failed. HTTP status: 404";
        QTest::newRow("200 HTML") << html << true
                                  << notSaved + "The list has no \"reference\" and \"grid\" columns.";
        QTest::newRow("empty 200") << testsupport::ScriptedReply::ok("") << true << notSaved + "The list is empty.";
        QTest::newRow("header only") << testsupport::ScriptedReply::ok("reference,grid\n\n") << true
                                     << notSaved + "The list holds no parks.";
        // The body starts with a valid list and exceeds the limit by the length of that list, so
        // only its size can be the reason for refusing it.
        QTest::newRow("over 64 MB") << testsupport::ScriptedReply::ok(
                                           kNewList + QByteArray(modPOTA::kMaxParkListBytes, 'x'))
                                    << true << notSaved + "The list is larger than 64 MB.";
        // The announced length is one byte over the limit while the body is short, so the
        // announcement alone must be enough to refuse it.
        QTest::newRow("declared over 64 MB")
            << testsupport::ScriptedReply::declaring(modPOTA::kMaxParkListBytes + 1, kNewList) << true
            << notSaved + "The list is larger than 64 MB.";
        // No end ever comes, so the download has to stop by itself once the limit is passed.
        QTest::newRow("endless") << testsupport::ScriptedReply::endlessBody(kNewList.repeated(2000)) << true
                                 << notSaved + "The list is larger than 64 MB.";
        QTest::newRow("stall") << testsupport::ScriptedReply::silent() << true
                               << "POTA parks update failed:\noperation timed out";
        // The reason that follows depends on the system, so the row names only the fixed first
        // line.
        QTest::newRow("app-data folder unusable") << testsupport::ScriptedReply::ok(kNewList) << false
                                                  << notSaved;
    }
    void failuresKeepFileAndParks()
    {
        QFETCH(testsupport::ScriptedReply, reply);
        QFETCH(bool, appDataWritable);
        QFETCH(QString, message);
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        // The working copy in use before the download; where the
        // application-data folder can't be made, a file stands in its way.
        const QString working = folders.appData() + "/all_parks_ext.csv";
        // In the unusable row only the parent folder is made, and the file opened next takes the
        // place of the application-data folder itself.
        QDir().mkpath(appDataWritable ? folders.appData() : QFileInfo(folders.appData()).path());
        QFile file(appDataWritable ? working : folders.appData());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kOldList);
        file.close();
        // Loaded from wherever the file was written, so the old parks are in use in both kinds of
        // row.
        modPOTA::LoadParkCSV(file.fileName());
        const QByteArray before = readFile(working);
        // The download overwrites this line with its own text, so finding it again at the end
        // shows that it was put back.
        w->ConRightPanel1->lblProcessStatus->setText("Records: 5   Selected: 1");
        // Only the silent server waits out the timeout; a large list on a
        // busy machine may pause longer than that between its pieces.
        modPOTA::ParkListTimeoutMs = QTest::currentDataTag() == QLatin1String("stall") ? 500 : 60000;

        server.enqueue(reply);
        w->UpdatePOTAParksDatabase();
        QTRY_COMPARE_WITH_TIMEOUT(seam.messages.size(), 1, testsupport::kPeerWaitMs);
        QVERIFY2(seam.messages.first().startsWith(message), qPrintable(seam.messages.first()));
        QCOMPARE(readFile(working), before);
        // FN54VH is the old grid; FN54VI here would mean that a refused list had been put in use.
        QCOMPARE(modPOTA::LookupParkGrid("K-0001"), QString("FN54VH"));
        QCOMPARE(modPOTA::LookupParkGrid("K-9999"), QString());
        QCOMPARE(status(), QString("Records: 5   Selected: 1"));
    }

    void newStartAbortsTheRunningOne()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        w->ConRightPanel1->lblProcessStatus->setText("Ready");
        // Replies are queued in the order of the starts: the first download gets no answer, the
        // second a 500.
        server.enqueue(testsupport::ScriptedReply::silent());
        server.enqueue(testsupport::ScriptedReply::withStatus(500));
        w->UpdatePOTAParksDatabase();
        // The second start has to wait until the first request has reached the server; otherwise
        // the first might be dropped before taking the silent reply, and the second would get it.
        QTRY_COMPARE_WITH_TIMEOUT(server.requestLines.size(), 1, testsupport::kPeerWaitMs);
        w->UpdatePOTAParksDatabase();
        QTRY_COMPARE_WITH_TIMEOUT(seam.messages, QStringList{"POTA parks update failed. HTTP status: 500"}, testsupport::kPeerWaitMs);
        // The first download was dropped: its connection is closed and no
        // reply of it is left to report.
        QTRY_VERIFY_WITH_TIMEOUT(server.openHeldConnections() == 0 && parkListReplies().isEmpty(),
                                 testsupport::kPeerWaitMs);
        // Counted again now that the first download is gone, because its abort could still have
        // been reported after the first message.
        QCOMPARE(seam.messages.size(), 1);
        // The second start finds "Downloading POTA parks..." in the line and must not take that
        // for the text to restore.
        QCOMPARE(status(), QString("Ready"));
    }

    void noHttpsAddressSendsNothing()
    {
        testsupport::RecordingSeam seam;
        // The port is that of the running server, so a request sent in spite of the wrong scheme
        // would reach it and could show up in its log.
        modPOTA::WebBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
        w->UpdatePOTAParksDatabase();
        QCOMPARE(seam.messages.size(), 1);
        QVERIFY(seam.messages.first().startsWith("Could not start POTA parks update:\n"));
        // The refusal comes before a reply object exists: the window holds no connection and
        // nothing is left to time out later.
        QVERIFY(w->mPOTAUpdateConn.isNull() && parkListReplies().isEmpty());
        QVERIFY(server.requestLines.isEmpty());
    }
};

ORV_TEST_MAIN(TestParkDownload)
#include "test_park_download.moc"
