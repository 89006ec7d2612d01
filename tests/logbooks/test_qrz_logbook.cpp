// The logbook window against the local fake service: uploads (narrowing,
// bounds, summary, foreign list, long out-of-range runs), scans (paging, end
// rules, import, since date), concurrency, and requests without a reply.
#include "logbooks/wndQRZLogbook.h"

#include "adif/AdifText.h"
#include "core/modLog.h"
#include "core/modSettings.h"
#include "database/ContactsSchema.h"
#include "logbooks/LogbookText.h"
#include "LogbookFake.h"
#include "mainwindow/Window1.h"
#include "LogbookTestSupport.h"
#include "TestMain.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <SQLiteCpp/Statement.h>

using namespace testsupport;

namespace {

// Upper limit for each QTRY wait below. A wait ends as soon as its condition holds, so only a
// failing test takes the full time.
constexpr int kWait = testsupport::kPeerWaitMs;

// The call comes back in lower case with blanks around it, while the tests compare against N0CALL,
// so each run also needs the window to tidy it. The argument replaces the whole date part: pass
// "&START_DATE=&END_DATE=" for a logbook without bounds.
QJsonObject statusOk(const QString& extra = "&START_DATE=2024-01-01&END_DATE=2024-12-31")
{
    return {{"http", 200}, {"body", "RESULT=OK&CALLSIGN= n0call &BOOK_NAME=Main" + extra}};
}

// Primary keys of the contacts marked as uploaded to QRZ. Upper-casing lets a stored "3q" count
// like "Q", and the ordering lets callers compare against a plain ascending list.
QList<qint64> flaggedQ()
{
    QList<qint64> keys;
    SQLite::Statement q(*App().db(), "SELECT PriKey FROM Contacts WHERE INSTR(UPPER(COALESCE(QSOFlags, '')), 'Q') > 0 "
                                     "ORDER BY PriKey");
    while (q.executeStep())
        keys << q.getColumn(0).getInt64();
    return keys;
}

qint64 contactCount()
{
    SQLite::Statement q(*App().db(), "SELECT COUNT(*) FROM Contacts");
    q.executeStep();
    return q.getColumn(0).getInt64();
}

// Expected closing message of an upload. The last four counts need not add up to the first:
// contacts of another station are in Selected and in no other line.
QString summary(qint64 selected, qint64 uploaded, qint64 already, qint64 outside, qint64 failed)
{
    return QStringLiteral("QRZ upload complete.\n\nSelected: %1\nUploaded: %2\nAlready uploaded: %3\n"
                          "Outside logbook date range: %4\nFailed: %5")
        .arg(selected).arg(uploaded).arg(already).arg(outside).arg(failed);
}

// True once no operation is running: both busy flags down, no fetch mode left, and the three "all"
// buttons usable again. btnSelectedContacts is left out because it also depends on the main list,
// where nothing is selected in these tests.
bool idle(const wndQRZLogbook& w)
{
    return !w.mQRZBusy && !w.mQRZSocketBusy && w.mQRZFetchMode.isEmpty() && w.btnAllData->isEnabled()
           && w.btnAllSince->isEnabled() && w.btnAllNotUploaded->isEnabled();
}

// A seam whose message box, like a real one, runs the event loop: here
// until the condition holds, so replies arrive while the box is up.
class SpinningSeam : public RecordingSeam {
public:
    // Condition for the next message box. Left empty, the box returns at once, as in the base
    // class.
    std::function<bool()> spinUntil;
    void message(QWidget* parent, const QString& text) override
    {
        // Recorded before the loop runs, so this text stands ahead of any message that a reply
        // brings up during the spin.
        RecordingSeam::message(parent, text);
        if (spinUntil) {
            // The condition is moved out first, so it serves one box only. A message raised by a
            // reply inside the loop finds spinUntil empty and returns instead of spinning a second
            // time.
            auto until = std::exchange(spinUntil, {});
            QTRY_VERIFY_WITH_TIMEOUT(until(), kWait);
        }
    }
};

} // namespace

