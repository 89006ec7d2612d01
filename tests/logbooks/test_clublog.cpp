// The Club Log window against the local fake: the multipart body as a
// standard parser reads it, marking on acceptance, the replies, requests
// without a reply, and the refusals before anything is sent.
#include "logbooks/wndClubLog.h"

#include "adif/AdifText.h"
#include "core/modLog.h"
#include "core/modSettings.h"
#include "logbooks/modClubLog.h"
#include "LogbookFake.h"
#include "mainwindow/Window1.h"
#include "LocalHttpsServer.h"
#include "LogbookTestSupport.h"
#include "TestMain.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <SQLiteCpp/Statement.h>

using namespace testsupport;

namespace {

// An upper limit: the waits end as soon as a message arrives.
constexpr int kWait = testsupport::kPeerWaitMs;
// Used from both sides: it must arrive in the "api" part of the request and must not appear in the
// log.
const QString kAppKey = QStringLiteral("0123456789abcdef0123456789abcdef01234567");

// The state after an upload has ended, well or badly: not in progress, button enabled again, and
// no keys left over that belong to the finished upload.
bool idle(const wndClubLog& w)
{
    return !w.mClubLogUploadInProgress && w.btnAllNotUploaded->isEnabled() && w.mClubLogUploadKeys.isEmpty();
}

} // namespace

// Each test fills a database, calls PrepareClubLogRecords with contact keys and reads the outcome
// from the messages the RecordingSeam caught. Refusals are there when the call returns; replies
// arrive through the event loop and have to be waited for. What was sent is read from the local
// server, and what was marked from the Contacts table.
class TestClubLog : public QObject {
    Q_OBJECT

private slots:
    // The main window is there, as in the program (its opening reads the
    // settings, so it comes before the tests set theirs).
    void initTestCase() { Window1::instance(); }

    // Qt Test runs this before each data row as well as each plain test, so a test may change the
    // settings without putting them back.
    void init()
    {
        modClubLog::SetAPIKeyForTesting(kAppKey);
        modSettings::ClubLogEmail = "op@example.org";
        // A letter outside ASCII and a blank, to show that the value survives the multipart
        // encoding unchanged.
        modSettings::ClubLogPassword = "pä ss";
        modSettings::ClubLogCallSign = "N0CALL";
        modSettings::ClubLogMarkRecords = true;
        // With no operator's call set, a contact stored without its own call has none to fall back
        // on; the "foreign" case relies on this.
        modSettings::UserCallsign.clear();
        // Undoes the short timeout of the "silent" row.
        logbooks::net::SetTransferTimeoutForTesting(0);
        // A test that starts no server gets a refused connection here and can't reach the real
        // service.
        logbooks::net::SetBaseForTesting(logbooks::net::Service::ClubLog, ClosedPortBase());
    }

