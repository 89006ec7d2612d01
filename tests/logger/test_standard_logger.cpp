/*
 * Drives the real logger window, opened through the main window's button, and checks what ends up
 * in its fields, in the Contacts table and in the contact list. A new database and logger window
 * are set up before each test or data row and taken down after it, while the main window and the
 * local lookup server are shared by the whole run. Lookups are answered from replies a test queues
 * beforehand, in the order the requests come, and rig readings come from a fake rig. Tests mostly
 * set fields and call handlers directly, then poll with a time limit where an answer or a deletion
 * arrives later. A RecordingSeam collects the messages the operator would see, so a test can
 * demand an exact text or none.
 */
#include "../adif/AdifTestSupport.h"
#include "FlrigFake.h"
#include "LocalHttpsServer.h"
#include "ParkList.h"
#include "QRZReplies.h"
#include "RecordingSeam.h"
#include "Deadlines.h"
#include "TestMain.h"
#include "../mainwindow/WindowFixture.h"

#include "core/modSettings.h"
#include "logger/LoggerEntry.h"
#include "logger/wndStandardLogger.h"
#include "lookup/QRZClient.h"
#include "mainwindow/ContactListView.h"
#include "mainwindow/Window1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTimer>

using logger::Field;
using testsupport::ScriptedReply;
namespace qrz = testsupport::qrz;
// Test data columns store their values by meta type; this lets checkEntry_data use Field as a
// column type.
Q_DECLARE_METATYPE(logger::Field)

namespace {

// The logger opened from the main window's "Log" button.
wndStandardLogger* openLogger(Window1& w)
{
    w.btnEditRecord_Pressed();
    // The cast gives null if no logger is open or the object is of another type; init checks for
    // that.
    return qobject_cast<wndStandardLogger*>(w.mStandardLogger.data());
}

// Sets just these three fields. Band, mode and reports keep what the window opened with (20m, SSB,
// 59), which is enough for an entry that can be saved.
void fill(wndStandardLogger& l, const QString& call, const QString& frequency, const QString& power)
{
    l.txtCallsign->setText(call);
    l.txtFrequency->setText(frequency);
    l.txtPower->setText(power);
}

// Chooses a row of a combo box as a click would; a text outside its list
// is typed instead.
void choose(QComboBox* combo, const QString& text)
{
    // findText matches the whole text and its case by default, so "ft8" does not select a row
    // "FT8" and is typed instead.
    const int row = combo->findText(text);
    if (row >= 0)
        combo->setCurrentIndex(row);
    else
        combo->setEditText(text);
}

QDateTime utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// Points the rig client at a loopback port where nothing listens.
quint16 closedPort()
{
    // Without a port argument the system picks a free one. The probe stops listening when it goes
    // out of scope at the return, so a connection to that port is then refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

} // namespace

// Slots ending in _data supply the rows for the slot of the same name. The test runner calls init
// and cleanup around each row, so rows share neither database nor window.
class TestStandardLogger : public QObject {
    Q_OBJECT

    Window1* w = nullptr;
    std::unique_ptr<adiftest::TestDb> db;
    // Becomes null by itself when the window is deleted, which is how the tests see that a close
    // has really ended the window.
    QPointer<wndStandardLogger> logger;
    testsupport::LocalHttpsServer lookupServer;

    // Leaves the call-sign field with this text in it.
    void leaveCallsign(const QString& call)
    {
        // The text has to be in place before the handler runs, because the handler reads the
        // field. Calling it directly avoids depending on real keyboard focus.
        logger->txtCallsign->setText(call);
        logger->txtCallsign_FocusLost();
    }
    // Counts requests since the last clearLog. The request for a session key counts too, so the
    // first successful lookup of a run of calls adds two.
    qsizetype lookups() const { return lookupServer.requestedPaths.size(); }

private Q_SLOTS:
    void initTestCase()
    {
        w = &testsupport::openMainWindow();
        QVERIFY(lookupServer.start());
        lookupServer.trust();
        lookupServer.status = 500;
        // Reached only if the server started, since QVERIFY leaves the slot on failure. From here
        // on lookups go to the local server instead of the public service.
        QRZClient::SetServerForTesting(lookupServer.baseUrl());
    }