// The tests share one pattern: fill the database, start the fake with its scripted replies, create
// the seam and then the window, start an operation, and wait for the message that closes it. The
// seam and the fake are declared before the window, so C++ destroys them after it and the window
// does not outlive what it talks to.
class TestQRZLogbook : public QObject {
    Q_OBJECT

private slots:
    // The main window is there, as in the program (its opening reads the
    // settings, so it comes before the tests set theirs).
    void initTestCase() { Window1::instance(); }

    // Runs before each test and each data row. The settings are global and the tests change them
    // (a finished scan stores a date, one test swaps the key), so a later test would otherwise
    // start from the leftovers. The clock and TestMode are not reset here; the tests that set them
    // put them back.
    void init()
    {
        modSettings::QRZLogbookAPIKey = "KEY-1234";
        modSettings::QRZDownloadSince.clear();
        modSettings::QRZMarkRecords = false;
        modSettings::UserCallsign.clear();
        logbooks::net::SetTransferTimeoutForTesting(0);
    }

    void openingShowsTheStoredState()
    {
        RecordingSeam seam;
        modSettings::QRZDownloadSince = "2024-05-01";
        modSettings::QRZMarkRecords = true;
        wndQRZLogbook w;
        // Stored with dashes, shown with slashes. The opening text has two blanks after "Since",
        // whereas the text after a finished scan has one, as scanPages expects.
        QCOMPARE(w.btnAllSince->text(), QStringLiteral("All Since  2024/05/01"));
        QCOMPARE(w.txtQRZAPIKey->echoMode(), QLineEdit::Password);
        QCOMPARE(w.txtQRZAPIKey->text(), QStringLiteral("KEY-1234"));
        QVERIFY(w.chkQRZMarkRecords->isChecked());
        QVERIFY(!w.btnSelectedContacts->isEnabled()); // nothing selected in the main list
        modSettings::QRZDownloadSince.clear();
        // A second window is built because the check concerns the label a window has on opening,
        // this time with no date stored.
        wndQRZLogbook fresh;
        QCOMPARE(fresh.btnAllSince->text(), QStringLiteral("All Since  YYYY/MM/DD"));
    }

    // One upload that takes each way a contact can go: sent, outside the range, duplicate, other
    // station, already flagged, and no such key. The row comments give the primary keys, which
    // follow the insertion order from 1.
    void uploadNarrowsAndSummarises()
    {
        QList<ContactValues> rows = {
            NumberedContact(0),                                  // 1: sent, uploaded, form-encoded
            {{"Callsign", "W1AW"}, {"ContactDate", "2023-12-31"}, {"ContactTime", "10:00"}, {"Band", "40M"},
             {"Mode", "SSB"}, {"My_Call", "N0CALL"}},            // 2: a day before the range
            {{"Callsign", "W2AW"}, {"ContactDate", "2024-12-31"}, {"ContactTime", "10:00"}, {"Band", "40M"},
             {"Mode", "SSB"}, {"My_Call", " n0call "}},          // 3: last day, case and blanks: duplicate
            NumberedContact(3, "N0CALL/P"),                      // 4: another station, dropped silently
            {{"Callsign", "W4AW"}, {"ContactDate", "2024-02-01"}, {"ContactTime", "10:00"}, {"Band", "40M"},
             {"Mode", "SSB"}, {"My_Call", "N0CALL"}, {"QSOFlags", "3q"}}, // 5: already uploaded
        };
        // Each of these characters has a meaning in a form body: a bare & would end the ADIF
        // field, + would turn into a blank and %25 into %. The comparison with the stored comment
        // further down holds only if they were all escaped.
        rows[0]["Comment"] = "a&b+c=d%25";
        OpenContactsDb(rows);
        LogbookFake fake;
        // The replies are used in order: OK for contact 1, then the refusal as a duplicate for
        // contact 3. Contacts 2, 4 and 5 take none, since they are not sent.
        QVERIFY(fake.start({{"status", statusOk()},
                            {"insert", QJsonArray{QJsonObject{{"http", 200}, {"body", "RESULT=OK&LOGID=9"}},
                                                  QJsonObject{{"http", 200}, {"body", "RESULT=FAIL&REASON=duplicate"}}}}}));
        RecordingSeam seam;
        wndQRZLogbook w;
        w.txtQRZAPIKey->setText("  KEY-1234  ");
        // Key 99 has no contact. It still counts as selected, and it is the one failure in the
        // summary.
        w.UploadQRZRecords({1, 2, 3, 4, 5, 99});
        QTRY_VERIFY_WITH_TIMEOUT(!seam.messages.isEmpty(), kWait);
        // Six selected: contact 1 uploaded, 3 (duplicate) and 5 (flagged before) already there, 2
        // outside the range, 99 failed. That makes five; contact 4 is the silent sixth.
        QCOMPARE(seam.messages, QStringList{summary(6, 1, 2, 1, 1)});
        QCOMPARE(fake.actions(), (QStringList{"STATUS", "INSERT", "INSERT"}));
        // Request 0 is the STATUS call, so request 1 is the INSERT for contact 1.
        const QJsonObject insert = fake.requests().at(1).value("form").toObject();
        QCOMPARE(insert.value("KEY").toString(), QStringLiteral("KEY-1234"));
        QVERIFY(insert.value("ADIF").toString().startsWith("<CALL:2>K0<STATION_CALLSIGN:6>N0CALL<QSO_DATE:8>20240501"));
        QCOMPARE(adif::TagValue(insert.value("ADIF").toString(), u"COMMENT"), ContactColumn(1, "Comment"));
        QCOMPARE(fake.requests().at(1).value("headers").toObject().value("User-Agent").toString(),
                 QStringLiteral("Orvandel/3.0.0.3"));
        // A duplicate answer marks the contact just as a success does, so 3 is flagged along with
        // 1. Contact 5 had its flag from the start, and 2 and 4 stay unmarked.
        QCOMPARE(flaggedQ(), (QList<qint64>{1, 3, 5}));
        QCOMPARE(w.lblUploadStatus->text(), QStringLiteral("QRZ upload complete."));
        QVERIFY(idle(w));
    }

