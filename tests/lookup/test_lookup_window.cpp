// Lookups of the main window against the loopback service: the debounce,
// the completion (stale reports, success fill, base-call retry, failures and
// the batch decisions with the card sender's hooks as they stand), the
// panel's states, the station photo and the grid saved to the contact.
#include "../mainwindow/ContactListFixture.h"
#include "LocalHttpsServer.h"
#include "LookupSecrets.h"
#include "PngPictures.h"
#include "QRZReplies.h"
#include "RecordingSeam.h"
#include "Deadlines.h"
#include "TestMain.h"

#include "core/NetworkTrust.h"
#include "core/modLog.h"
#include "lookup/QRZClient.h"
#include "status/modHistory.h"

#include <QBuffer>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTimer>

using namespace testsupport;
using namespace lookuptest;

namespace {

// Runs the main window's lookups from the selected row to the panel, database, log and message
// box, with a local HTTPS server giving scripted replies. open() builds a window over seven
// contacts, whose keys are one above their row numbers, and waits until it is idle. A test then
// queues replies in the order they will be asked for and starts the lookup. The stale and batch
// tests instead set the window's lookup fields by hand and pass reports straight to
// QRZLookupFinished. The server lasts for the whole run, while folders, message recorder and
// window are made anew for each test.
const QString kStopped = QStringLiteral("\n\nProcessing stopped. No No-Email status was assigned for this failure.");

QString flags(qint64 key)
{
    SQLite::Statement q(*App().db(), "SELECT IFNULL(QSOFlags,'') FROM Contacts WHERE PriKey = ?");
    q.bind(1, static_cast<int64_t>(key));
    return q.executeStep() ? QString::fromStdString(q.getColumn(0).getString()) : QStringLiteral("<none>");
}

// Encodes a picture of one plain colour, so that a single pixel tells which download is shown. The
// format is named because a buffer has no file extension to take it from.
QByteArray png(const QColor& colour, QSize size = {40, 30})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Reads the grid from the database, not from the list's cell, with the same split between an empty
// field and a missing contact as in flags().
QString storedGrid(qint64 key)
{
    SQLite::Statement q(*App().db(), "SELECT IFNULL(THEIR_GRID,'') FROM Contacts WHERE PriKey = ?");
    q.bind(1, static_cast<int64_t>(key));
    return q.executeStep() ? QString::fromStdString(q.getColumn(0).getString()) : QStringLiteral("<none>");
}

} // namespace

class TestLookupWindow : public QObject {
    Q_OBJECT

    LocalHttpsServer mServer;
    // Made in init() before the window and released after it, as the window's database, log and
    // history are used until it is destroyed.
    std::unique_ptr<FreshUserFolders> mFolders;
    // Records the text of each message box and can run a function while a box is open, so no test
    // waits for a person to close one.
    std::unique_ptr<SeamWithOpenBox> mSeam;

    // Opens a window that is idle, has an account and has an empty request log. The first two
    // contacts hold the grid JN58, ready to be refined; the others have none.
    Window1& open()
    {
        OpenContactsDb({
            {{"Callsign", "Q1ABC"}, {"ContactDate", "2026-01-01"}, {"ContactTime", "10:00"}, {"THEIR_GRID", "JN58"}},
            {{"Callsign", "Q1ABC/P"}, {"ContactDate", "2026-01-02"}, {"ContactTime", "10:00"}, {"THEIR_GRID", "JN58"}},
            {{"Callsign", "VE3/Q1ABC"}, {"ContactDate", "2026-01-03"}, {"ContactTime", "10:00"}},
            {{"Callsign", "Q2XYZ"}, {"ContactDate", "2026-01-04"}, {"ContactTime", "10:00"}},
            {{"Callsign", "Q3AAA"}, {"ContactDate", "2026-01-05"}, {"ContactTime", "10:00"}},
            {{"Callsign", "Q4BBB"}, {"ContactDate", "2026-01-06"}, {"ContactTime", "10:00"}},
            {{"Callsign", "Q5CCC"}, {"ContactDate", "2026-01-07"}, {"ContactTime", "10:00"}},
        });
        Window1& w = listtest::OpenWindow();
        // Opening selects a row and so starts the debounce; stopped here, that lookup can't send
        // requests into the middle of a test.
        w.tmrLookupTimer->stop();
        modSettings::QRZUser = QStringLiteral("q1op");
        modSettings::QRZPassword = kPassword;
        modSettings::TestMode = true; // every log line is written
        // The failure is recorded by a call to qFail because the QFAIL macro contains a plain
        // return, which doesn't compile in a function that must return a reference.
        if (!QTest::qWaitFor([&] { return settled(w); }, testsupport::kPeerWaitMs))
            QTest::qFail("what the opening started did not settle", __FILE__, __LINE__);
        // Cleared only after the window has settled, so the request counts and indexes in the
        // tests start from zero.
        mServer.queue.clear();
        mServer.clearLog();
        return w;
    }