    void uploadSendsOneMultipartRequest()
    {
        // The own call differs from the account's in case and blanks, and must still count as
        // N0CALL.
        QList<ContactValues> rows = NumberedContacts(3, " n0call ");
        // The comment imitates a boundary line and a part header. If the body were split there,
        // the parser would find more than the five parts checked below.
        rows[0]["Comment"] = "tnx\r\n------Orvandel\r\nContent-Disposition: form-data; name=\"x\"";
        // The b inside the quotes already counts as uploaded, so of the three contacts chosen two
        // are sent.
        rows[1]["QSOFlags"] = "\"b\"";
        OpenContactsDb(rows);
        LogbookFake fake;
        // The body speaks of an error but the status is 200, and the upload must count as
        // accepted: the status decides, not the text.
        QVERIFY(fake.start({{"clublog", QJsonObject{{"http", 200}, {"body", "Error: something"}}}}));
        modSettings::TestMode = true;
        // Emptied so that the log checks at the end see this upload's lines alone.
        modLog::Clear();
        RecordingSeam seam;
        wndClubLog w;
        w.PrepareClubLogRecords({1, 2, 3});
        // The reply can't have been handled yet, since no event loop has run since the call. This
        // is the moment to see the sending state and the disabled buttons.
        QCOMPARE(w.lblUploadStatus->text(), QStringLiteral("Sending 2 contact(s) to Club Log..."));
        QVERIFY(!w.btnSelectedContacts->isEnabled() && !w.btnAllNotUploaded->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!seam.messages.isEmpty(), kWait);
        modSettings::TestMode = false;
        QCOMPARE(seam.messages, QStringList{"Club Log accepted 2 contact(s) for processing."});
        QCOMPARE(w.lblUploadStatus->text(), QStringLiteral("Club Log upload complete."));
        QVERIFY(idle(w));

        const QList<QJsonObject> sent = fake.requests();
        QCOMPARE(sent.size(), 1);
        const QJsonArray parts = sent.first().value("parts").toArray();
        QStringList names;
        for (const auto& p : parts)
            names << p.toObject().value("name").toString();
        // Compared before the parts are used by index: the values at 1 to 4 below mean what they
        // should only in this order.
        QCOMPARE(names, (QStringList{"email", "password", "callsign", "api", "file"}));
        QCOMPARE(parts[1].toObject().value("value").toString(), QStringLiteral("pä ss"));
        QCOMPARE(parts[2].toObject().value("value").toString(), QStringLiteral("N0CALL"));
        QCOMPARE(parts[3].toObject().value("value").toString(), kAppKey);
        const QJsonObject file = parts[4].toObject();
        QCOMPARE(file.value("filename").toString(), QStringLiteral("Orvandel.adi"));
        QCOMPARE(file.value("type").toString(), QStringLiteral("application/octet-stream"));
        // Two records, each ending in a line feed; the comment's fake
        // boundary stayed inside the file.
        const QString adif = file.value("value").toString();
        QCOMPARE(adif.count("<EOR>\n"), 2);
        // The stored " n0call " goes out trimmed and in upper case, hence a length of 6 and not 8.
        QVERIFY(adif.startsWith("<CALL:2>K0<STATION_CALLSIGN:6>N0CALL") && adif.endsWith("<EOR>\n"));
        QVERIFY(adif.contains("\r\n------Orvandel\r\n") && adif.contains("<CALL:2>K2"));
        QCOMPARE(sent.first().value("headers").toObject().value("User-Agent").toString(),
                 QStringLiteral("Orvandel/3.0.0.3"));

        // Contacts 1 and 3 had no flags and gain B once the reply is in.
        QCOMPARE(ContactColumn(1, "QSOFlags"), QStringLiteral("B"));
        QCOMPARE(ContactColumn(3, "QSOFlags"), QStringLiteral("B"));
        QCOMPARE(ContactColumn(2, "QSOFlags"), QStringLiteral("\"b\"")); // not sent, not touched
        QCOMPARE(ContactColumn(1, "QSL_Sent"), QStringLiteral("Y"));

        QFile log(modLog::GetLogFile());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        // Shows that the request did reach the log; otherwise the missing key and password on the
        // next line would prove nothing.
        QVERIFY(text.contains("Club Log request bytes = "));
        QVERIFY(!text.contains(kAppKey.toUtf8()) && !text.contains("pä ss"));
    }

    // A contact stored without its own call, or with "UNKNOWN", is the
    // operator's: it is no other station's, and its record carries that call.
    void stationCallOfTheUpload_data() { StationCallRows(); }
    // Five of the nine rows resolve to N0CALL and are uploaded; the other four are refused. An
    // empty own call with the operator set to W1AW, for instance, resolves to W1AW, which is
    // foreign to this account.
    void stationCallOfTheUpload()
    {
        const QString station = OpenStationCallCase();
        LogbookFake fake;
        QVERIFY(fake.start({}));
        RecordingSeam seam;
        wndClubLog w;
        w.PrepareClubLogRecords({1});
        // A contact that resolves to no call at all is treated like another station's. The refusal
        // is already there when the call returns, so nothing is waited for.
        if (station != "N0CALL") {
            QCOMPARE(seam.messages, QStringList{"The selected contacts contain 1 contact(s) belonging to a different "
                                                "station callsign.\n\nClub Log account: N0CALL\n\nNo contacts were "
                                                "uploaded.\nPlease select only contacts belonging to N0CALL."});
            QVERIFY(idle(w));
            // The fake is running and would have logged a request, so an empty list shows that
            // nothing was sent.
            QVERIFY(fake.requests().isEmpty());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!seam.messages.isEmpty(), kWait);
        QCOMPARE(seam.messages, QStringList{"Club Log accepted 1 contact(s) for processing."});
        const QList<QJsonObject> sent = fake.requests();
        QCOMPARE(sent.size(), 1);
        // Part 4 is the file, after email, password, callsign and api.
        const QString adif = sent.first().value("parts").toArray().at(4).toObject().value("value").toString();
        QCOMPARE(adif.count("<EOR>"), 1);
        QCOMPARE(adif::TagValue(adif, u"STATION_CALLSIGN"), station);
        QCOMPARE(ContactColumn(1, "QSOFlags"), QStringLiteral("B"));
    }