    // The logbook's date range against a contact of 2024-05-01: a date equal
    // to a bound is inside, an empty bound sets no limit.
    void uploadDateBounds_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("sent");
        QTest::newRow("on the start date") << "2024-05-01" << "2024-12-31" << true;
        QTest::newRow("on the end date") << "2024-01-01" << "2024-05-01" << true;
        QTest::newRow("a one-day range") << "2024-05-01" << "2024-05-01" << true;
        QTest::newRow("a day before the start") << "2024-05-02" << "2024-12-31" << false;
        QTest::newRow("a day after the end") << "2024-01-01" << "2024-04-30" << false;
        QTest::newRow("no start bound") << "" << "2024-05-01" << true;
        QTest::newRow("no end bound") << "2024-05-01" << "" << true;
        QTest::newRow("no end bound, later start") << "2024-05-02" << "" << false;
        QTest::newRow("no bounds") << "" << "" << true;
    }
    void uploadDateBounds()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, sent);
        OpenContactsDb({NumberedContact(0)});
        LogbookFake fake;
        // An empty bound is sent as a parameter without a value, for example
        // "&START_DATE=&END_DATE=2024-05-01", not left out of the reply.
        QVERIFY(fake.start({{"status", statusOk("&START_DATE=" + start + "&END_DATE=" + end)},
                            {"insert", QJsonArray{QJsonObject{{"http", 200}, {"body", "RESULT=OK&LOGID=9"}}}}}));
        RecordingSeam seam;
        wndQRZLogbook w;
        w.UploadQRZRecords({1});
        QTRY_VERIFY_WITH_TIMEOUT(!seam.messages.isEmpty(), kWait);
        QCOMPARE(seam.messages, QStringList{summary(1, sent ? 1 : 0, 0, sent ? 0 : 1, 0)});
        // The range is applied before sending: a contact outside it costs no INSERT, and the run
        // ends after STATUS.
        QCOMPARE(fake.actions(), sent ? QStringList({"STATUS", "INSERT"}) : QStringList({"STATUS"}));
        QCOMPARE(flaggedQ(), sent ? QList<qint64>({1}) : QList<qint64>());
        QVERIFY(idle(w));
    }

    // A contact stored without its own call, or with "UNKNOWN", is the
    // operator's: the upload takes it for the operator's logbook, and its
    // record carries that call.
    void stationCallOfTheUpload_data() { StationCallRows(); }
    // The support code prepares the contact and returns the call it should count under. Only
    // N0CALL matches the fake logbook, so the other rows must end in the list of foreign calls
    // without an INSERT.
    void stationCallOfTheUpload()
    {
        const QString station = OpenStationCallCase();
        LogbookFake fake;
        // No insert replies are given here, so the matching row relies on the fake accepting an
        // INSERT by default.
        QVERIFY(fake.start({{"status", statusOk()}}));
        RecordingSeam seam;
        wndQRZLogbook w;
        w.UploadQRZRecords({1});
        QTRY_VERIFY_WITH_TIMEOUT(!seam.messages.isEmpty(), kWait);
        QVERIFY(idle(w));
        if (station != "N0CALL") {
            // A contact without a call: the message says where to fill it in.
            QCOMPARE(seam.messages, QStringList{"No contacts are available for the N0CALL QRZ Logbook.\n\n"
                                                "Contacts belong to:\n"
                                                + (station.isEmpty() ? "(NO STATION CALLSIGN): 1\n\n" + kFillInCall
                                                                     : station + ": 1")
                                                + "\n\nNo contacts were uploaded."});
            QCOMPARE(fake.actions(), QStringList{"STATUS"});
            QVERIFY(flaggedQ().isEmpty());
            return;
        }
        QCOMPARE(seam.messages, QStringList{summary(1, 1, 0, 0, 0)});
        QCOMPARE(fake.actions(), (QStringList{"STATUS", "INSERT"}));
        const QString adif = fake.requests().at(1).value("form").toObject().value("ADIF").toString();
        QCOMPARE(adif::TagValue(adif, u"STATION_CALLSIGN"), station);
        QCOMPARE(flaggedQ(), QList<qint64>{1});
    }

    void uploadOfForeignContactsListsTheirCalls()
    {
        QList<ContactValues> rows = NumberedContacts(3, "W1AW");
        // An empty call and a blank one are the same case and must be counted together as 2.
        // UserCallsign was cleared in init, so there is no operator's call to take in their place.
        rows << NumberedContact(3, "") << NumberedContact(4, " ");
        OpenContactsDb(rows);
        LogbookFake fake;
        QVERIFY(fake.start({{"status", statusOk()}}));
        RecordingSeam seam;
        wndQRZLogbook w;
        w.UploadQRZRecords({1, 2, 3, 4, 5});
        QTRY_VERIFY_WITH_TIMEOUT(!seam.messages.isEmpty(), kWait);
        QCOMPARE(seam.messages, QStringList{"No contacts are available for the N0CALL QRZ Logbook.\n\n"
                                            "Contacts belong to:\n(NO STATION CALLSIGN): 2\nW1AW: 3\n\n"
                                            + kFillInCall + "\n\nNo contacts were uploaded."});
        // With nothing left for this logbook the run stops after STATUS, and the status line says
        // "stopped" rather than "complete".
        QCOMPARE(fake.actions(), QStringList{"STATUS"});
        QCOMPARE(w.lblUploadStatus->text(), QStringLiteral("QRZ upload stopped."));
        QVERIFY(idle(w));
    }

    // None of the 5000 contacts needs a request, so no reply comes between them to return control
    // to the event loop. Stepping to the next contact by a nested call would go 5000 levels deep
    // here; the run has to reach its summary all the same.
    void longRunOutOfRangeEndsInTheSummary()
    {
        QList<ContactValues> rows;
        for (int i = 0; i < 5000; ++i)
            rows << NumberedContact(i); // all in 2024
        OpenContactsDb(rows);
        LogbookFake fake;
        // The empty end leaves the start date as the only limit, and it alone rules out every
        // contact of 2024.
        QVERIFY(fake.start({{"status", statusOk("&START_DATE=2025-01-01&END_DATE=")}}));
        RecordingSeam seam;
        wndQRZLogbook w;
        QList<qint64> keys;
        for (qint64 k = 1; k <= 5000; ++k)
            keys << k;
        w.UploadQRZRecords(keys);
        QTRY_VERIFY_WITH_TIMEOUT(!seam.messages.isEmpty(), kWait);
        QCOMPARE(seam.messages, QStringList{summary(5000, 0, 0, 5000, 0)});
        QCOMPARE(fake.actions(), QStringList{"STATUS"});
    }

    // A page holds up to 250 records, and a full page means asking again. 260 records take 250 +
    // 10, where the short page ends the scan: 2 fetches. 500 take two full pages and an empty
    // answer: 3. 250 take one full page and an empty answer: 2. The third column says whether that
    // empty answer comes as FAIL or as OK.
    void scanPages_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("local");
        QTest::addColumn<QString>("empty");
        QTest::addColumn<int>("fetches");
        QTest::newRow("260 records, 10 missing") << 260 << 250 << "FAIL" << 2;
        QTest::newRow("exactly 500, FAIL after the pages") << 500 << 500 << "FAIL" << 3;
        QTest::newRow("exactly 250, OK and COUNT 0 after") << 250 << 250 << "OK" << 2;
    }
    void scanPages()
    {
        QFETCH(int, records);
        QFETCH(int, local);
        QFETCH(QString, empty);
        QFETCH(int, fetches);
        OpenContactsDb(NumberedContacts(local));
        App().db()->exec(ContactsSchema::kCreateDupeKeyIndex);
        LogbookFake fake;
        QVERIFY(fake.start({{"status", statusOk()},
                            {"fetch", QJsonObject{{"records", NumberedRecords(records)}, {"empty", empty}}}}));
        // Half an hour before midnight UTC, so the stored date must be 2024-06-02; a zone ahead of
        // UTC would already be at 3 June. The clock is global and is put back after the wait.
        logbooks::SetClockForTesting([] { return QDateTime(QDate(2024, 6, 2), QTime(23, 30), Qt::UTC); });
        RecordingSeam seam;
        seam.answers << 0; // Import
        wndQRZLogbook w;
        w.btnAllData_Pressed();
        // The button is disabled on the press itself, before any reply has come in.
        QVERIFY(!w.btnAllData->isEnabled());
        // The first message alone is not the end: with missing records the question and the import
        // follow it, so the window must be idle as well.
        QTRY_VERIFY_WITH_TIMEOUT(idle(w) && !seam.messages.isEmpty(), kWait);
        logbooks::SetClockForTesting({});

        QStringList expectedActions{"STATUS"};
        for (int i = 0; i < fetches; ++i)
            expectedActions << "FETCH";
        QCOMPARE(fake.actions(), expectedActions);
        const QList<QJsonObject> sent = fake.requests();
        QCOMPARE(sent.at(1).value("form").toObject().value("OPTION").toString(), QStringLiteral("MAX:250,AFTERLOGID:0"));
        // The second page moves on from 0 to 251, past the 250 records of the first. Each row has
        // at least two fetches, so this request exists in all of them.
        QCOMPARE(sent.at(2).value("form").toObject().value("OPTION").toString(), QStringLiteral("MAX:250,AFTERLOGID:251"));
        const int missing = records - local;
        QCOMPARE(seam.messages.first(), QStringLiteral("QRZ scan complete.\n\nChecked: %1\nMatched: %2\n"
                                                       "Available to import: %3\nMode differences: 0")
                                            .arg(records).arg(local).arg(missing));
        // Only the matched contacts are flagged: in the first row 250 carry Q after the import,
        // and the 10 new ones do not. This holds with QRZMarkRecords off, as init leaves it.
        QCOMPARE(int(flaggedQ().size()), local);
        QCOMPARE(modSettings::QRZDownloadSince, QStringLiteral("2024-06-02"));
        QCOMPARE(w.btnAllSince->text(), QStringLiteral("All Since 2024/06/02"));
        // With nothing missing there is no question, so the prepared answer goes unused and the
        // scan message is the only one.
        if (missing == 0) {
            QVERIFY(seam.questions.isEmpty());
            QCOMPARE(seam.messages.size(), 1);
            return;
        }
        QCOMPARE(seam.questionTitles, QStringList{"Import QRZ Contacts"});
        // All ten missing records fall on one day, so the range names the same date twice.
        QCOMPARE(seam.questions.first(), QStringLiteral("10 QRZ contacts were not found in Orvandel.\nStation callsigns:\n"
                                                        "N0CALL: 10\n\nMissing QRZ date range:\n2024-05-01 through "
                                                        "2024-05-01\n\nDo you want to import these contacts into "
                                                        "Orvandel?"));
        QCOMPARE(seam.messages.last(), QStringLiteral("10 QRZ contacts imported."));
        QCOMPARE(contactCount(), qint64(records));
    }

    // Scans that end early. Each must give exactly one message and leave the stored date alone.
    void scanEndsWithoutStoringTheDate_data()
    {
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<QString>("message");
        // A full page makes the scan ask for more, but without log ids there is no position to go
        // on from. It must end like a repeated page instead of fetching the same records again and
        // again.
        QJsonArray noIds;
        for (int i = 0; i < 250; ++i) {
            QJsonObject r = NumberedRecord(i);
            r.remove("APP_QRZLOG_LOGID");
            noIds << r;
        }
        const QString repeated = "QRZ did not return download data.\n\nReason: the logbook repeated a page.";
        QTest::newRow("page repeated") << QJsonObject{{"status", statusOk()},
                                                      {"fetch", QJsonObject{{"records", NumberedRecords(250)},
                                                                            {"repeat", true}}}}
                                       << repeated;
        QTest::newRow("full page without log ids") << QJsonObject{{"status", statusOk()},
                                                                  {"fetch", QJsonObject{{"records", noIds}}}}
                                                   << repeated;
        QTest::newRow("refusal") << QJsonObject{{"status", statusOk()}, {"fetch", QJsonObject{{"reason", "no access"}}}}
                                 << "QRZ did not return download data.\n\nReason: no access";
        QTest::newRow("no CALLSIGN") << QJsonObject{{"status", QJsonObject{{"http", 200}, {"body", "RESULT=OK&BOOK_NAME=x"}}}}
                                     << "QRZ did not identify the logbook callsign.";
        // This reply has no REASON, so the text after the colon is the window's own and not the
        // service's.
        QTest::newRow("login refused") << QJsonObject{{"status", QJsonObject{{"http", 200}, {"body", "RESULT=FAIL"}}}}
                                       << "QRZ Logbook login failed:\nQRZ did not accept the Logbook API key.";
    }
    void scanEndsWithoutStoringTheDate()
    {
        QFETCH(QJsonObject, config);
        QFETCH(QString, message);
        OpenContactsDb(NumberedContacts(250));
        LogbookFake fake;
        QVERIFY(fake.start(config));
        RecordingSeam seam;
        modSettings::QRZDownloadSince = "2024-01-15";
        wndQRZLogbook w;
        w.btnAllData_Pressed();
        QTRY_VERIFY_WITH_TIMEOUT(!seam.messages.isEmpty(), kWait);
        QCOMPARE(seam.messages, QStringList{message});
        QVERIFY(idle(w));
        // A repeated page shows at the second fetch at the latest; a refused fetch takes one, a
        // failed STATUS none. A scan that missed the repeat would go past 2.
        QVERIFY(fake.actions().count("FETCH") <= 2);
        // The old date must stay. Moving it forward after a broken scan would make the next
        // "since" scan pass over records that were not fetched.
        QCOMPARE(modSettings::QRZDownloadSince, QStringLiteral("2024-01-15"));
        QVERIFY(seam.questions.isEmpty());
    }

    // Both the end of the requested range and the date stored afterwards must come from UTC. With
    // the local date, each would read 2024-05-02 instead of 2024-05-01.
    void sinceScanUsesUtcDates()
    {
        qputenv("TZ", "Australia/Sydney");
        OpenContactsDb({});
        LogbookFake fake;
        QVERIFY(fake.start({{"status", statusOk()}, {"fetch", QJsonObject{{"records", NumberedRecords(3)}}}}));
        // 20:00 UTC on 1 May is already 2 May in Sydney.
        logbooks::SetClockForTesting([] { return QDateTime(QDate(2024, 5, 1), QTime(20, 0), Qt::UTC); });
        modSettings::QRZDownloadSince = "2024-05-02"; // after every record: nothing found
        RecordingSeam seam;
        wndQRZLogbook w;
        w.btnAllSince_Pressed();
        QCOMPARE(w.lblDownloadStatus->text(), QStringLiteral("Starting QRZ download since 2024/05/02..."));
        QTRY_VERIFY_WITH_TIMEOUT(idle(w) && !seam.messages.isEmpty(), kWait);
        logbooks::SetClockForTesting({});
        qunsetenv("TZ");
        // The start lies a day after the end. The range is sent as it is, and the fake finds
        // nothing in it.
        QCOMPARE(fake.requests().at(1).value("form").toObject().value("OPTION").toString(),
                 QStringLiteral("MAX:250,AFTERLOGID:0,BETWEEN:2024-05-02+2024-05-01"));
        QCOMPARE(seam.messages, QStringList{"QRZ scan complete.\n\nNo records were found for this period."});
        QCOMPARE(w.lblDownloadStatus->text(), QStringLiteral("Scan complete. No QRZ records found."));
        // A scan without records still counts as finished and stores its date, even though that
        // moves the setting back from 2 May to 1 May.
        QCOMPARE(modSettings::QRZDownloadSince, QStringLiteral("2024-05-01"));
    }

    // The press comes while the first INSERT is unanswered, and the reply then lands while the
    // refusal's box is open. The upload must carry on from there and send each contact once.
    void allDataDuringAnUploadIsRefused()
    {
        OpenContactsDb(NumberedContacts(2));
        QTemporaryDir dir;
        const QString release = dir.filePath("release");
        LogbookFake fake;
        // The first INSERT's reply waits until the refusal's box is up.
        QVERIFY(fake.start({{"status", statusOk()}, {"hold_until", QJsonObject{{"INSERT", release}}}}));
        SpinningSeam seam;
        wndQRZLogbook w;
        w.UploadQRZRecords({1, 2});
        // Contact 1 pending and two requests seen mean that its INSERT has reached the fake and is
        // being held.
        QTRY_VERIFY_WITH_TIMEOUT(w.mPendingQRZPriKey == 1 && fake.actions().size() == 2, kWait);
        // The refusal's box runs the loop until the INSERT reply has landed.
        seam.spinUntil = [&] { return w.mQRZUploadedCount >= 1; };
        // Opening for writing creates the file the fake waits for. The window cannot handle the
        // reply yet, because no event loop runs between here and the refusal's box.
        QVERIFY(QFile(release).open(QIODevice::WriteOnly));
        w.btnAllData_Pressed();
        QCOMPARE(seam.messages.first(), QStringLiteral("A QRZ operation is already in progress."));
        QTRY_VERIFY_WITH_TIMEOUT(seam.messages.size() == 2, kWait);
        QCOMPARE(seam.messages.last(), summary(2, 2, 0, 0, 0));
        QCOMPARE(fake.actions(), (QStringList{"STATUS", "INSERT", "INSERT"}));
        // The refusal shows on the download line only. The upload's own summary is unaffected, and
        // no date is stored for a scan that did not start.
        QCOMPARE(w.lblDownloadStatus->text(), QStringLiteral("QRZ download stopped."));
        QVERIFY(idle(w));
        QVERIFY(modSettings::QRZDownloadSince.isEmpty());
    }

    // Each row names the request that fails, how it fails and the message expected. An empty
    // message means that the wording after the first line is left open, because it depends on how
    // the connection broke; only the prefix is checked then.
    void requestWithoutReply_data()
    {
        QTest::addColumn<QString>("kind");    // STATUS, INSERT or FETCH
        QTest::addColumn<QString>("failure"); // closed, silent, untrusted, gone
        QTest::addColumn<QString>("message");
        const QString connect = "Could not connect to the QRZ Logbook.\n";
        QTest::newRow("STATUS, closed port") << "STATUS" << "closed" << connect + kRefused;
        QTest::newRow("STATUS, silent") << "STATUS" << "silent" << connect + kTimedOut;
        QTest::newRow("STATUS, untrusted") << "STATUS" << "untrusted"
                                           << connect + kUntrusted;
        QTest::newRow("INSERT, silent") << "INSERT" << "silent" << connect + kTimedOut;
        QTest::newRow("INSERT, server gone") << "INSERT" << "gone" << QString();
        QTest::newRow("FETCH, silent") << "FETCH" << "silent" << QStringLiteral("QRZ download failed.\n") + kTimedOut;
        QTest::newRow("FETCH, server gone") << "FETCH" << "gone" << QString();
        QTest::newRow("STATUS, endless reply") << "STATUS" << "endless" << connect + "reply too large";
        QTest::newRow("STATUS, declared too large") << "STATUS" << "declared" << connect + "reply too large";
    }
    void requestWithoutReply()
    {
        QFETCH(QString, kind);
        QFETCH(QString, failure);
        QFETCH(QString, message);
        // TestMode is on and the log emptied, so that the log read at the end belongs to this row.
        // The key is one that appears nowhere else in these tests, which makes the search for it
        // meaningful.
        modSettings::TestMode = true;
        modLog::Clear();
        modSettings::QRZLogbookAPIKey = "SECRET-KEY-77";
        OpenContactsDb(NumberedContacts(2));
        QJsonObject config{{"status", statusOk()}, {"fetch", QJsonObject{{"records", NumberedRecords(2)}}}};
        // To fail at INSERT or FETCH, the fake must still answer STATUS, so only the named action
        // is silenced. For STATUS the whole fake stays silent.
        if (failure == "silent" && kind != "STATUS")
            config["silent_actions"] = QJsonArray{kind};
        if (failure == "silent" && kind == "STATUS")
            config["silent"] = true;
        if (failure == "gone")
            config["exit_after_status"] = true;
        if (failure == "endless" || failure == "declared")
            config["huge"] = failure;
        LogbookFake fake;
        QVERIFY(fake.start(config, failure != "untrusted"));
        // Must come after the start of the fake, which directs the service to itself; the healthy
        // fake below relies on the same effect to replace this closed port.
        if (failure == "closed")
            logbooks::net::SetBaseForTesting(logbooks::net::Service::QRZLogbook, ClosedPortBase());
        if (failure == "silent")
            logbooks::net::SetTransferTimeoutForTesting(200);
        RecordingSeam seam;
        wndQRZLogbook w;
        if (kind == "FETCH")
            w.btnAllData_Pressed();
        else
            w.UploadQRZRecords({1, 2});
        QTRY_VERIFY_WITH_TIMEOUT(!seam.messages.isEmpty(), kWait);
        // Two contacts are selected, yet the failure is reported once: the run stops there instead
        // of trying the second.
        QCOMPARE(seam.messages.size(), 1);
        if (message.isEmpty())
            QVERIFY2(seam.messages.first().startsWith(kind == "FETCH" ? "QRZ download failed.\n"
                                                                       : "Could not connect to the QRZ Logbook.\n"),
                     qPrintable(seam.messages.first()));
        else
            QCOMPARE(seam.messages.first(), message);
        QVERIFY(idle(w));
        // The contact whose INSERT got no reply counts as failed and stays unflagged, so a later
        // upload takes it again.
        if (kind == "INSERT") {
            QCOMPARE(w.lblUploadStatus->text(), QStringLiteral("QRZ upload stopped."));
            QCOMPARE(w.mQRZFailedCount, qint64(1));
            QVERIFY(flaggedQ().isEmpty());
        }
        if (kind == "FETCH")
            QVERIFY(modSettings::QRZDownloadSince.isEmpty());

        // The window works again once the service answers.
        logbooks::net::SetTransferTimeoutForTesting(0);
        LogbookFake healthy;
        QVERIFY(healthy.start({{"status", statusOk()}}));
        // Emptied so that the next wait sees the new summary and not the old failure.
        seam.messages.clear();
        // The same window is used again. The summary of 2 uploaded and 0 failed shows that the
        // failed count of the first run was not carried over.
        w.UploadQRZRecords({1, 2});
        QTRY_VERIFY_WITH_TIMEOUT(!seam.messages.isEmpty(), kWait);
        QCOMPARE(seam.messages, QStringList{summary(2, 2, 0, 0, 0)});

        // Read after both runs: the healthy one supplies the 200 status even where the first got
        // no answer at all. The key must be absent from the lines of either run.
        QFile log(modLog::GetLogFile());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QVERIFY(text.contains("QRZ HTTP status: 200"));
        QVERIFY(!text.contains("SECRET-KEY-77"));
        modSettings::TestMode = false;
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this .cpp and not in a
// header; its generated code needs the class definition in view.
ORV_TEST_MAIN(TestQRZLogbook)
#include "test_qrz_logbook.moc"