    void init()
    {
        db = std::make_unique<adiftest::TestDb>();
        // Must be set before the logger opens: the window takes its tick box and its polling from
        // this setting at that moment.
        modSettings::UseFLRig = false;
        // The lower case and the stray space, here and in the grid, are deliberate: the save rows
        // expect N0CALL and EM12AB in the table.
        modSettings::UserCallsign = "n0call ";
        modSettings::UserGrid = " em12ab";
        // With US-0001 as the sole listed park, US-9999 serves as a park outside the list.
        testsupport::UseParks({{"US-0001", "FN54AB"}});
        logger = openLogger(*w);
        QVERIFY(logger);
        // A fixed clock makes the stored date and time predictable. One second before the new
        // year, the save must still give 2024-12-31 and 23:59: the seconds are cut off, not
        // rounded up into 2025.
        logger->mUtcNow = [] { return utc(2024, 12, 31, 23, 59, 59); };
    }

    void cleanup()
    {
        lookupServer.queue.clear();
        lookupServer.clearLog();
        lookupServer.dropSilentConnections();
        // A test may have closed the window itself, and then the pointer can already be null.
        if (logger)
            logger->close();
        // The main window must let go of the logger at once on close, even if deletion comes
        // later; otherwise the next init would be handed the old window.
        QVERIFY(!w->mStandardLogger);
        modFLRig::ResetEndpoint();
        // Comes after the close, because closing the logger reloads the contact list and that
        // needs an open database.
        db.reset();
        testsupport::UseParks();
    }