    // No lookup runs and no photo is on its way: nothing asks the service
    // anything more until a lookup is started again.
    static bool settled(Window1& w)
    {
        // There is no client until the first lookup needs one, so a null client counts as idle.
        // The photo is asked about separately, as it is a download of its own that can outlast the
        // lookup.
        return (w.mQRZ.isNull() || !w.mQRZ->IsBusy()) && !w.QRZPhotoPending();
    }

    // The replies of the photo downloads asked for so far: each goes once
    // its end has been handled, or at once when it is dropped.
    static QList<QNetworkReply*> photoReplies(Window1& w)
    {
        // Relies on Qt making each reply a child of the manager that started it. Before the first
        // download there may be no manager, which gives an empty list.
        return w.mQRZPhotoNet ? w.mQRZPhotoNet->findChildren<QNetworkReply*>() : QList<QNetworkReply*>();
    }

    // Selects the row and runs its lookup cycle until the panel settles.
    // The user's own click on a row, and its lookup to the end.
    void lookupRow(Window1& w, int row)
    {
        // The click marks the selection as the user's, which decides whether a failure gets a
        // message box. Its timer is then stopped and the lookup started directly, so the test
        // neither waits for the debounce nor gets a second lookup from it.
        listtest::Click(w, row);
        w.tmrLookupTimer->stop();
        w.StartLookupForCurrentSelection();
        // Both conditions are needed: a reply left in the queue means a step is still to come,
        // such as the base call's retry, and an empty queue alone may leave the last reply or a
        // photo in progress.
        QTRY_VERIFY_WITH_TIMEOUT(mServer.queue.isEmpty() && settled(w), testsupport::kPeerWaitMs);
    }

private Q_SLOTS:
    // Switches on the lookups that follow a selection, and starts the server once for all tests.
    // Without a TLS backend the HTTPS server can't work, and a skip here skips the whole class.
    void initTestCase()
    {
        Window1::sSelectionLookupsOn = true;
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        QVERIFY(mServer.start());
    }

    // Sets up everything the window will use before open() creates it. Status 500 is the answer to
    // a request no reply was queued for, so an unplanned request fails instead of looking like a
    // success.
    void init()
    {
        mFolders = std::make_unique<FreshUserFolders>();
        mSeam = std::make_unique<SeamWithOpenBox>();
        mServer.trust();
        mServer.status = 500;
        QRZClient::SetServerForTesting(mServer.baseUrl());
    }

    // The window goes first, while the server, the folders and the message recorder it uses still
    // exist. The settings, the service address and the extra certificates belong to the process,
    // not the window, so they are put back here or they would reach the next test.
    void cleanup()
    {
        Window1::destroyInstance();
        mServer.dropSilentConnections();
        modSettings::TestMode = false;
        modSettings::QRZUser.clear();
        modSettings::QRZPassword.clear();
        QRZClient::SetServerForTesting(QUrl());
        network::SetExtraCaCertificates({});
        mSeam.reset();
        mFolders.reset();
    }

    // Follows one successful lookup to all the places it reaches: panel labels, result list, the
    // window's record, the database, the list's cell and the log.
    void successFillsThePanelAndRefinesTheGrid()
    {
        Window1& w = open();
        mServer.enqueue(ScriptedReply::ok(qrz::keyReply(kKey)));
        mServer.enqueue(ScriptedReply::ok(qrz::callsignReply()));
        lookupRow(w, 0);
        ConRightPanel* p = w.ConRightPanel1;
        // A lookup takes two requests: the first fetches a session key, the second asks for the
        // call with it.
        QCOMPARE(mServer.requestedPaths.size(), 2);
        QCOMPARE(p->lblMessage->text(), QStringLiteral("E-Mail Address"));
        QCOMPARE(p->lblCall->text(), QStringLiteral("Q1ABC"));
        QCOMPARE(p->lblCall->palette().color(QPalette::WindowText), QColor(255, 255, 0));
        QCOMPARE(p->lblMailLine1->text(), QStringLiteral("John Q Public"));
        QCOMPARE(p->lblMailLine2->text(), QStringLiteral("123 Main St"));
        QCOMPARE(p->lblMailLine3->text(), QStringLiteral("Springfield, IL 62701"));
        QCOMPARE(p->lblMailLine4->text(), QStringLiteral("United States"));
        QCOMPARE(p->lblUserEmail->text(), QStringLiteral("john.public@example.org"));
        QCOMPARE(p->lbQRZResults->count(), 46);
        // The list is filled but stays closed until the user asks for it.
        QVERIFY(p->lbQRZResults->isHidden());
        QVERIFY(w.mHasQRZData && p->mHasQRZData);
        QVERIFY(w.mCurrentQRZRec.has_value());
        QCOMPARE(w.mCurrentQRZRec->Useremail, w.QRZUserRecord.Useremail);
        // The contact had JN58 and the reply brings JN58TD, which begins with it, so the longer
        // grid is saved. The next check shows that the row on screen is updated too, without a
        // reload.
        QCOMPARE(storedGrid(1), QStringLiteral("JN58TD"));
        QCOMPARE(w.lbContacts->cellText(0, 15), QStringLiteral("JN58TD"));
        QVERIFY(!p->mQRZPhoto.has_value());
        QVERIFY(w.mQRZPhotoURL.isEmpty());
        const QString log = ReadLog();
        QVERIFY(log.contains(QStringLiteral("QRZ grid enrichment: Q1ABC JN58 -> JN58TD")));
        // open() turned on test mode, so the log is at its fullest here. A leak makes the
        // comparison fail and print which form of the secret was found.
        QCOMPARE(LeakedSecret(log), QString());
        // F7's command flips the list.
        w.ToggleQRZResults();
        QVERIFY(!p->lbQRZResults->isHidden());
    }