    void unsuccessfulReplies_data()
    {
        // The failure name also sets up the fake: "403" and "500" become the HTTP status, while
        // the words convert to 0 and leave the status at 200.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("403") << "403" << "Club Log rejected the credentials.\n\nPlease verify your Club Log e-mail "
                                        "address and Application Password.";
        QTest::newRow("500") << "500" << "Club Log upload failed.\nHTTP status: 500\n\nbroken";
        QTest::newRow("closed port") << "closed" << QStringLiteral("Club Log upload failed.\n") + kRefused;
        QTest::newRow("silent") << "silent" << QStringLiteral("Club Log upload failed.\n") + kTimedOut;
        QTest::newRow("untrusted") << "untrusted" << QStringLiteral("Club Log upload failed.\n") + kUntrusted;
        // The status is 200 here, yet the upload must fail because of the reply's size.
        QTest::newRow("endless") << "endless" << QStringLiteral("Club Log upload failed.\nreply too large");
    }
    void unsuccessfulReplies()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        OpenContactsDb(NumberedContacts(2));
        LogbookFake fake;
        const int status = failure.toInt();
        QVERIFY(fake.start({{"clublog", QJsonObject{{"http", status ? status : 200}, {"body", "broken"}}},
                            {"silent", failure == "silent"},
                            {"huge", failure == "endless" ? failure : QString()}},
                           failure != "untrusted"));
        // Has to follow start, which points the service at the fake and would overwrite this
        // address.
        if (failure == "closed")
            logbooks::net::SetBaseForTesting(logbooks::net::Service::ClubLog, ClosedPortBase());
        // A timeout ends the transfer as a cancelled operation, the error that kTimedOut is made
        // from.
        if (failure == "silent")
            logbooks::net::SetTransferTimeoutForTesting(200);
        RecordingSeam seam;
        wndClubLog w;
        w.PrepareClubLogRecords({1, 2});
        QTRY_VERIFY_WITH_TIMEOUT(!seam.messages.isEmpty(), kWait);
        QCOMPARE(seam.messages, QStringList{message});
        QCOMPARE(w.lblUploadStatus->text(), QStringLiteral("Club Log upload stopped."));
        QVERIFY(idle(w));
        // After a failure the contact must stay unmarked, so that it can be uploaded again.
        QCOMPARE(ContactColumn(1, "QSOFlags"), QString());
    }

    // A reply is read whole up to the cap, declared or not; one byte more
    // is refused, however it comes.
    void replyAtTheCap_data()
    {
        // Four rows: a length declared or not, at the cap and one byte beyond it.
        QTest::addColumn<bool>("declared");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("taken");
        const qint64 cap = logbooks::net::kMaxClubLogReplyBytes;
        QTest::newRow("declared, the cap") << true << cap << true;
        QTest::newRow("declared, one byte over") << true << cap + 1 << false;
        QTest::newRow("undeclared, the cap") << false << cap << true;
        QTest::newRow("undeclared, one byte over") << false << cap + 1 << false;
    }
    void replyAtTheCap()
    {
        QFETCH(bool, declared);
        QFETCH(qint64, size);
        QFETCH(bool, taken);
        OpenContactsDb(NumberedContacts(2));
        LocalHttpsServer server;
        QVERIFY(server.start());
        server.trust();
        logbooks::net::SetBaseForTesting(logbooks::net::Service::ClubLog,
                                         "https://127.0.0.1:" + QByteArray::number(server.serverPort()));
        // A status that shows the body, so the message tells whether all of it came.
        const QByteArray body = QByteArray(size - 4, 'x') + "last";
        server.enqueue(declared ? ScriptedReply::withStatus(500, body) : ScriptedReply::closingAfter(500, body));
        RecordingSeam seam;
        wndClubLog w;
        w.PrepareClubLogRecords({1, 2});
        QTRY_VERIFY_WITH_TIMEOUT(!seam.messages.isEmpty(), kWait);
        // Taken back before the comparisons, since a failing one returns and would leave the
        // certificate trusted for later tests.
        network::SetExtraCaCertificates({});
        // One path in the list also means one request: the upload isn't tried again after the
        // failure.
        QCOMPARE(server.requestedPaths, QList<QByteArray>{"/putlogs.php"});
        const QString expected = taken ? "Club Log upload failed.\nHTTP status: 500\n\n" + QString::fromLatin1(body)
                                       : QStringLiteral("Club Log upload failed.\nreply too large");
        // Not a QCOMPARE, because the message can be as long as the cap; a failure prints its
        // first 200 characters.
        QVERIFY2(seam.messages == QStringList{expected}, qPrintable(seam.messages.join('|').left(200)));
        QCOMPARE(w.lblUploadStatus->text(), QStringLiteral("Club Log upload stopped."));
        QVERIFY(idle(w));
    }

    void refusalsBeforeSending_data()
    {
        // The underscore is there because case is a C++ keyword.
        QTest::addColumn<QString>("case_");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("status");
        QTest::newRow("foreign wins over uploaded")
            << "foreign" << "The selected contacts contain 1 contact(s) belonging to a different station callsign.\n\n"
                            "Club Log account: N0CALL\n\nNo contacts were uploaded.\nPlease select only contacts "
                            "belonging to N0CALL."
            << "Club Log upload stopped.";
        // The status names all 10 contacts because the key and the e-mail address are checked
        // after the contacts have been sorted out.
        QTest::newRow("no application key")
            << "nokey" << "This build has no Club Log application key; Club Log uploads are not available."
            << "Preparing 10 contact(s) for Club Log...";
        QTest::newRow("no e-mail") << "noemail" << "Please enter your Club Log e-mail address."
                                   << "Preparing 10 contact(s) for Club Log...";
        QTest::newRow("all uploaded") << "uploaded" << "All selected contacts have already been uploaded to Club Log."
                                      << "No contacts need uploading.";
    }
    void refusalsBeforeSending()
    {
        QFETCH(QString, case_);
        QFETCH(QString, message);
        QFETCH(QString, status);
        QList<ContactValues> rows = NumberedContacts(10);
        // Starts at 1, so contacts 2 to 10 are marked as uploaded and contact 1 is left for the
        // case to decide.
        for (int i = 1; i < 10; ++i)
            rows[i]["QSOFlags"] = "B";
        // With no operator's call set, the empty own call makes contact 1 foreign. The other nine
        // are already uploaded, so the row shows which refusal comes first.
        if (case_ == "foreign")
            rows[0]["My_Call"] = "";
        else if (case_ == "uploaded")
            rows[0]["QSOFlags"] = "b";
        OpenContactsDb(rows);
        if (case_ == "nokey")
            modClubLog::SetAPIKeyForTesting("");
        // Blanks alone must count as no address.
        if (case_ == "noemail")
            modSettings::ClubLogEmail = "  ";
        // With all ten flags cleared the contacts are due for upload, and the missing key or
        // address is what is left to refuse them.
        if (case_ == "nokey" || case_ == "noemail") // the check of "B" is not what stops these
            App().db()->exec("UPDATE Contacts SET QSOFlags = NULL");
        RecordingSeam seam;
        wndClubLog w;
        w.PrepareClubLogRecords({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        // Compared without waiting, as these refusals are raised within the call. The list must
        // hold this one message and no second complaint.
        QCOMPARE(seam.messages, QStringList{message});
        QCOMPARE(w.lblUploadStatus->text(), status);
        QVERIFY(!w.mClubLogUploadInProgress && w.btnAllNotUploaded->isEnabled());
    }
};

ORV_TEST_MAIN(TestClubLog)
#include "test_clublog.moc"