    void checkEntry_data()
    {
        QTest::addColumn<QStringList>("fields"); // call, rst sent, rst rcvd, frequency, power, band, mode
        QTest::addColumn<QString>("message");
        // Compared only when the entry is refused. Rows with an empty message carry
        // Field::Callsign merely to fill the column.
        QTest::addColumn<Field>("focus");
        const QString point = "Frequency must be entered in MHz and include a decimal point, for example 14.230.";
        const QString valid = "Please enter a valid frequency in MHz, for example 14.230.";
        const QString power = "Please enter a valid power greater than zero.";
        const auto row = [](const char* name, QStringList f, const QString& message, Field focus) {
            QTest::newRow(name) << f << message << focus;
        };
        // Varies frequency and power and keeps the other five fields valid, so a refusal can come
        // only from those two.
        const auto ok = [](QString frequency, QString pw) {
            return QStringList{"K1ABC", "59", "59", frequency, pw, "20m", "SSB"};
        };
        row("14230", ok("14230", "100"), point, Field::Frequency);
        row("1300 without a point", ok("1300", "100"), point, Field::Frequency);
        row("empty frequency", ok("", "100"), point, Field::Frequency);
        row("14.230", ok("14.230", "100"), "", Field::Callsign);
        // 1300.0 is the highest value accepted; 1300.001 below is just over the limit and gets the
        // other message.
        row("1300.0", ok("1300.0", "100"), "", Field::Callsign);
        row("with a unit", ok(" 14.230 MHz", "100"), "", Field::Callsign);
        row("1300.001", ok("1300.001", "100"), valid, Field::Frequency);
        // Has its decimal point, so it passes that check and fails as a number that is not above
        // zero.
        row("0.0", ok("0.0", "100"), valid, Field::Frequency);
        row("-7.1", ok("-7.1", "100"), valid, Field::Frequency);
        row("comma is not a point", ok("14,230", "100"), point, Field::Frequency);
        // A number followed by a unit is accepted as power, while "W5", which does not begin with
        // a number, is refused.
        row("power 5W", ok("14.230", "5W"), "", Field::Callsign);
        row("power W5", ok("14.230", "W5"), power, Field::Power);
        row("empty power", ok("14.230", ""), power, Field::Power);
        // Both the call and the frequency are wrong here; the expected message fixes which check
        // runs first.
        row("frequency checked before the call", {"", "59", "59", "14230", "100", "20m", "SSB"}, point,
            Field::Frequency);
        // A field holding only spaces counts as empty, here and for the received report.
        row("call", {" ", "59", "59", "14.230", "100", "20m", "SSB"}, "Callsign is required.", Field::Callsign);
        row("sent", {"K1ABC", "", "59", "14.230", "100", "20m", "SSB"}, "RST Sent is required.", Field::RSTSent);
        row("received", {"K1ABC", "59", " ", "14.230", "100", "20m", "SSB"}, "RST Received is required.",
            Field::RSTRcvd);
        row("band", {"K1ABC", "59", "59", "14.230", "100", "", "SSB"}, "Band is required.", Field::Band);
        row("mode", {"K1ABC", "59", "59", "14.230", "100", "20m", ""}, "Mode is required.", Field::Mode);
    }
    void checkEntry()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, message);
        QFETCH(Field, focus);
        const auto refusal =
            logger::CheckEntry({fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], {}});
        // An accepted entry yields no refusal, which is turned into an empty string so that it
        // compares equal to the row's empty message.
        QCOMPARE(refusal ? refusal->message : QString(), message);
        if (refusal)
            QCOMPARE(refusal->focus, focus);
    }

    void reportDefaults()
    {
        // An empty report stands for a mode without a default. The " rtty " and "fm" cases show
        // that surrounding spaces and case do not matter.
        const QList<QPair<QString, QString>> cases = {
            {"CW", "599"}, {" rtty ", "599"}, {"SSB", "59"}, {"fm", "59"}, {"AM", "59"}, {"FT8", ""}, {"", ""}};
        for (const auto& [mode, report] : cases)
            QCOMPARE(logger::DefaultReportForMode(mode).value_or(QString()), report);
        QCOMPARE(logger::UppercaseAndTrim("  k1abc "), QStringLiteral("K1ABC"));
    }

    void opensReadyForTheFirstContact()
    {
        QCOMPARE(logger->windowTitle(), QStringLiteral("Logger"));
        // Size, minimum and maximum are all the same, so the operator cannot resize the window.
        QCOMPARE(logger->size(), QSize(760, 400));
        QCOMPARE(logger->minimumSize(), QSize(760, 400));
        QCOMPARE(logger->maximumSize(), QSize(760, 400));
        QVERIFY(!logger->isModal());
        QCOMPARE(logger->cbMode->currentText(), QStringLiteral("SSB"));
        QCOMPARE(logger->cbMode->count(), 10);
        QCOMPARE(logger->cbBand->currentText(), QStringLiteral("20m"));
        QCOMPARE(logger->cbBand->count(), 11);
        QCOMPARE(logger->txtRSTSent->text(), QStringLiteral("59"));
        QCOMPARE(logger->txtRSTRcvd->text(), QStringLiteral("59"));
        QVERIFY(!logger->ChkUseFLRig->isChecked());
        QVERIFY(!logger->tmrFLRig->isActive());
        // A second press brings the same window forward.
        logger->txtCallsign->setText("K1ABC");
        // The same pointer and the surviving call sign show that a second press neither builds a
        // new window nor clears a half-typed contact.
        QCOMPARE(openLogger(*w), logger.data());
        QCOMPARE(logger->txtCallsign->text(), QStringLiteral("K1ABC"));
    }

    void keys()
    {
        logger->activateWindow();
        // The window system grants activation some time after it is asked for, and focusWidget is
        // null until one of the application's windows is active.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), logger.data(), testsupport::kPeerWaitMs);
        QCOMPARE(QApplication::focusWidget(), logger->txtCallsign);
        QTest::keyClick(logger->txtCallsign, Qt::Key_Escape);
        QVERIFY(logger->isVisible());
        // Return in a field presses Save.
        testsupport::RecordingSeam seam;
        // Without a decimal point the save is refused, so Return produces one message to count and
        // nothing is stored.
        logger->txtFrequency->setText("14230");
        QTest::keyClick(logger->txtCallsign, Qt::Key_Return);
        QCOMPARE(seam.messages.size(), 1);
        // After a refusal the focus moves from the call sign to the field at fault.
        QCOMPARE(QApplication::focusWidget(), logger->txtFrequency);
        // Focus selects the whole field.
        logger->txtPower->setText("100");
        logger->txtPower->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE_WITH_TIMEOUT(logger->txtPower->selectedText(), QStringLiteral("100"), testsupport::kPeerWaitMs);
        // The call sign is cleaned up when the field is left.
        logger->txtCallsign->setFocus();
        logger->txtCallsign->setText("  k1abc ");
        // Unlike leaveCallsign, this moves the real focus, so it also proves that the handler is
        // connected to the field.
        logger->txtPower->setFocus();
        QCOMPARE(logger->txtCallsign->text(), QStringLiteral("K1ABC"));
    }

    void modeChangesReports()
    {
        choose(logger->cbMode, "CW");
        QCOMPARE(logger->txtRSTSent->text(), QStringLiteral("599"));
        // FT8 has no default report, so the 599 left by CW stays in place.
        choose(logger->cbMode, "FT8");
        QCOMPARE(logger->txtRSTRcvd->text(), QStringLiteral("599"));
        choose(logger->cbMode, "FM");
        QCOMPARE(logger->txtRSTSent->text(), QStringLiteral("59"));
        // A typed mode is no choice of a row: the reports follow at the next save.
        choose(logger->cbMode, "rtty");
        QCOMPARE(logger->txtRSTSent->text(), QStringLiteral("59"));
    }

    void save_data()
    {
        QTest::addColumn<QStringList>("typed"); // call, frequency, power, band, mode, park, comment, lookup grid
        // Same order as the columns of the SELECT in save, from Callsign to POTA_Logged.
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("reportsAfter");
        // The comment loses its outer space, but its double space and line break are kept. The
        // reports come from the window's defaults.
        QTest::newRow("plain contact")
            << QStringList{" k1abc ", "14.230", "100", "20m", "SSB", "", " Nice  QSO\nsee you ", ""}
            << QStringList{"K1ABC", "2024-12-31", "23:59", "20M", "SSB", "59", "59", "", "EM12AB", "", "N0CALL",
                           "14.230", "100", "Nice  QSO\nsee you", ""}
            << "59";
        // The typed mode changes no reports before the save, so 59 is stored; afterwards FT8
        // offers no default and the report is emptied for the next contact.
        QTest::newRow("typed band, unit and power kept as typed")
            << QStringList{"K1ABC", " 14.230 MHz ", "5W", " 2m ", "ft8", "", "", ""}
            << QStringList{"K1ABC", "2024-12-31", "23:59", "2M", "FT8", "59", "59", "", "EM12AB", "", "N0CALL",
                           "14.230 MHz", "5W", "", ""}
            << "";
        // The park is cleaned to US-0001 before it is looked up in the list, and its grid FN54AB
        // takes the place of the lookup's FN42.
        QTest::newRow("park grid from the park list")
            << QStringList{"K1ABC", "14.230", "100", "20m", "CW", " us-0001 ", "", "FN42"}
            << QStringList{"K1ABC", "2024-12-31", "23:59", "20M", "CW", "599", "599", "US-0001", "EM12AB",
                           "FN54AB", "N0CALL", "14.230", "100", "", ""}
            << "599";
        // With an unlisted park the grid is stored empty; FN42 is not used as a fallback.
        QTest::newRow("a park outside the list wins over the lookup")
            << QStringList{"K1ABC", "14.230", "100", "20m", "SSB", "US-9999", "", "FN42"}
            << QStringList{"K1ABC", "2024-12-31", "23:59", "20M", "SSB", "59", "59", "US-9999", "EM12AB", "",
                           "N0CALL", "14.230", "100", "", ""}
            << "59";
        QTest::newRow("without a park the lookup's grid")
            << QStringList{"K1ABC", "14.230", "100", "20m", "SSB", "", "", " fn42ab "}
            << QStringList{"K1ABC", "2024-12-31", "23:59", "20M", "SSB", "59", "59", "", "EM12AB", "FN42AB",
                           "N0CALL", "14.230", "100", "", ""}
            << "59";
    }
    void save()
    {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, stored);
        QFETCH(QString, reportsAfter);
        testsupport::RecordingSeam seam;
        fill(*logger, typed[0], typed[1], typed[2]);
        choose(logger->cbBand, typed[3]);
        choose(logger->cbMode, typed[4]);
        logger->txtTheirPark->setText(typed[5]);
        logger->txtComments->setPlainText(typed[6]);
        // Puts the window in the state a finished lookup leaves behind, without any network
        // traffic. The save must clear this again.
        logger->mLookupGrid = typed[7];
        logger->mLastLookupCall = "K1ABC";
        logger->lblContactNameState->setText("Someone - MA");
        logger->btnSave->click();
        QVERIFY2(seam.messages.isEmpty(), qPrintable(seam.messages.join('|')));

        QCOMPARE(db->count(), 1);
        SQLite::Statement q(db->db(), "SELECT Callsign, ContactDate, ContactTime, Band, Mode, RST_Sent, RST_Rcvd, "
                                      "Sig_Info, YOUR_GRID, THEIR_GRID, My_Call, fldFrequency, fldPower, Comment, "
                                      "POTA_Logged, My_Sig_Info IS NULL FROM Contacts");
        QVERIFY(q.executeStep());
        QStringList row;
        // Reading as text gives an empty string for NULL as well as for empty text, so this loop
        // cannot tell them apart. That is why My_Sig_Info has its own IS NULL column, checked
        // after it.
        for (int i = 0; i < 15; ++i)
            row << QString::fromUtf8(q.getColumn(i).getText());
        QCOMPARE(row, stored);
        QCOMPARE(q.getColumn(15).getInt(), 0);

        // Ready for the next contact: the contact's own fields emptied,
        // frequency, power, band and mode kept.
        QCOMPARE(logger->txtCallsign->text(), QString());
        QCOMPARE(logger->txtTheirPark->text(), QString());
        QCOMPARE(logger->txtComments->toPlainText(), QString());
        QCOMPARE(logger->txtRSTSent->text(), reportsAfter);
        // The field keeps the text exactly as typed, such as " 14.230 MHz " with its spaces,
        // although the table holds the trimmed form.
        QCOMPARE(logger->txtFrequency->text(), typed[1]);
        QCOMPARE(logger->txtPower->text(), typed[2]);
        QCOMPARE(logger->cbMode->currentText(), typed[4]);
        QCOMPARE(logger->lblContactNameState->text(), QString());
        QVERIFY(logger->mLookupGrid.isEmpty() && logger->mLastLookupCall.isEmpty());
        // A save by the button also refreshes the main window's list, which SaveCurrent alone does
        // not do.
        QCOMPARE(w->lbContacts->rowCount(), 1);
    }

    void refusedEntryKeepsEverything()
    {
        testsupport::RecordingSeam seam;
        // The call is missing too, yet one message is expected: checking stops at the first fault.
        fill(*logger, "", "14230", "100");
        logger->btnSave->click();
        QCOMPARE(seam.messages,
                 QStringList{"Frequency must be entered in MHz and include a decimal point, for example 14.230."});
        QCOMPARE(db->count(), 0);
        QCOMPARE(logger->txtFrequency->text(), QStringLiteral("14230"));
        QCOMPARE(logger->txtRSTSent->text(), QStringLiteral("59"));
    }

    void sameContactTwiceInAMinute()
    {
        testsupport::RecordingSeam seam;
        logger->mUtcNow = [] { return utc(2024, 6, 1, 12, 0, 5); };
        fill(*logger, "K1ABC", "14.230", "100");
        logger->btnSave->click();
        // 45 seconds later, but the time is stored to the minute, so both contacts read 12:00 and
        // collide.
        logger->mUtcNow = [] { return utc(2024, 6, 1, 12, 0, 50); };
        fill(*logger, "K1ABC", "14.230", "100");
        // A different comment does not make it a different contact. The text also shows below that
        // the refused entry is left in the window.
        logger->txtComments->setPlainText("again");
        logger->btnSave->click();
        QCOMPARE(db->count(), 1);
        // The database's words, then the stored contact in the operator's.
        QCOMPARE(seam.messages, QStringList{"Save failed: " + QString(ContactsSchema::kDuplicateRefusal)
                                            + "\n\nThe log already holds this contact: K1ABC 2024-06-01 12:00 "
                                            + db->value("K1ABC", "Band") + " " + db->value("K1ABC", "Mode") + "."});
        QCOMPARE(logger->txtCallsign->text(), QStringLiteral("K1ABC"));
        QCOMPARE(logger->txtComments->toPlainText(), QStringLiteral("again"));
    }

    void readOnlyDatabase()
    {
        testsupport::RecordingSeam seam;
        // On this connection SQLite now refuses writes but still reads, so a valid entry gets as
        // far as the insert and fails there.
        db->db().exec("PRAGMA query_only = ON");
        fill(*logger, "K1ABC", "14.230", "100");
        logger->btnSave->click();
        QCOMPARE(seam.messages, QStringList{"Save failed: attempt to write a readonly database"});
        QCOMPARE(logger->txtCallsign->text(), QStringLiteral("K1ABC"));
        db->db().exec("PRAGMA query_only = OFF");
        QCOMPARE(db->count(), 0);
    }

    void noConnection()
    {
        testsupport::RecordingSeam seam;
        // Takes the connection away from the application and holds it for the rest of the test,
        // leaving the logger with no database.
        auto connection = App().takeDb();
        // The frequency is wrong as well. That no message appears shows that the missing
        // connection ends the save before the entry is checked.
        fill(*logger, "K1ABC", "14230", "100");
        QVERIFY(!logger->SaveCurrent());
        QVERIFY(seam.messages.isEmpty());
        QCOMPARE(logger->txtCallsign->text(), QStringLiteral("K1ABC"));
        // Gives the application a connection again, which the close in cleanup needs to reload the
        // list.
        App().openDb(db->path);
    }

    void closingReloadsTheList()
    {
        fill(*logger, "K1ABC", "14.230", "100");
        QVERIFY(logger->SaveCurrent());
        // The contact is stored but the list still shows none, so the row found after the close
        // can only come from the reload.
        QCOMPARE(w->lbContacts->rowCount(), 0);
        logger->btnClose->click();
        // The window is deleted a little after it closes, so its end is awaited, not checked at
        // once.
        QTRY_VERIFY_WITH_TIMEOUT(!logger, testsupport::kPeerWaitMs);
        QVERIFY(!w->mStandardLogger);
        QCOMPARE(w->lbContacts->rowCount(), 1);
    }

    void rigPolling()
    {
        testsupport::FlrigFake rig("untyped", "14074905");
        QVERIFY(rig.running());
        // The setting is read when the window opens, so the logger from init has to be closed and
        // opened again.
        logger->close();
        modSettings::UseFLRig = true;
        logger = openLogger(*w);
        QVERIFY(logger->ChkUseFLRig->isChecked());
        QVERIFY(logger->tmrFLRig->isActive());
        QCOMPARE(logger->tmrFLRig->interval(), 2000);
        QVERIFY(rig.requests().isEmpty()); // nothing read while opening

        // Moves the band off 20m first, so that finding 20m afterwards proves the read set it.
        choose(logger->cbBand, "40m");
        logger->tmrFLRig_Action();
        QVERIFY(logger->mFLRigReadOK);
        // The rig reports hertz: 14074905 is 14.074905 MHz, which is rounded to three decimals as
        // 14.075, not cut to 14.074.
        QCOMPARE(logger->txtFrequency->text(), QStringLiteral("14.075"));
        QCOMPARE(logger->cbBand->currentText(), QStringLiteral("20m"));
        QCOMPARE(logger->txtPower->text(), QStringLiteral("100"));
        QCOMPARE(logger->cbMode->currentText(), QStringLiteral("SSB"));
        QCOMPARE(logger->txtRSTSent->text(), QStringLiteral("59"));

        // The rig goes away: the failed read changes nothing and stops the
        // polling, the box stays ticked.
        modFLRig::SetEndpointForTests("127.0.0.1", closedPort());
        // Differs from the last reading, so a failed read that wrote to the field would be
        // noticed.
        logger->txtFrequency->setText("7.100");
        logger->tmrFLRig_Action();
        QVERIFY(!logger->mFLRigReadOK);
        QVERIFY(!logger->tmrFLRig->isActive());
        QVERIFY(logger->ChkUseFLRig->isChecked());
        QCOMPARE(logger->txtFrequency->text(), QStringLiteral("7.100"));

        // Unticking and ticking reads at once and polls again, even when the read fails.
        logger->ChkUseFLRig->setChecked(false);
        QVERIFY(!logger->tmrFLRig->isActive());
        logger->ChkUseFLRig->setChecked(true);
        // Ticking the box starts the timer although its first read failed, whereas a failed read
        // during polling stops it.
        QVERIFY(logger->tmrFLRig->isActive());
        QVERIFY(!logger->mFLRigReadOK);
    }

    void rigBandOutsideTheList()
    {
        testsupport::FlrigFake rig("int", "144300000");
        QVERIFY(rig.running());
        choose(logger->cbBand, "40m");
        // Ticking alone triggers the read; the test does not wait for the timer.
        logger->ChkUseFLRig->setChecked(true);
        QVERIFY(logger->mFLRigReadOK);
        QCOMPARE(logger->txtFrequency->text(), QStringLiteral("144.300"));
        // 144300000 Hz is 144.300 MHz, whose band is not among the choices, so the frequency is
        // filled in and the band stays as it was.
        QCOMPARE(logger->cbBand->currentText(), QStringLiteral("40m"));
    }

    void lookupLabel_data()
    {
        QTest::addColumn<QByteArray>("fname");
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QString>("label");
        QTest::newRow("name and state") << QByteArray("JOHN Q") << QByteArray(" il ") << "John Q Public - IL";
        QTest::newRow("name only") << QByteArray("JOHN Q") << QByteArray() << "John Q Public";
        // With no name at all the label holds the state alone, without the separating dash.
        QTest::newRow("state only") << QByteArray() << QByteArray("il") << "IL";
    }
    void lookupLabel()
    {
        QFETCH(QByteArray, fname);
        QFETCH(QByteArray, state);
        QFETCH(QString, label);
        auto fields = qrz::with(qrz::with(qrz::stationFields("Q1ABC"), "fname", fname), "state", state);
        // The station's fields also carry a last name, which must go too or the label would still
        // show it.
        if (fname.isEmpty())
            fields = qrz::with(fields, "name", "");
        // Replies are used in request order: first the session key, then the station's record.
        lookupServer.enqueue(ScriptedReply::ok(qrz::keyReply("k1")));
        lookupServer.enqueue(ScriptedReply::ok(qrz::callsignReply(fields)));
        leaveCallsign(" q1abc ");
        // The call is cleaned up at once, before the answer arrives.
        QCOMPARE(logger->txtCallsign->text(), QStringLiteral("Q1ABC"));
        QTRY_COMPARE_WITH_TIMEOUT(logger->lblContactNameState->text(), label, testsupport::kPeerWaitMs);
        QCOMPARE(logger->mLookupGrid, QStringLiteral("JN58TD"));
    }

    // One lookup per call; the grid goes into the contact; after the save
    // the same call is looked up again; a failure leaves no grid.
    void lookupOncePerCall()
    {
        testsupport::RecordingSeam seam;
        lookupServer.enqueue(ScriptedReply::ok(qrz::keyReply("k1")));
        lookupServer.enqueue(ScriptedReply::ok(qrz::callsignReply("Q1ABC")));
        leaveCallsign("Q1ABC");
        QTRY_COMPARE_WITH_TIMEOUT(logger->mLookupGrid, QStringLiteral("JN58TD"), testsupport::kPeerWaitMs);
        leaveCallsign("Q1ABC");
        // Leaving the field empty asks for nothing and keeps the grid already found, which the
        // save below still stores.
        leaveCallsign("");
        QCOMPARE(lookups(), 2);
        fill(*logger, "Q1ABC", "14.230", "100");
        logger->btnSave->click();
        QCOMPARE(db->value("Q1ABC", "THEIR_GRID"), QStringLiteral("JN58TD"));

        lookupServer.enqueue(ScriptedReply::ok(qrz::errorReply("Not found: Q1ABC")));
        // The save forgot the last call asked for, so the same call is looked up again.
        leaveCallsign("Q1ABC");
        QTRY_COMPARE_WITH_TIMEOUT(logger->lblContactNameState->text(), QStringLiteral("QRZ lookup failed."), testsupport::kPeerWaitMs);
        // Key, record and this failed record make three: the session key was reused, and the two
        // skipped calls sent nothing late.
        QCOMPARE(lookups(), 3);
        QVERIFY(logger->mLookupGrid.isEmpty());
        // A failed lookup shows in the label only and does not interrupt the operator with a
        // message.
        QVERIFY(seam.messages.isEmpty());
    }

    // A second call while the first is asked for is skipped; the first
    // answer, come too late for the field, is dropped.
    void lookupSkippedWhileBusyAndStaleAnswerDropped()
    {
        lookupServer.enqueue(ScriptedReply::ok(qrz::keyReply("k1")));
        lookupServer.enqueue(ScriptedReply::heldBack(qrz::callsignReply("Q1ABC")));
        lookupServer.enqueue(ScriptedReply::ok(qrz::callsignReply(qrz::with(qrz::stationFields("Q2XYZ"), "grid", "fn42"))));
        leaveCallsign("Q1ABC");
        // The lookup's answer is held at the service until released.
        QTRY_COMPARE_WITH_TIMEOUT(lookupServer.heldReplies(), 1, testsupport::kPeerWaitMs);
        QVERIFY(logger->mQRZ->IsBusy());
        leaveCallsign("Q2XYZ");
        // The skipped call must not be remembered as looked up, or leaving the field again below
        // would do nothing.
        QCOMPARE(logger->mLastLookupCall, QStringLiteral("Q1ABC"));
        lookupServer.releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(!logger->mQRZ->IsBusy(), testsupport::kPeerWaitMs);
        // The field holds Q2XYZ by now, so the answer for Q1ABC puts no name in the label and
        // leaves no grid.
        QCOMPARE(logger->lblContactNameState->text(), QStringLiteral("Contact Name and State:"));
        QVERIFY(logger->mLookupGrid.isEmpty());

        leaveCallsign("Q2XYZ");
        QTRY_COMPARE_WITH_TIMEOUT(logger->mLookupGrid, QStringLiteral("FN42"), testsupport::kPeerWaitMs);
        // One key and one record for each of the two calls; the skipped attempt added no request.
        QCOMPARE(lookups(), 3);
    }

    // Closing with a lookup on its way: the answer never reaches the window.
    void closingDropsTheLookup()
    {
        // Only the close can end the request, not its own time-out.
        QRZClient::SetTransferTimeoutForTesting(10 * testsupport::kPeerWaitMs);
        // The guard also runs when a failed check leaves the slot early, so the long time-out does
        // not carry over into later tests.
        const auto restore = qScopeGuard([] { QRZClient::SetTransferTimeoutForTesting(0); });
        lookupServer.enqueue(ScriptedReply::silent());
        leaveCallsign("Q1ABC");
        // The lookup's request waits at the service, unanswered.
        QTRY_COMPARE_WITH_TIMEOUT(lookupServer.openHeldConnections(), 1, testsupport::kPeerWaitMs);
        logger->close();
        QTRY_VERIFY_WITH_TIMEOUT(!logger, testsupport::kPeerWaitMs);
        // The close ended the lookup: its connection is gone, and no answer
        // can reach the window.
        QTRY_COMPARE_WITH_TIMEOUT(lookupServer.openHeldConnections(), 0, testsupport::kPeerWaitMs);
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// below, after the full definition.
ORV_TEST_MAIN(TestStandardLogger)
#include "test_standard_logger.moc"