    // Q1ABC/P isn't found, so the window tries Q1ABC by itself. The replies must be queued as key,
    // error, key, record, because the second attempt fetches a new session key.
    void baseCallRetry()
    {
        Window1& w = open();
        mServer.enqueue(ScriptedReply::ok(qrz::keyReply(kKey)));
        mServer.enqueue(ScriptedReply::ok(qrz::errorReply("Not found: Q1ABC/P")));
        mServer.enqueue(ScriptedReply::ok(qrz::keyReply(kKey)));
        mServer.enqueue(ScriptedReply::ok(qrz::callsignReply()));
        lookupRow(w, 1);
        QCOMPARE(mServer.requestedPaths.size(), 4);
        // Index 3 is the second attempt's request for the call, after key, call and key; it has to
        // ask for the base call alone.
        QVERIFY(mServer.requestedPaths[3].endsWith("&callsign=Q1ABC"));
        QCOMPARE(listtest::StatusLine(w), QStringLiteral("Trying QRZ base callsign: Q1ABC"));
        QCOMPARE(w.ConRightPanel1->lblCall->text(), QStringLiteral("Q1ABC"));
        // The flag stays set after the success; it marks the shown record as that of the base
        // call, not of the contact's own call.
        QVERIFY(w.mQRZBaseRetry);
        QCOMPARE(storedGrid(2), QStringLiteral("JN58")); // no grid from a retry
        QVERIFY(mSeam->messages.isEmpty());
    }

    // The number of requests follows from the attempts, at two for each: four where a base call is
    // tried, two where it isn't. The status expected is the last report, or the fixed text when
    // the lookup is aborted.
    void notFoundOutcomes_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QByteArrayList>("errors"); // the service's error for each attempt
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("aborted");
        QTest::newRow("retry also not found") << 1 << QByteArrayList{"Not found: Q1ABC/P", "Not found: Q1ABC"} << 4
                                              << "Not found: Q1ABC" << false;
        // The service names only Q1ABC for VE3/Q1ABC. That still counts as not found, so the base
        // call is tried, and it happens to be the same Q1ABC.
        QTest::newRow("prefixed call, part named")
            << 2 << QByteArrayList{"NOT FOUND: Q1ABC", "Not found: Q1ABC"} << 4 << "Not found: Q1ABC" << false;
        // Q2XYZ has no slash and so no base call; the first report is final.
        QTest::newRow("plain call: no retry") << 3 << QByteArrayList{"Not found: Q2XYZ"} << 2 << "Not found: Q2XYZ"
                                              << false;
        // The report names no call, so it isn't taken as not found: the lookup stops as for any
        // other failure, with a message box.
        QTest::newRow("bare words abort") << 3 << QByteArrayList{"Not found"} << 2
                                          << "Processing stopped: QRZ lookup failed." << true;
    }

    void notFoundOutcomes()
    {
        QFETCH(int, row);
        QFETCH(QByteArrayList, errors);
        Window1& w = open();
        for (const QByteArray& e : errors) {
            // Every attempt uses up a key reply before its error, so the pairs are queued in the
            // order of the attempts.
            mServer.enqueue(ScriptedReply::ok(qrz::keyReply(kKey)));
            mServer.enqueue(ScriptedReply::ok(qrz::errorReply(e)));
        }
        lookupRow(w, row);
        QTEST(int(mServer.requestedPaths.size()), "requests");
        QTEST(listtest::StatusLine(w), "status");
        QFETCH(bool, aborted);
        // Not found is an ordinary outcome and opens no box, although the user clicked the row.
        // Only the abort does, with the service's own words in front.
        QCOMPARE(mSeam->messages, aborted ? QStringList{QString::fromLatin1(errors.last()) + kStopped} : QStringList());
        // An abort sets the key to 0, so no contact is being looked up any more; after a plain not
        // found the key stays.
        QCOMPARE(w.mQRZLookupPK == 0, aborted);
        QCOMPARE(w.ConRightPanel1->lblMessage->text(), QStringLiteral("No Data Available"));
        QVERIFY(!w.mCurrentQRZRec.has_value() && !w.mHasQRZData);
    }

    void failuresStopAndKeepSecrets_data()
    {
        QTest::addColumn<bool>("account");
        QTest::addColumn<bool>("serverUp");
        QTest::addColumn<QString>("message");
        QTest::newRow("no password") << false << true << "Enter QRZ username/password in Settings.";
        QTest::newRow("service stopped") << true << false << "QRZ key error: connection refused";
    }

    // Provokes a failure before any request and one at the connection, then looks for the password
    // in each place the user or a log reader could see: message box, status line and log.
    void failuresStopAndKeepSecrets()
    {
        QFETCH(bool, account);
        QFETCH(bool, serverUp);
        QFETCH(QString, message);
        Window1& w = open();
        // A password of blanks only counts as missing, so it must be trimmed before the check.
        if (!account)
            modSettings::QRZPassword = QStringLiteral("   ");
        if (!serverUp) {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            // The port was free a moment ago and the probe closes at the end of this block, so by
            // the time the lookup connects nobody listens there and the connection is refused.
            QRZClient::SetServerForTesting(QUrl(QStringLiteral("https://127.0.0.1:%1").arg(probe.serverPort())));
        }
        listtest::Click(w, 1); // the user's own selection
        w.tmrLookupTimer->stop();
        w.StartLookupForCurrentSelection();
        // Waits for the box, not for the server's queue: in neither case does a request reach
        // mServer, so the queue would say nothing.
        QTRY_COMPARE_WITH_TIMEOUT(mSeam->messages.size(), 1, testsupport::kPeerWaitMs);
        QCOMPARE(mSeam->messages[0], message + kStopped);
        QCOMPARE(listtest::StatusLine(w), QStringLiteral("Processing stopped: QRZ lookup failed."));
        QVERIFY(mServer.requestedPaths.isEmpty());
        QCOMPARE(w.mQRZLookupPK, qint64(0));
        QCOMPARE(LeakedSecret(mSeam->messages.join('\n')), QString());
        QCOMPARE(LeakedSecret(listtest::StatusLine(w)), QString());
        QCOMPARE(LeakedSecret(ReadLog()), QString());
    }

    // A reply that is not XML fails the lookup once: the reply's reading
    // shows nothing of its own. A lookup the user started gets one box, one
    // the program's selection started (a reload) the panel's line only, also
    // while the user's box is open.
    void unreadableReplyIsToldOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("the user's click") << "click";
        QTest::newRow("the program's selection") << "program";
        QTest::newRow("the program's selection while a box is open") << "during box";
    }
    // Runs the same broken reply through a user's and a program's selection. In the third case the
    // program's lookup runs from start to end inside the user's open message box.
    void unreadableReplyIsToldOnce()
    {
        QFETCH(QString, how);
        Window1& w = open();
        const QString failure = QStringLiteral("XML parse error: Opening and ending tag mismatch.");
        const auto queueUnreadable = [&] {
            mServer.enqueue(ScriptedReply::ok(qrz::keyReply(kKey)));
            // XML names are case-sensitive, so Callsign closed by callsign is a mismatch. The
            // service's answer arrives with status 200, and the failure comes from reading it
            // alone.
            mServer.enqueue(ScriptedReply::ok(qrz::wrap("<Callsign><call>Q2XYZ</call></callsign>")));
        };
        // Click() counts as the user's selection, setSelectedRowIndex as the program's. Both start
        // the debounce, which is stopped so that just the direct start below runs.
        const auto lookUp = [&](int row, bool byUser) {
            if (byUser)
                listtest::Click(w, row);
            else
                w.lbContacts->setSelectedRowIndex(row);
            w.tmrLookupTimer->stop();
            w.StartLookupForCurrentSelection();
        };
        queueUnreadable();
        QString statusWhileOpen;
        // Both pairs of replies must be queued before the first lookup starts: the first pair
        // serves row 3, and the second serves row 4 while the box of row 3 is still open.
        if (how == "during box") {
            queueUnreadable();
            mSeam->whileOpen = [&] {
                lookUp(4, false);
                QTRY_VERIFY_WITH_TIMEOUT(mServer.queue.isEmpty() && !w.mQRZ->IsBusy(), testsupport::kPeerWaitMs);
                // Read inside the hook, because the check at the end is about the line as it stood
                // with the box open.
                statusWhileOpen = listtest::StatusLine(w);
            };
        }
        lookUp(3, how != "program");
        QTRY_VERIFY_WITH_TIMEOUT(mServer.queue.isEmpty() && !w.mQRZ->IsBusy(), testsupport::kPeerWaitMs);
        // The recorder empties the hook when it has run it, so this proves that the inner lookup
        // of the third case took place.
        QVERIFY(!mSeam->whileOpen);
        if (how == "program") {
            // The program's selection leaves the reason itself in the status line. After a click
            // the box has told it, and the line gets the general text instead.
            QVERIFY(mSeam->messages.isEmpty());
            QCOMPARE(listtest::StatusLine(w), failure);
        } else {
            QCOMPARE(mSeam->messages, QStringList{failure + kStopped});
        }
        if (how == "click")
            QCOMPARE(listtest::StatusLine(w), QStringLiteral("Processing stopped: QRZ lookup failed."));
        if (how == "during box")
            QCOMPARE(statusWhileOpen, failure);
    }

    // Reports that no longer belong to the selected contact change nothing,
    // not even a waiting batch's flag.
    void staleReports_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("replaced client") << "replaced";
        QTest::newRow("the batch moved to another contact") << "moved";
        QTest::newRow("other call in the row") << "othercall";
        QTest::newRow("key 0") << "key0";
        QTest::newRow("editor lookup of another call") << "editor";
    }

    // Sets the fields as they are during a running lookup of contact 1 for a waiting batch, then
    // breaks one condition per row and delivers a success and a failure by hand. With nothing
    // broken, either report would be taken and would change the panel or the batch.
    void staleReports()
    {
        QFETCH(QString, how);
        Window1& w = open();
        w.lbContacts->setSelectedRowIndex(0);
        w.tmrLookupTimer->stop();
        w.mQRZLookupPK = 1;
        // The contact's call and the call being tried are the same here, as on a first attempt
        // with no base call in play.
        w.mQRZLookupCall = w.mQRZAttemptCall = QStringLiteral("Q1ABC");
        w.InitQRZClient();
        w.mBatchRunning = true;
        w.mBatchWaitingForQRZ = true;
        // The batch works on the first row's contact (it shows it without
        // selecting it).
        w.mBatchQueue = {1, 4};
        // Index 0 points to contact 1, the one being looked up. The "moved" case sets 1, which is
        // contact 4, while the lookup still belongs to contact 1.
        w.mBatchCurrentIndex = 0;
        // A marker no lookup would write; if it is still there at the end, neither report has
        // touched the label.
        w.ConRightPanel1->lblCall->setText(QStringLiteral("before"));
        QRZClient other;
        QRZClient* sender = w.mQRZ.data();
        if (how == "replaced")
            sender = &other;
        else if (how == "moved")
            w.mBatchCurrentIndex = 1;
        else if (how == "othercall")
            w.lbContacts->setCellText(0, 1, QStringLiteral("Q9ZZZ"));
        else if (how == "key0")
            w.mQRZLookupPK = 0;
        else if (how == "editor") {
            // The editor's lookup replaces the one under way, and the call is put in upper case.
            // The sender is read again afterwards, so the reports come from the client now in
            // place and only the call is wrong.
            w.StartQRZLookup(QStringLiteral("q7edt"));
            sender = w.mQRZ.data();
            QCOMPARE(sender->RequestedCallsign(), QStringLiteral("Q7EDT"));
        }
        modQRZ::QRZRecord rec;
        rec.UserCall = QStringLiteral("Q7EDT");
        rec.Usergrid = QStringLiteral("AA00AA");
        w.QRZLookupFinished(sender, true, rec, QString());
        // Not a not-found text, so if it were accepted it would end the batch and open a box; the
        // checks below look for both.
        w.QRZLookupFinished(sender, false, modQRZ::QRZRecord(), QStringLiteral("QRZ lookup error: x"));
        // Nothing is queued for this lookup, so the server answers its request with status 500.
        // Waiting for the end makes sure this third report is in before the checks.
        if (how == "editor") // the real report of that lookup, dropped too
            QTRY_VERIFY_WITH_TIMEOUT(!w.mQRZ->IsBusy(), testsupport::kPeerWaitMs);
        QCOMPARE(w.ConRightPanel1->lblCall->text(), QStringLiteral("before"));
        QVERIFY(w.mBatchWaitingForQRZ && w.mBatchRunning);
        QVERIFY(!w.mCurrentQRZRec.has_value() && !w.mHasQRZData);
        QCOMPARE(storedGrid(1), QStringLiteral("JN58"));
        QVERIFY(mSeam->messages.isEmpty());
        w.mBatchRunning = false;
    }

    // Shows what a waiting batch does after each kind of report: go on after a success or a not
    // found, stop after any other failure. The reports are handed over directly, without the
    // server.
    void batchDecisions()
    {
        Window1& w = open();
        const auto report = [&](bool ok, const QString& message) {
            // The batch works on the fourth row's contact.
            w.mBatchQueue = QList<qint64>(6, 4);
            // Each call of report sets all fields again, because the report before it has changed
            // them. The queue is six times contact 4, and this key has to match it or the report
            // would be dropped as stale.
            w.mQRZLookupPK = 4;
            w.mQRZLookupCall = w.mQRZAttemptCall = QStringLiteral("Q2XYZ");
            w.mQRZBaseRetry = false;
            w.mBatchRunning = true;
            w.mBatchWaitingForQRZ = true;
            // Index 5 is the last of the six entries, so one step forward gives 6. As it is set
            // back every time, a 6 after a report is that report's own step and not left from the
            // one before.
            w.mBatchCurrentIndex = 5;
            modQRZ::QRZRecord rec;
            rec.UserCall = QStringLiteral("Q2XYZ");
            w.QRZLookupFinished(w.mQRZ.data(), ok, rec, message);
        };
        // Success: the stand-in sender hands nothing to the mail client, so
        // the completion moves the batch on itself.
        report(true, QString());
        QVERIFY(!w.mBatchWaitingForQRZ && w.mBatchRunning);
        QCOMPARE(w.mBatchCurrentIndex, qint64(6));
        // Not found, test mode: logged and moved on.
        report(false, QStringLiteral("Not found: Q2XYZ"));
        QVERIFY(!w.mBatchWaitingForQRZ && w.mBatchRunning);
        QCOMPARE(w.mBatchCurrentIndex, qint64(6));
        // In test mode the not-found contact leaves only this log line; the empty flags checked
        // further down show that no status was written.
        QVERIFY(ReadLog().contains(QStringLiteral("QRZ not found; batch continuing: Q2XYZ")));
        QVERIFY(mSeam->messages.isEmpty());
        // Any other failure ends the batch with the message box.
        report(false, QStringLiteral("QRZ lookup failed. HTTP 503"));
        QVERIFY(!w.mBatchRunning && !w.mBatchWaitingForQRZ);
        QCOMPARE(w.mQRZLookupPK, qint64(0));
        QCOMPARE(mSeam->messages, QStringList{QStringLiteral("QRZ lookup failed. HTTP 503") + kStopped});
        // Neither the not found in test mode nor the failure may mark the contact, as a status
        // would claim an answer the service didn't give.
        QCOMPARE(flags(4), QString());

        // Not found outside test mode: status "1" (upload letters kept) and
        // one history line.
        modSettings::TestMode = false;
        modSettings::KeepHistory = true;
        // A letter is put in first, to show that the status is added in front of it: Q becomes 1Q,
        // not 1.
        SQLite::Statement(*App().db(), "UPDATE Contacts SET QSOFlags = 'Q' WHERE PriKey = 4").exec();
        // Lower case on purpose: the words and the call in the report are matched in any case.
        report(false, QStringLiteral("not found: q2xyz"));
        QCOMPARE(w.mBatchCurrentIndex, qint64(6));
        QCOMPARE(flags(4), QStringLiteral("1Q"));
        QFile history(modHistory::GetCardSentHistoryFile());
        QVERIFY(history.open(QIODevice::ReadOnly));
        const QString lines = QString::fromUtf8(history.readAll());
        // One line for one contact: the earlier not found, in test mode, must not have added a
        // second.
        QCOMPARE(lines.count(QStringLiteral("No-Email: QRZ callsign not found")), 1);
        w.mBatchRunning = false;
        // cleanup() resets test mode and the account but not this setting, so it is put back here.
        modSettings::KeepHistory = false;
    }

    // Five quick key presses must lead to one lookup, for the row where they end. The test first
    // lets the lookup of the starting row pass, so that the count holds just the requests that
    // follow the keys.
    void debounceLooksUpTheLastRow()
    {
        Window1& w = open();
        w.lbContacts->setFocus();
        w.lbContacts->setSelectedRowIndex(0);
        // That row's own lookup has come and gone.
        QTRY_VERIFY_WITH_TIMEOUT(!w.tmrLookupTimer->isActive() && (w.mQRZ.isNull() || !w.mQRZ->IsBusy()),
                                 testsupport::kPeerWaitMs);
        w.tmrLookupTimer->stop();
        mServer.clearLog();
        mServer.queue.clear();
        // With the queue empty, each request gets this one answer. The second request thus
        // receives a key reply instead of a record, which is enough, since only the paths asked
        // for are checked.
        mServer.status = 200;
        mServer.body = qrz::keyReply(kKey);
        // Five keys within the debounce, however loaded the machine (no wait
        // between them): one lookup, of the row they end on.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(w.lbContacts, Qt::Key_Down);
        // Five steps down from row 0 end on row 5, the contact Q4BBB.
        QCOMPARE(w.lbContacts->selectedRowIndex(), 5);
        QTRY_COMPARE_WITH_TIMEOUT(mServer.requestedPaths.size(), 2, testsupport::kPeerWaitMs);
        // No other lookup waits or runs.
        QTRY_VERIFY_WITH_TIMEOUT(!w.tmrLookupTimer->isActive() && (w.mQRZ.isNull() || !w.mQRZ->IsBusy()),
                                 testsupport::kPeerWaitMs);
        // Counted again once nothing waits or runs: the wait above ends as soon as two requests
        // are in and would miss a later third.
        QCOMPARE(mServer.requestedPaths.size(), 2);
        // The first request is for the key, so the call looked up stands in the second.
        QVERIFY(mServer.requestedPaths[1].endsWith("&callsign=Q4BBB"));
    }

    // Walks the panel through its two states, no data and details, with the result list as a
    // switch of its own. Hidden flags are asked for instead of visibility, as they hold whatever
    // the state of the parent window.
    void panelStates()
    {
        Window1& w = open();
        ConRightPanel* p = w.ConRightPanel1;
        w.HideQRZDetails();
        // Repeated on purpose: hiding details that are already hidden must leave the same state.
        w.HideQRZDetails();
        QCOMPARE(p->lblMessage->text(), QStringLiteral("No Data Available"));
        QCOMPARE(p->lblMessage->palette().color(QPalette::WindowText), QColor(255, 255, 0));
        for (QWidget* c : QList<QWidget*>{p->lblCall, p->lblMailLine1, p->lblMailLine4, p->lblUserEmail, p->QRZPic,
                                          p->btnQRZData, p->lbQRZResults, p->lblMaxComment, p->lblCheckpoint})
            QVERIFY(c->isHidden());
        QVERIFY(!p->lblProcessStatus->isHidden());
        w.ToggleQRZResults(); // in no data: the list alone
        QVERIFY(!p->lbQRZResults->isHidden() && p->lblCall->isHidden());
        w.ShowQRZDetails(); // leaves the list as it is
        QCOMPARE(p->lblMessage->text(), QStringLiteral("E-Mail Address"));
        QVERIFY(!p->lbQRZResults->isHidden() && !p->lblCall->isHidden() && !p->QRZPic->isHidden());
        w.HideQRZDetails();
        w.ShowQRZDetails(); // a switch to no data closed it; details don't reopen it
        QVERIFY(p->lbQRZResults->isHidden());
        // From closed, one call opens the list and the next closes it, so the pair ends where it
        // began.
        w.ToggleQRZResults();
        w.ToggleQRZResults();
        QVERIFY(p->lbQRZResults->isHidden());
    }

    // One window takes a row of downloads, so each step starts from the photo the step before it
    // left. That is how the test sees an old picture removed after a failed or refused address,
    // and a late answer ignored.
    void photo()
    {
        Window1& w = open();
        ConRightPanel* p = w.ConRightPanel1;
        // File names are appended directly, so the address has to end with a slash.
        const QString base = mServer.baseUrl().toString();
        const auto settle = [&] { QTRY_VERIFY_WITH_TIMEOUT(!w.QRZPhotoPending(), testsupport::kPeerWaitMs); };

        mServer.enqueue({200, png(Qt::red), "image/png"});
        // Blanks around the address are trimmed before it is used.
        w.LoadQRZPhoto(QStringLiteral("  ") + base + QStringLiteral("photo.png "));
        settle();
        QVERIFY(p->mQRZPhoto.has_value());
        QCOMPARE(p->mQRZPhoto->pixelColor(1, 1), QColor(Qt::red));
        QVERIFY(p->mHasQRZData);

        mServer.enqueue({404, "<html><body>Not Found</body></html>", "text/html"});
        w.LoadQRZPhoto(base + QStringLiteral("missing.jpg"));
        settle();
        // The red picture of the step before is gone: a failed download clears the photo and
        // doesn't leave another station's on show.
        QVERIFY(!p->mQRZPhoto.has_value());

        // The body is 100000 bytes over the limit, so the download must be given up even though
        // the status is 200.
        mServer.enqueue({200, QByteArray(Window1::kMaxPhotoBytes + 100000, 'x'), "image/png"});
        w.LoadQRZPhoto(base + QStringLiteral("huge.png"));
        settle();
        QVERIFY(!p->mQRZPhoto.has_value());

        // Only the newest download counts: the older one's answer is held
        // until the newer one has been shown.
        testsupport::ScriptedReply older = testsupport::ScriptedReply::heldBack(png(Qt::red));
        older.contentType = "image/png";
        // Replies go out in the order they were queued, so the held one must come first to meet
        // the request for old.png.
        mServer.enqueue(older);
        mServer.enqueue({200, png(Qt::blue), "image/png"});
        w.LoadQRZPhoto(base + QStringLiteral("old.png"));
        // The second download may start only when the server holds the first; otherwise new.png
        // could get the reply meant for old.png.
        QTRY_COMPARE_WITH_TIMEOUT(mServer.heldReplies(), 1, testsupport::kPeerWaitMs);
        w.LoadQRZPhoto(base + QStringLiteral("new.png"));
        settle();
        QVERIFY(p->mQRZPhoto.has_value());
        QCOMPARE(p->mQRZPhoto->pixelColor(1, 1), QColor(Qt::blue));
        // Now the older answer may arrive, after the newer photo is on show, and the blue pixel
        // below must survive it.
        mServer.releaseHeld();
        // Every reply asked for has ended and been handled, the older one's
        // included (or it was dropped): none can come in later.
        QTRY_VERIFY_WITH_TIMEOUT(photoReplies(w).isEmpty() && !w.QRZPhotoPending(), testsupport::kPeerWaitMs);
        QVERIFY(p->mQRZPhoto.has_value());
        QCOMPARE(p->mQRZPhoto->pixelColor(1, 1), QColor(Qt::blue));

        // A request is a reply object from the moment it is asked for.
        const qsizetype before = mServer.requestedPaths.size();
        for (const QString& address : {QStringLiteral("file:///etc/passwd"), QStringLiteral("ftp://127.0.0.1/p.png"),
                                       QStringLiteral("   ")}) {
            // Only web addresses are fetched: a local file, another scheme and a blank text are
            // refused before a request is made, so there is neither a connection nor a reply
            // object.
            w.LoadQRZPhoto(address);
            QVERIFY(w.mQRZPhotoConn.isNull());
            QVERIFY(photoReplies(w).isEmpty());
            // The blue photo was showing before the first of these addresses, so a refused address
            // clears the picture as well.
            QVERIFY(!p->mQRZPhoto.has_value());
        }
        QCOMPARE(mServer.requestedPaths.size(), before);
    }

    // A small file may hold a picture too large to decode: no photo. One
    // just within the limit decodes.
    void photoPixelLimit()
    {
        const QByteArray bomb = testsupport::GreyPng(9000, 9000); // 81 million pixels
        // Makes sure the byte limit isn't what stops this file: it is small enough to download, so
        // only its pixel count can refuse it.
        QVERIFY(bomb.size() < Window1::kMaxPhotoBytes);
        QVERIFY(Window1::DecodeQRZPhoto(bomb).isNull());
        // 16001 by 1000 is 16,001,000 pixels and refused; 4000 by 4000 below is 16,000,000 and
        // accepted, so the limit lies between the two.
        QVERIFY(Window1::DecodeQRZPhoto(testsupport::GreyPng(16001, 1000)).isNull()); // a bit over the pixel limit
        const QImage fits = Window1::DecodeQRZPhoto(testsupport::GreyPng(4000, 4000));
        // The full size shows that the picture isn't scaled down to fit, and the last pixel that
        // it was decoded to its end.
        QCOMPARE(fits.size(), QSize(4000, 4000));
        QCOMPARE(fits.pixelColor(3999, 3999), QColor(Qt::black));

        Window1& w = open();
        // The same file once more by way of a download, to show that the window uses the check and
        // ends up without a photo.
        mServer.enqueue({200, bomb, "image/png"});
        w.LoadQRZPhoto(mServer.baseUrl().toString() + QStringLiteral("bomb.png"));
        QTRY_VERIFY_WITH_TIMEOUT(!w.QRZPhotoPending(), testsupport::kPeerWaitMs);
        QVERIFY(!w.ConRightPanel1->mQRZPhoto.has_value());
        // A photo that can't be shown doesn't take away the panel's data state.
        QVERIFY(w.ConRightPanel1->mHasQRZData);
    }
};

ORV_TEST_MAIN(TestLookupWindow)
#include "test_lookup_window.moc"
