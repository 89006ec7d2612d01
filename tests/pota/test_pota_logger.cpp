/*
 * Drives the POTA logger window through the real main window, with a test database, a small park
 * list, a fake FLRig and a local HTTPS server standing behind the QRZ lookup. Before a test, init
 * puts the database, the settings and the parks in place and only then opens the logger, because
 * opening reads them. The tests set fields, click buttons or call handlers, then compare the
 * widgets, the Contacts table, the static modSettings values and the messages caught by
 * RecordingSeam. The window's clock is replaced by a fixed one after opening, so dates, duplicates
 * and counts come out the same on any day. Afterwards cleanup closes the window, waits until it is
 * deleted and resets the shared static state for the next test.
 */
#include "../adif/AdifTestSupport.h"
#include "FlrigFake.h"
#include "LocalHttpsServer.h"
#include "QRZReplies.h"
#include "RecordingSeam.h"
#include "Deadlines.h"
#include "TestMain.h"
#include "../mainwindow/WindowFixture.h"

#include "core/modSettings.h"
#include "lookup/QRZClient.h"
#include "mainwindow/ContactListView.h"
#include "mainwindow/Window1.h"
#include "menus/mnuOrvandel.h"
#include "pota/POTALoggerRules.h"
#include "pota/modPOTA.h"
#include "pota/wndPOTALogger.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTimeZone>
#include <QTimer>
#include <clocale>
#include <stdexcept>

using testsupport::ScriptedReply;
namespace qrz = testsupport::qrz;

namespace {

// The day is fixed at 2025-03-14; the rows inserted and compared below use that same date, so the
// two must change together.
QDateTime utc(int h, int mi, int s) { return QDateTime(QDate(2025, 3, 14), QTime(h, mi, s), Qt::UTC); }

// Gives a port nobody listens on. Listening without a port number lets the system pick a free one,
// and the socket closes when probe goes out of scope on return, so a connection to that port is
// then refused.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// The profile lives in static settings that outlast a test. Left filled, one test's saved park or
// band would appear in the next test's freshly opened logger.
void clearProfile()
{
    for (QString* value : {&modSettings::POTAMyPark, &modSettings::POTAMyGrid, &modSettings::POTAMyCall,
                           &modSettings::POTAFrequency, &modSettings::POTAPower, &modSettings::POTABand,
                           &modSettings::POTAMode})
        value->clear();
}

// One row of the save table's query: the columns the logger writes.
QStringList storedRow(SQLite::Statement& q)
{
    QStringList row;
    // NULL gets its own text so that a column never written can be told from one written as empty
    // text; storedRowAndReset expects both kinds in one row.
    for (int i = 0; i < q.getColumnCount(); ++i)
        row << (q.getColumn(i).isNull() ? QStringLiteral("<null>") : QString::fromUtf8(q.getColumn(i).getText()));
    return row;
}

} // namespace

// Qt Test runs init and cleanup around each data row too, so a table-driven test gets a new
// database and a new window for each of its rows.
class TestPOTALogger : public QObject {
    Q_OBJECT

    Window1* w = nullptr;
    // Made new in init and released last in cleanup, after the window that uses it is gone.
    std::unique_ptr<adiftest::TestDb> db;
    // The window deletes itself after closing and this pointer then turns null by itself, which is
    // what the waits on !logger look for.
    QPointer<wndPOTALogger> logger;
    testsupport::LocalHttpsServer lookupServer;
    QTemporaryDir parks;

    // Goes through the main window's button like a user. The result is null when opening failed,
    // and the existing window when one is already open.
    wndPOTALogger* open()
    {
        w->btnPOTA->click();
        return modPOTA::CurrentLogger;
    }
    void reopen()
    {
        if (logger)
            logger->close();
        // The old window must be gone before the button is pressed again, or the press would only
        // bring it forward instead of reading the settings anew. The wait also runs the event
        // loop, which the deferred deletion needs.
        QTRY_VERIFY_WITH_TIMEOUT(!logger, testsupport::kPeerWaitMs);
        logger = open();
        QVERIFY(logger);
        // Set only after opening, so whatever the window counted while opening used the real
        // clock. A test that needs the count for the fixed day has to call UpdatePOTACount itself.
        logger->mUtcNow = [] { return utc(12, 0, 5); };
    }
    // Writes the header and the given rows as a new park file and loads it. The same file name is
    // used again for each test, hence the truncation.
    void loadParks(const QByteArray& rows)
    {
        QFile f(parks.filePath("parks.csv"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("reference,name,active,entityId,locationDesc,latitude,longitude,grid\n" + rows);
        // Closing flushes the buffered rows to disk; loading before that could read a short file.
        f.close();
        modPOTA::LoadParkCSV(f.fileName());
    }
    // Fills the three fields a save depends on. The default own park is in the list that init
    // loads, so it has a name and a grid.
    void entry(const QString& call, const QString& theirPark, const QString& myPark = "K-1234")
    {
        logger->txtMyPark->setText(myPark);
        logger->txtCallsign->setText(call);
        logger->txtTheirPark->setText(theirPark);
    }
    // Calls the focus handler directly, so the lookup starts without the window having to be
    // active. The lookup test moves the real focus instead.
    void leaveCallsign(const QString& call)
    {
        logger->txtCallsign->setText(call);
        logger->txtCallsign_FocusLost();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // One main window serves the whole run; only the logger is opened anew for each test.
        w = &testsupport::openMainWindow();
        QVERIFY(lookupServer.start());
        lookupServer.trust();
        lookupServer.status = 500;
        // Sends lookups to the local server, so the replies queued by a test decide what the
        // logger receives.
        QRZClient::SetServerForTesting(lookupServer.baseUrl());
    }

    void init()
    {
        db = std::make_unique<adiftest::TestDb>();
        // Both the profile and the rig switch are reset before opening, since the window takes its
        // fields and its timer state from them.
        clearProfile();
        modSettings::UseFLRig = false;
        // The first name carries HTML tags on purpose: they must show up as plain characters in
        // the field and be escaped in the tooltip. Grids are stored with small letters to show
        // that the logger raises them.
        loadParks("K-1234,Pine <b>Lake</b> State Park,1,1,US-ME,45.0,-69.0,FN54ab\n"
                  "K-0001,Acadia National Park,1,1,US-ME,44.3,-68.2,FN54vh\n"
                  "K-0002,Baxter State Park,1,1,US-ME,45.9,-68.9,FN55me\n");
        logger = open();
        QVERIFY(logger);
        logger->mUtcNow = [] { return utc(12, 0, 5); };
    }

    void cleanup()
    {
        // Replies a test queued but did not use would otherwise answer the next test's requests.
        lookupServer.queue.clear();
        lookupServer.clearLog();
        lookupServer.dropSilentConnections();
        if (logger)
            logger->close();
        QTRY_VERIFY_WITH_TIMEOUT(!logger, testsupport::kPeerWaitMs);
        // A closed logger has to clear both globals, as they decide whether the main window may
        // close and whether the button opens a new window.
        QVERIFY(!modPOTA::POTAActive && !modPOTA::CurrentLogger);
        // The fault hook and the rig endpoint are static; without this reset a simulated failure
        // or a dead port would carry over into later tests.
        wndPOTALogger::sOpeningFaultForTests = nullptr;
        modFLRig::ResetEndpoint();
        db.reset();
    }

    // The cases sit on the band edges. The lower edge belongs to the band and the upper one does
    // not: 1.8 is 160m but 1.799 is nothing, and 7.299 is 40m but 7.3 is nothing.
    void bandFromMHz_data()
    {
        QTest::addColumn<QString>("mhz");
        QTest::addColumn<QString>("band");
        // A comma ends the number: "14,074" is read as 14, which still lies in 20m. Surrounding
        // blanks are ignored, while empty text, zero and letters give no band.
        const QList<QPair<QString, QString>> cases = {
            {"1.8", "160m"},   {"1.799", ""},      {"2", ""},        {"7.3", ""},     {"7.299", "40m"},
            {"10.1", "30m"},   {"10.15", ""},      {"14.074", "20m"}, {"18.068", "17m"}, {"18.168", ""},
            {"24.89", "12m"},  {"29.7", ""},       {"50", "6m"},     {"54", ""},      {"144.2", ""},
            {"0", ""},         {"", ""},           {"abc", ""},      {"14,074", "20m"}, {" 14.0745 ", "20m"}};
        // The text itself names the row in the test output; the empty one needs a word to be
        // recognisable there.
        for (const auto& [mhz, band] : cases)
            QTest::newRow(qPrintable(mhz.isEmpty() ? QStringLiteral("empty") : mhz)) << mhz << band;
    }
    void bandFromMHz()
    {
        QFETCH(QString, mhz);
        QFETCH(QString, band);
        QCOMPARE(wndPOTALogger::BandFromMHz(mhz), band);
    }

    // Two functions are checked on the same text. The format is valid with digits, a point and
    // exactly three decimals, blanks around it allowed. The stored form drops the blanks and, with
    // exactly two points, joins the last two parts: "14.074.5" becomes "14.0745". With three
    // points the text stays as typed.
    void mhzTexts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("stored");
        QTest::newRow("14.250") << "14.250" << true << "14.250";
        QTest::newRow("0.000") << "0.000" << true << "0.000";
        QTest::newRow("blanks") << " 7.185 " << true << "7.185";
        QTest::newRow(".250") << ".250" << false << ".250";
        QTest::newRow("14.25") << "14.25" << false << "14.25";
        QTest::newRow("14.2500") << "14.2500" << false << "14.2500";
        QTest::newRow("14") << "14" << false << "14";
        QTest::newRow("14.250.1") << "14.250.1" << false << "14.2501";
        QTest::newRow("14.074.5 joined") << "14.074.5" << false << "14.0745";
        QTest::newRow("four parts kept") << "1.2.3.4" << false << "1.2.3.4";
        QTest::newRow("comma") << "14,250" << false << "14,250";
    }
    void mhzTexts()
    {
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        QFETCH(QString, stored);
        // Validity is judged on the typed text, not on the joined one, so "14.250.1" is refused
        // even though it has a cleaned-up stored form.
        QCOMPARE(wndPOTALogger::ValidMHzFormat(typed), valid);
        QCOMPARE(potalogger::ProfileFrequency(typed), stored);
    }

    // Frequencies keep their point whatever the locale says.
    void germanLocale()
    {
        // A default-constructed QLocale is a copy of the current default, kept here so that it can
        // be put back.
        const QLocale previous;
        // A null argument only asks for the current C locale. The answer is copied because a later
        // setlocale call may overwrite the buffer it points to.
        const std::string previousC = std::setlocale(LC_ALL, nullptr);
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        std::setlocale(LC_ALL, "de_DE.UTF-8"); // when installed
        QCOMPARE(wndPOTALogger::BandFromMHz("14.074"), QStringLiteral("20m"));
        // Under a German locale "7,2" could be taken for 7.2; the result must come from the plain
        // 7 before the comma, as in any other locale.
        QCOMPARE(wndPOTALogger::BandFromMHz("7,2"), QStringLiteral("40m")); // 7
        QCOMPARE(potalogger::MHzText(14.074), QStringLiteral("14.074"));
        QVERIFY(wndPOTALogger::ValidMHzFormat("14.250"));
        {
            testsupport::FlrigFake rig("int", "7185000");
            QVERIFY(rig.running());
            // Ticking the box reads the rig at once, so the frequency text is produced while the
            // German locale is still in force: 7185000 Hz must become "7.185", not "7,185".
            logger->ChkUseFLRig->setChecked(true);
        }
        // Both locales are put back before the last two comparisons, so a mismatch there can't
        // leave the German ones to later tests.
        QLocale::setDefault(previous);
        std::setlocale(LC_ALL, previousC.c_str());
        QCOMPARE(logger->txtFrequency->text(), QStringLiteral("7.185"));
        QCOMPARE(logger->cbBand->currentText(), QStringLiteral("40m"));
    }

    void firstRunOpening()
    {
        // Collects the texts of the logger's messages so that the test can compare them.
        testsupport::RecordingSeam seam;
        QCOMPARE(logger->windowTitle(), QStringLiteral("POTA"));
        QVERIFY(logger->isWindow() && !logger->parentWidget());
        QVERIFY(!qobject_cast<QDialog*>(logger.data()));
        QCOMPARE(logger->size(), QSize(760, 400));
        // Equal minimum and maximum sizes mean the window can't be resized.
        QCOMPARE(logger->minimumSize(), logger->maximumSize());
        const QRect m = w->geometry();
        // The logger is centred on the main window. For a main window at left 100 and 1001 wide,
        // 100 + 241 / 2.0 is 220.5, and the conversion to int cuts it to 220.
        QCOMPARE(logger->frameGeometry().left(), int(m.left() + (m.width() - 760) / 2.0));
        QCOMPARE(logger->frameGeometry().top(), int(m.top() + (m.height() - 400) / 2.0));
        QCOMPARE(logger->cbMode->count(), 10);
        QCOMPARE(logger->cbBand->count(), 11);
        for (QComboBox* box : {logger->cbMode, logger->cbBand})
            QCOMPARE(box->currentText(), QString());
        for (QLineEdit* field : {logger->txtMyPark, logger->txtMyGrid, logger->txtMyCall, logger->txtFrequency,
                                 logger->txtPower, logger->txtRef, logger->txtParkName, logger->txtLoc,
                                 logger->txtRSTS, logger->txtRSTR})
            QCOMPARE(field->text(), QString());
        QVERIFY(logger->lblWSJTWarning->isHidden());
        QCOMPARE(logger->lblPOTACount->text(), QStringLiteral("POTA QSOs: 0"));
        QCOMPARE(logger->lblContactNameState->text(), QStringLiteral("Name and state"));
        QVERIFY(!logger->ChkUseFLRig->isChecked());
        QVERIFY(!logger->tmrFLRig->isActive());
        QVERIFY(!logger->mOpening);
        QVERIFY(modPOTA::POTAActive);
        QCOMPARE(logger->txtLoc->geometry(), QRect(608, 353, 132, 22));
        QCOMPARE(logger->lblRef->geometry(), QRect(14, 355, 38, 20));
        // The call sign field has the focus from the start, so a contact can be typed straight
        // away.
        QCOMPARE(logger->focusWidget(), logger->txtCallsign);
        QVERIFY(!logger->txtUTCTime->isEnabled());

        // The clock: UTC, "HH:mm", empty until the first tick.
        QCOMPARE(logger->txtUTCTime->text(), QString());
        // Read before waiting for the first tick, and again after it, to enclose the moment the
        // clock was written.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        QTRY_VERIFY_WITH_TIMEOUT(!logger->txtUTCTime->text().isEmpty(), testsupport::kPeerWaitMs);
        const QDateTime after = QDateTime::currentDateTimeUtc();
        const QTime shown = QTime::fromString(logger->txtUTCTime->text(), "HH:mm");
        QVERIFY(shown.isValid());
        // The minute shown lies between the clock readings around the tick,
        // compared as whole date-times: a tick at midnight counts too.
        const QDateTime firstMinute(before.date(), QTime(before.time().hour(), before.time().minute()), Qt::UTC);
        // The label has no date, so both days are tried. If before is 23:59:59 and the label says
        // 00:00, only the day of after fits. The lower limit is cut to the minute because a tick
        // at 10:15:40 shows 10:15, which as a time is earlier than the tick.
        const auto between = [&](const QDate& day) {
            const QDateTime at(day, shown, Qt::UTC);
            return at >= firstMinute && at <= after;
        };
        QVERIFY2(between(before.date()) || between(after.date()),
                 qPrintable(before.toString(Qt::ISODate) + " " + logger->txtUTCTime->text() + " "
                            + after.toString(Qt::ISODate)));

        // A second press brings the same window forward; the main window won't close.
        logger->txtCallsign->setText("K1ABC");
        // The call sign typed just before is the proof: it would be gone if the button or the menu
        // had made a second window.
        QCOMPARE(open(), logger.data());
        QVERIFY(mnuOrvandel::instance().item("mnuLogger")->isEnabled());
        QVERIFY(mnuOrvandel::instance().Dispatch("mnuLogger"));
        QCOMPARE(modPOTA::CurrentLogger, logger.data());
        QCOMPARE(logger->txtCallsign->text(), QStringLiteral("K1ABC"));
        // While the logger is open the main window refuses to close, and close() reports that with
        // false after the message has been shown.
        QVERIFY(!w->close());
        QCOMPARE(seam.messages, QStringList{"Close the POTA Logger before exiting Orvandel."});
        QVERIFY(w->isVisible());
    }

    void openingWithSavedProfile()
    {
        modSettings::POTAMyPark = "K-1234";
        // Differs from the grid the park list has for K-1234, so the comparison below shows that a
        // saved grid wins over the list when the window opens.
        modSettings::POTAMyGrid = "FN43XX";
        // The saved mode keeps its small letters and trailing blank in the box, yet it still
        // counts as CW when the reports are filled with 599.
        modSettings::POTAMode = "cw ";
        modSettings::POTABand = "20m";
        // Only the first two rows count. Own parks are compared without regard to case or outer
        // blanks, so ' k-1234 ' matches; the others fall out through the day before, another park
        // and NULL. Hence "Current Activation: 2".
        db->db().exec("INSERT INTO Contacts (Callsign, ContactDate, ContactTime, My_Sig_Info, My_Call) VALUES "
                      "('A1A', '2025-03-14', '10:00', ' k-1234 ', ''), ('B1B', '2025-03-14', '10:01', 'K-1234', ''),"
                      "('C1C', '2025-03-13', '10:00', 'K-1234', ''), ('D1D', '2025-03-14', '10:00', 'K-0001', ''),"
                      "('E1E', '2025-03-14', '10:00', NULL, '')");
        reopen();
        logger->UpdatePOTACount(); // the opening counted with the real clock
        QCOMPARE(logger->lblPOTACount->text(), QStringLiteral("Current Activation: 2"));
        QCOMPARE(logger->txtMyGrid->text(), QStringLiteral("FN43XX"));
        QCOMPARE(logger->lblWSJTWarning->text(), QStringLiteral("⚠ Set WSJT-X Grid to FN43XX"));
        QVERIFY(!logger->lblWSJTWarning->isHidden());
        QCOMPARE(logger->txtRef->text(), QStringLiteral("K-1234"));
        QCOMPARE(logger->txtParkName->text(), QStringLiteral("Pine <b>Lake</b> State Park"));
        // Tooltips turn text that looks like HTML into formatted text, so the name must be escaped
        // there; the line edit shows it unformatted anyway.
        QCOMPARE(logger->txtParkName->toolTip(), QStringLiteral("Pine &lt;b&gt;Lake&lt;/b&gt; State Park"));
        QCOMPARE(logger->txtLoc->text(), QStringLiteral("US-ME"));
        QCOMPARE(logger->cbMode->currentText(), QStringLiteral("cw "));
        QCOMPARE(logger->cbBand->currentText(), QStringLiteral("20m"));
        QCOMPARE(logger->txtRSTS->text(), QStringLiteral("599"));
        QCOMPARE(logger->txtRSTR->text(), QStringLiteral("599"));

        // A database error shows on the label instead of passing on.
        db->db().exec("ALTER TABLE Contacts RENAME TO Contacts_away");
        // With its table renamed the count query fails, and the label must show a question mark
        // rather than keep the old 2.
        logger->UpdatePOTACount();
        QCOMPARE(logger->lblPOTACount->text(), QStringLiteral("POTA QSOs Today: ?"));
        db->db().exec("ALTER TABLE Contacts_away RENAME TO Contacts");
    }

    void ownParkTyped()
    {
        // A grid that differs from the list's, so its replacement by the park's grid can be seen.
        logger->txtMyGrid->setText("em12");
        QCOMPARE(logger->txtMyGrid->text(), QStringLiteral("EM12"));
        logger->txtMyPark->setFocus();
        // Typed key by key, because the field is rewritten in capitals while the user types.
        QTest::keyClicks(logger->txtMyPark, "k-1234");
        QCOMPARE(logger->txtMyPark->text(), QStringLiteral("K-1234"));
        // Rewriting the text must leave the cursor at the end, behind the sixth character;
        // otherwise the next key would land in the wrong place.
        QCOMPARE(logger->txtMyPark->cursorPosition(), 6);
        QCOMPARE(logger->txtMyGrid->text(), QStringLiteral("FN54AB"));
        QCOMPARE(logger->lblWSJTWarning->text(), QStringLiteral("⚠ Set WSJT-X Grid to FN54AB"));
        QVERIFY(!logger->lblWSJTWarning->isHidden());
        QCOMPARE(logger->txtParkName->text(), QStringLiteral("Pine <b>Lake</b> State Park"));
        // Plain text keeps the label from interpreting anything that comes from the grid field as
        // markup.
        QCOMPARE(logger->lblWSJTWarning->textFormat(), Qt::PlainText);

        // A park the list lacks: the reminder goes, the grid stays.
        logger->txtMyPark->setText("K-1234,K-0001");
        QVERIFY(logger->lblWSJTWarning->isHidden());
        QCOMPARE(logger->txtMyGrid->text(), QStringLiteral("FN54AB"));
        QCOMPARE(logger->txtRef->text(), QStringLiteral("K-1234,K-0001"));
        QCOMPARE(logger->txtParkName->text(), QStringLiteral("Park not found"));
        QCOMPARE(logger->txtLoc->text(), QString());

        // Emptied: only the grid is cleared.
        logger->txtMyPark->clear();
        QCOMPARE(logger->txtMyGrid->text(), QString());
        QCOMPARE(logger->txtParkName->text(), QStringLiteral("Park not found"));

        // A typed frequency gives the band; one outside every band leaves it.
        logger->txtFrequency->setText("14.0745");
        QCOMPARE(logger->cbBand->currentText(), QStringLiteral("20m"));
        logger->txtFrequency->setText("15.000");
        QCOMPARE(logger->cbBand->currentText(), QStringLiteral("20m"));
    }

    void profileRoundTrip()
    {
        testsupport::RecordingSeam seam;
        logger->txtMyPark->setText(" k-0001 ");
        logger->txtMyGrid->setText("fn54vh ");
        logger->txtMyCall->setText(" w1aw");
        // Two decimals only, so the format check refuses it. The other fields have stray blanks
        // and small letters that the saved profile must not keep.
        logger->txtFrequency->setText(" 14.25 ");
        logger->txtPower->setText(" 5W ");
        logger->cbBand->setEditText(" 20m ");
        logger->cbMode->setEditText("FT8");

        // A refused frequency saves nothing.
        logger->btnSaveProfile->click();
        QCOMPARE(seam.messages,
                 QStringList{"Frequency must be entered in MHz with three digits after the decimal, such as 14.250."});
        QCOMPARE(logger->focusWidget(), logger->txtFrequency);
        // The check comes before anything is stored, so even the valid park is not saved. The
        // focus moves to the field that needs correcting.
        QCOMPARE(modSettings::POTAMyPark, QString());

        logger->txtFrequency->setText("14.250");
        logger->btnSaveProfile->click();
        QCOMPARE(seam.lastMessage(), QStringLiteral("Activation profile saved."));
        const QStringList saved = {modSettings::POTAMyPark, modSettings::POTAMyGrid, modSettings::POTAMyCall,
                                   modSettings::POTAFrequency, modSettings::POTAPower, modSettings::POTABand,
                                   modSettings::POTAMode};
        // Park, grid and call are trimmed and raised to capitals; frequency, power, band and mode
        // come out trimmed or as typed.
        QCOMPARE(saved, (QStringList{"K-0001", "FN54VH", "W1AW", "14.250", "5W", "20m", "FT8"}));

        // Reopened from the settings file, not from memory.
        clearProfile();
        modSettings::LoadSettings();
        // Closing does not save the profile, so this text must be replaced by the saved 5W after
        // reopening.
        logger->txtPower->setText("typed, not saved");
        reopen();
        QCOMPARE(logger->txtMyPark->text(), QStringLiteral("K-0001"));
        QCOMPARE(logger->txtMyGrid->text(), QStringLiteral("FN54VH"));
        QCOMPARE(logger->txtMyCall->text(), QStringLiteral("W1AW"));
        QCOMPARE(logger->txtFrequency->text(), QStringLiteral("14.250"));
        QCOMPARE(logger->txtPower->text(), QStringLiteral("5W"));
        QCOMPARE(logger->cbBand->currentText(), QStringLiteral("20m"));
        QCOMPARE(logger->cbMode->currentText(), QStringLiteral("FT8"));
        QCOMPARE(logger->txtParkName->text(), QStringLiteral("Acadia National Park"));

        // The settings file can't be written: its own message, no confirmation.
        seam.messages.clear();
        const QString file = modSettings::GetSettingsFile();
        QVERIFY(QFile::remove(file));
        // A directory in place of the settings file makes writing fail.
        QVERIFY(QDir().mkpath(file));
        logger->btnSaveProfile->click();
        // Removed before the comparisons, so that a mismatch there does not leave later tests
        // unable to write their settings.
        QVERIFY(QDir(file).removeRecursively());
        QCOMPARE(seam.messages.size(), 1);
        QVERIFY2(seam.messages[0].startsWith("Could not save settings file:"), qPrintable(seam.messages[0]));
    }

    // An empty message stands for a successful save. Otherwise the text is only the beginning of
    // what is shown, since a database error goes on after it.
    void save_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("myPark");
        QTest::addColumn<QString>("theirParks");
        QTest::addColumn<QStringList>("stored"); // Sig_Info/THEIR_GRID of each row
        QTest::addColumn<QString>("message");
        const QString dupe = "Could not save POTA QSO:\nUNIQUE constraint failed";
        QTest::newRow("two parks") << "K1ABC" << "K-1234" << "k-0001, k-0002"
                                   << QStringList{"K-0001/FN54VH", "K-0002/FN55ME"} << "";
        QTest::newRow("empty pieces") << "K1ABC" << "K-1234" << ",,K-0001," << QStringList{"K-0001/FN54VH"} << "";
        QTest::newRow("no park") << "K1ABC" << "K-1234" << "  " << QStringList{"/"} << "";
        // Nothing but commas is treated like an empty field: one row without a park, not none.
        QTest::newRow("only commas") << "K1ABC" << "K-1234" << " , ," << QStringList{"/"} << "";
        QTest::newRow("semicolon is no separator")
            << "K1ABC" << "K-1234" << "K-0001;K-0002" << QStringList{"K-0001;K-0002/"} << "";
        // An unknown park is no obstacle. The row is stored with its reference and an empty grid.
        QTest::newRow("park outside the list") << "K1ABC" << "K-1234" << "K-9999" << QStringList{"K-9999/"} << "";
        // Two parks could be inserted before the third, K-0001 again, breaks the unique
        // constraint. The expected empty list means the contact's rows are stored together or not
        // at all.
        QTest::newRow("same park twice: nothing stored")
            << "K1ABC" << "K-1234" << "K-0001,K-0002,K-0001" << QStringList{} << dupe;
        QTest::newRow("no call") << " " << "K-1234" << "K-0001" << QStringList{} << "Enter callsign.";
        // With both missing, the call sign is reported first and only that message appears.
        QTest::newRow("no call, no park") << "" << "" << "" << QStringList{} << "Enter callsign.";
        QTest::newRow("no own park") << "K1ABC" << " " << "K-0001" << QStringList{} << "Enter My Park.";
    }
    void save()
    {
        QFETCH(QString, call);
        QFETCH(QString, myPark);
        QFETCH(QString, theirParks);
        QFETCH(QStringList, stored);
        QFETCH(QString, message);
        testsupport::RecordingSeam seam;
        entry(call, theirParks, myPark);
        // A marker: a successful save empties the comment, a refused or failed one must keep what
        // was typed.
        logger->txtComment->setText("typed");
        logger->btnSave->click();
        QCOMPARE(db->count(), qint64(stored.size()));
        // Joining with NULL gives NULL in SQL, so the expected "/" also proves that a missing park
        // and grid are stored as empty text.
        SQLite::Statement q(db->db(), "SELECT Sig_Info || '/' || THEIR_GRID FROM Contacts ORDER BY PriKey");
        QStringList rows;
        while (q.executeStep())
            rows << QString::fromUtf8(q.getColumn(0).getText());
        QCOMPARE(rows, stored);
        QCOMPARE(modSettings::POTAMyPark, myPark.trimmed().toUpper()); // saved on every attempt
        if (message.isEmpty()) {
            QVERIFY2(seam.messages.isEmpty(), qPrintable(seam.messages.join('|')));
            QCOMPARE(logger->txtComment->text(), QString());
            // The activation count goes by rows: one call with two of their parks adds two.
            QCOMPARE(logger->lblPOTACount->text(), "Current Activation: " + QString::number(stored.size()));
        } else {
            QCOMPARE(seam.messages.size(), 1);
            QVERIFY2(seam.messages[0].startsWith(message), qPrintable(seam.messages[0]));
            QCOMPARE(logger->txtComment->text(), QStringLiteral("typed"));
            QCOMPARE(logger->txtTheirPark->text(), theirParks.toUpper());
        }
    }

    // Every column of a stored row, and the entry made ready for the next
    // contact. The clock runs at UTC-4 just before midnight: the row gets
    // the UTC date and minute.
    void storedRowAndReset()
    {
        testsupport::RecordingSeam seam;
        // 20:00:05 on the 13th at UTC-4 is 00:00:05 on the 14th in UTC, so a save that used the
        // local date or hour would store a different day and time.
        logger->mUtcNow = [] { return QDateTime(QDate(2025, 3, 13), QTime(20, 0, 5), QTimeZone(-4 * 3600)); };
        logger->txtMyGrid->setText("fn54ab");
        entry(" k1abc ", "k-0001, k-0002", " k-1234 ");
        // An empty call must be stored as empty text, not as NULL; the expected row tells the two
        // apart.
        logger->txtMyCall->clear();
        logger->txtFrequency->setText(" 14.074 ");
        logger->txtPower->setText(" 5 ");
        logger->cbBand->setEditText(" 20m ");
        logger->cbMode->setEditText("CW");
        logger->txtRSTS->setText(" 599 ");
        logger->txtRSTR->setText("579");
        logger->txtComment->setText("  nice  sig ");
        // The lookup result is set by hand, so the test can see Save forget both the name line and
        // the call last asked for, without a request.
        logger->lblContactNameState->setText("John - ME");
        logger->mLastLookupCall = "K1ABC";
        logger->btnSave->click();
        QVERIFY2(seam.messages.isEmpty(), qPrintable(seam.messages.join('|')));

        SQLite::Statement q(db->db(), "SELECT Callsign, ContactDate, ContactTime, Band, Mode, RST_Sent, RST_Rcvd, "
                                      "My_Sig_Info, Sig_Info, YOUR_GRID, THEIR_GRID, My_Call, fldFrequency, "
                                      "fldPower, Comment, POTA_Logged, QSOFlags, QSL_Sent, SAT_NAME "
                                      "FROM Contacts ORDER BY PriKey");
        QVERIFY(q.executeStep());
        // Outer blanks are trimmed but the double blank inside the comment stays. The last three
        // columns are read only to show that the logger leaves them NULL.
        QCOMPARE(storedRow(q), (QStringList{"K1ABC", "2025-03-14", "00:00", "20m", "CW", "599", "579", "K-1234",
                                            "K-0001", "FN54AB", "FN54VH", "", "14.074", "5", "nice  sig", "Y",
                                            "<null>", "<null>", "<null>"}));
        QVERIFY(q.executeStep());
        // Columns 8 to 10 are Sig_Info, YOUR_GRID and THEIR_GRID. Of these, the own grid repeats
        // while their park and its grid change from row to row.
        QCOMPARE(storedRow(q).mid(8, 3), (QStringList{"K-0002", "FN54AB", "FN55ME"}));

        for (QLineEdit* field : {logger->txtCallsign, logger->txtTheirPark, logger->txtComment})
            QCOMPARE(field->text(), QString());
        QCOMPARE(logger->txtRSTS->text(), QStringLiteral("59"));
        QCOMPARE(logger->txtRSTR->text(), QStringLiteral("59"));
        // Reports go back to 59, but the frequency stays exactly as typed, blanks included: only
        // its stored copy is trimmed.
        QCOMPARE(logger->txtFrequency->text(), QStringLiteral(" 14.074 "));
        QCOMPARE(logger->lblContactNameState->text(), QString());
        QVERIFY(logger->mLastLookupCall.isEmpty());
        QCOMPARE(logger->lblPOTACount->text(), QStringLiteral("Current Activation: 2"));
        // Saving also refreshes the main window's contact list, which now shows both rows.
        QCOMPARE(w->lbContacts->rowCount(), 2);
        QCOMPARE(logger->focusWidget(), logger->txtCallsign);

        // The same entry again that minute stores nothing and keeps the entry;
        // a minute later it is stored.
        entry("K1ABC", "K-0001, K-0002", "K-1234");
        logger->btnSave->click();
        QCOMPARE(db->count(), 2);
        QCOMPARE(seam.messages.size(), 1);
        QCOMPARE(logger->txtCallsign->text(), QStringLiteral("K1ABC"));
        QCOMPARE(logger->lblPOTACount->text(), QStringLiteral("Current Activation: 2"));
        // Still the same UTC day as the first save, so the count adds the two new rows to the two
        // old ones and gives 4.
        logger->mUtcNow = [] { return utc(12, 1, 0); };
        logger->btnSave->click();
        QCOMPARE(db->count(), 4);
        QCOMPARE(logger->lblPOTACount->text(), QStringLiteral("Current Activation: 4"));
    }

    void withoutDatabase()
    {
        testsupport::RecordingSeam seam;
        // Takes the connection away from the application and keeps it in this variable until the
        // test ends.
        auto connection = App().takeDb();
        entry("K1ABC", "K-0001", "K-0002");
        logger->btnSave->click();
        // Without a database Save stores no contact, shows no message and leaves the entry in
        // place, but the profile is still saved, as on any other attempt.
        QVERIFY(seam.messages.isEmpty());
        QCOMPARE(logger->txtCallsign->text(), QStringLiteral("K1ABC"));
        QCOMPARE(modSettings::POTAMyPark, QStringLiteral("K-0002"));
        logger->UpdatePOTACount();
        // With no connection the label falls back to the text of the first opening. That differs
        // from the question mark shown when a query fails.
        QCOMPARE(logger->lblPOTACount->text(), QStringLiteral("POTA QSOs: 0"));
        // Opens the test database again, so the application has a connection when cleanup closes
        // the window.
        App().openDb(db->path);
    }

    // One Return (or Enter) stores one contact, from whichever control has
    // the focus; a second save would show "Enter callsign.".
    void returnSavesOnce_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::newRow("comment, Return") << "txtComment" << int(Qt::Key_Return);
        QTest::newRow("call sign, Enter") << "txtCallsign" << int(Qt::Key_Enter);
        QTest::newRow("mode box") << "cbMode" << int(Qt::Key_Return);
        QTest::newRow("check box") << "ChkUseFLRig" << int(Qt::Key_Return);
    }
    void returnSavesOnce()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        testsupport::RecordingSeam seam;
        logger->activateWindow();
        // Key presses and focus changes only behave as they do for a user once the window is
        // active, and activation may take a while.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), logger.data(), testsupport::kPeerWaitMs);
        entry("K1ABC", "K-0001");
        logger->lblContactNameState->setText("John - ME");
        QWidget* target = focus == "txtComment" ? static_cast<QWidget*>(logger->txtComment)
                          : focus == "txtCallsign" ? static_cast<QWidget*>(logger->txtCallsign)
                          : focus == "cbMode"      ? static_cast<QWidget*>(logger->cbMode)
                                                   : static_cast<QWidget*>(logger->ChkUseFLRig);
        target->setFocus();
        // The key goes to the widget that really holds the focus, as a real key press would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QVERIFY2(seam.messages.isEmpty(), qPrintable(seam.messages.join('|')));
        QCOMPARE(db->count(), 1);
        // A save by key keeps the name line, unlike the click on the button in storedRowAndReset,
        // which empties it.
        QCOMPARE(logger->lblContactNameState->text(), QStringLiteral("John - ME"));
        QVERIFY(logger->isVisible());
        // Escape must not close the window and lose what was typed, as it would by default in a
        // QDialog.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(logger->isVisible());
    }

    // The profile rows are crossed left to right; the clock never takes the focus.
    void tabOrder()
    {
        logger->activateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), logger.data(), testsupport::kPeerWaitMs);
        // Pairs of a starting control and the one a single Tab must reach. They are the places
        // where the order passes from one group of controls to the next.
        const QList<QPair<QWidget*, QWidget*>> steps = {{logger->txtMyPark, logger->cbMode},
                                                        {logger->cbBand, logger->ChkUseFLRig},
                                                        {logger->txtMyCall, logger->txtFrequency},
                                                        {logger->btnSaveProfile, logger->txtCallsign},
                                                        {logger->btnClose, logger->txtRef}};
        for (const auto& [from, to] : steps) {
            from->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), to);
        }
        QVERIFY(!logger->txtUTCTime->isEnabled());
        // The park name can take the focus but not be typed into; it is filled from the park list.
        logger->txtParkName->setFocus();
        QTest::keyClicks(logger->txtParkName, "x");
        QCOMPARE(logger->txtParkName->text(), QString());
    }

    void rigReadOut()
    {
        testsupport::FlrigFake rig("int", "14074000");
        QVERIFY(rig.running());
        // Set before the window is opened again, since opening starts the timer from this setting.
        // The window from init was opened with it off.
        modSettings::UseFLRig = true;
        logger->close();
        QTRY_VERIFY_WITH_TIMEOUT(!logger, testsupport::kPeerWaitMs);
        logger = open();
        QVERIFY(logger->tmrFLRig->isActive());
        QCOMPARE(logger->tmrFLRig->interval(), 2000);
        QVERIFY(rig.requests().isEmpty()); // nothing read while opening
        // The first successful read will save the profile once. The flag waits for it because
        // opening itself reads nothing.
        QVERIFY(logger->mFLRigAutoSavePending);

        // The first tick reads and saves the profile; later ticks only read.
        logger->tmrFLRig_Action();
        QVERIFY(logger->mFLRigReadOK);
        // 14074000 Hz becomes "14.074" and the new frequency chooses the 20m band, just as a typed
        // one does.
        QCOMPARE(logger->txtFrequency->text(), QStringLiteral("14.074"));
        QCOMPARE(logger->cbBand->currentText(), QStringLiteral("20m"));
        QCOMPARE(logger->txtPower->text(), QStringLiteral("100"));
        QCOMPARE(logger->cbMode->currentText(), QString()); // the rig's mode is not used
        QCOMPARE(modSettings::POTAFrequency, QStringLiteral("14.074"));
        QVERIFY(!logger->mFLRigAutoSavePending);
        // A typed power is overwritten by the rig's 100 at the next tick, and the 5 never reaches
        // the saved profile.
        logger->txtPower->setText("5");
        logger->tmrFLRig_Action();
        QCOMPARE(logger->txtPower->text(), QStringLiteral("100"));
        QCOMPARE(modSettings::POTAPower, QStringLiteral("100"));
        logger->txtPower->setText("5");

        // Choosing a mode reads at once and saves the profile with it; the
        // reports stay.
        logger->cbMode->setCurrentIndex(logger->cbMode->findText("CW"));
        QCOMPARE(modSettings::POTAMode, QStringLiteral("CW"));
        QCOMPARE(modSettings::POTAPower, QStringLiteral("100"));
        QCOMPARE(logger->txtRSTS->text(), QString());
        QVERIFY(logger->tmrFLRig->isActive());
        // Two ticks and one choice of mode: one frequency request for each, and none besides.
        QCOMPARE(rig.requests().count("rig.get_vfo"), 3);
    }

    // The test types 7.100 and 40m first. A row that expects those values back says that the rig
    // must not have changed them.
    void rigStates_data()
    {
        QTest::addColumn<QString>("variant"); // "" = FLRig not running
        QTest::addColumn<QString>("vfo");
        QTest::addColumn<bool>("readOK");
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<QString>("band");
        QTest::newRow("stopped") << "" << "" << false << "7.100" << "40m";
        // Zero counts as a successful read, so the timer runs and the profile is saved, but it is
        // no usable frequency and the typed one stays.
        QTest::newRow("0 Hz") << "int" << "0" << true << "7.100" << "40m";
        QTest::newRow("slow") << "slow" << "21074000" << true << "21.074" << "15m";
    }
    void rigStates()
    {
        QFETCH(QString, variant);
        QFETCH(QString, vfo);
        QFETCH(bool, readOK);
        QFETCH(QString, frequency);
        QFETCH(QString, band);
        std::unique_ptr<testsupport::FlrigFake> rig;
        if (variant.isEmpty()) {
            // Nothing listens on that port, which stands for an FLRig that is not running.
            modFLRig::SetEndpointForTests("127.0.0.1", closedPort());
        } else {
            rig = std::make_unique<testsupport::FlrigFake>(variant, vfo);
            QVERIFY(rig->running());
        }
        logger->txtFrequency->setText("7.100");
        logger->cbBand->setEditText("40m");
        // Unticked first, because the box only signals a change; setting a box that is already
        // ticked would start no read.
        logger->ChkUseFLRig->setChecked(false);
        logger->ChkUseFLRig->setChecked(true);
        QCOMPARE(logger->mFLRigReadOK, readOK);
        // After a failed read the timer stays off while the box keeps its tick, so the user's
        // choice is not undone.
        QCOMPARE(logger->tmrFLRig->isActive(), readOK);
        QVERIFY(logger->ChkUseFLRig->isChecked());
        QCOMPARE(logger->txtFrequency->text(), frequency);
        QCOMPARE(logger->cbBand->currentText(), band);
        // After a failure nothing is saved, so the setting is still empty from clearProfile, and
        // the automatic save stays pending for a read that succeeds.
        QCOMPARE(modSettings::POTAFrequency, readOK ? frequency : QString());
        QCOMPARE(logger->mFLRigAutoSavePending, !readOK);
        logger->ChkUseFLRig->setChecked(false);
        QVERIFY(!logger->tmrFLRig->isActive());
    }

    // The line is the name in mixed case, a dash and the state in capitals with its blanks
    // trimmed. A missing part takes the dash with it. The surname Public comes from the prepared
    // station fields.
    void lookup_data()
    {
        QTest::addColumn<QByteArray>("fname");
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QString>("line");
        QTest::newRow("name and state") << QByteArray("JOHN Q") << QByteArray(" me ") << "John Q Public - ME";
        QTest::newRow("name only") << QByteArray("JOHN Q") << QByteArray() << "John Q Public";
        QTest::newRow("state only") << QByteArray() << QByteArray("me") << "ME";
    }
    void lookup()
    {
        QFETCH(QByteArray, fname);
        QFETCH(QByteArray, state);
        QFETCH(QString, line);
        auto fields = qrz::with(qrz::with(qrz::stationFields("Q1ABC"), "fname", fname), "state",
                                state);
        // Without a first name the surname would still fill the name part, so it is emptied too to
        // leave the state alone.
        if (fname.isEmpty())
            fields = qrz::with(fields, "name", "");
        // The order matters: the first request is answered with a session key, the second with the
        // station.
        lookupServer.enqueue(ScriptedReply::ok(qrz::keyReply("k1")));
        lookupServer.enqueue(ScriptedReply::ok(qrz::callsignReply(fields)));
        logger->activateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), logger.data(), testsupport::kPeerWaitMs);
        logger->txtCallsign->setFocus();
        QTest::keyClicks(logger->txtCallsign, " q1abc ");
        // While typing, the call is only raised to capitals. The blanks go when the focus leaves
        // the field, and that same step starts the lookup.
        QCOMPARE(logger->txtCallsign->text(), QStringLiteral(" Q1ABC "));
        logger->txtComment->setFocus();
        QCOMPARE(logger->txtCallsign->text(), QStringLiteral("Q1ABC"));
        QTRY_COMPARE_WITH_TIMEOUT(logger->lblContactNameState->text(), line, testsupport::kPeerWaitMs);
        QCOMPARE(logger->lblContactNameState->textFormat(), Qt::PlainText);
    }

    // A result for a call the field no longer holds is not shown; a failure
    // says so; the same call is not asked twice until Save.
    void lookupBelongsToTheCall()
    {
        lookupServer.enqueue(ScriptedReply::ok(qrz::keyReply("k1")));
        // Held back so that the call sign can change while the request is still under way.
        lookupServer.enqueue(ScriptedReply::heldBack(qrz::callsignReply("Q1ABC")));
        leaveCallsign("Q1ABC");
        // The lookup's answer is held at the service until released.
        QTRY_COMPARE_WITH_TIMEOUT(lookupServer.heldReplies(), 1, testsupport::kPeerWaitMs);
        QVERIFY(logger->mQRZ->IsBusy());
        leaveCallsign("Q2XYZ"); // busy: skipped
        // The skipped call must not be remembered as asked, or the later attempt for Q2XYZ would
        // be taken for a repeat.
        QCOMPARE(logger->mLastLookupCall, QStringLiteral("Q1ABC"));
        lookupServer.releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(!logger->mQRZ->IsBusy(), testsupport::kPeerWaitMs);
        // The answer was for Q1ABC but the field now holds Q2XYZ, so the label keeps its opening
        // text.
        QCOMPARE(logger->lblContactNameState->text(), QStringLiteral("Name and state"));

        // One reply is enough here: the client still has the session key from the first lookup.
        lookupServer.enqueue(ScriptedReply::ok(qrz::errorReply("Not found: Q2XYZ")));
        leaveCallsign("Q2XYZ");
        QTRY_COMPARE_WITH_TIMEOUT(logger->lblContactNameState->text(), QStringLiteral("QRZ lookup failed."), testsupport::kPeerWaitMs);
        const auto asked = lookupServer.requestedPaths.size();
        leaveCallsign("Q2XYZ");
        // Leaving the field again with the call asked last sends nothing, even though that lookup
        // failed.
        QCOMPARE(lookupServer.requestedPaths.size(), asked);
        testsupport::RecordingSeam seam;
        logger->txtComment->setFocus();
        logger->btnSave->click(); // refused (no own park), but the lookup is reset
        QCOMPARE(seam.messages, QStringList{"Enter My Park."});
        QCOMPARE(logger->lblContactNameState->text(), QString());
        QVERIFY(logger->mLastLookupCall.isEmpty());
    }

    void closingAbortsTheLookup()
    {
        // Only the close can end the request, not its own time-out.
        QRZClient::SetTransferTimeoutForTesting(10 * testsupport::kPeerWaitMs);
        // Runs on every way out, including a failed check, so the long time-out does not reach
        // other tests. Zero is the value set again.
        const auto restore = qScopeGuard([] { QRZClient::SetTransferTimeoutForTesting(0); });
        // The server takes the request and never answers, which leaves the lookup running when the
        // window closes.
        lookupServer.enqueue(ScriptedReply::silent());
        leaveCallsign("Q1ABC");
        // The lookup's request waits at the service, unanswered.
        QTRY_COMPARE_WITH_TIMEOUT(lookupServer.openHeldConnections(), 1, testsupport::kPeerWaitMs);
        logger->close();
        QTRY_VERIFY_WITH_TIMEOUT(!logger, testsupport::kPeerWaitMs);
        QVERIFY(!modPOTA::POTAActive);
        // False means the main window is no longer kept open, although a lookup was running when
        // the logger closed.
        QVERIFY(!w->Event_CancelClosing(false));
        // The close ended the lookup: its connection is gone.
        QTRY_COMPARE_WITH_TIMEOUT(lookupServer.openHeldConnections(), 0, testsupport::kPeerWaitMs);
    }

    void failedOpening()
    {
        testsupport::RecordingSeam seam;
        logger->close();
        QTRY_VERIFY_WITH_TIMEOUT(!logger, testsupport::kPeerWaitMs);
        // Throws while the window is being opened; the exception must end as a message with its
        // text, not leave the button's handler.
        wndPOTALogger::sOpeningFaultForTests = [] { throw std::runtime_error("disk on fire"); };
        QVERIFY(!open());
        QCOMPARE(seam.messages, QStringList{"Could not open the POTA Logger:\ndisk on fire"});
        QVERIFY(!modPOTA::POTAActive);
        // The list of top-level widgets includes hidden ones, so this also catches a half-built
        // window that was merely not shown.
        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<wndPOTALogger*>(top));
        wndPOTALogger::sOpeningFaultForTests = nullptr;
        // A failed opening must not block the next one, so with the fault removed the same button
        // works again.
        logger = open();
        QVERIFY(logger);
    }
};

// The test class is declared in a source file, so moc's output has to be included below; without
// it the functions behind Q_OBJECT would be missing when linking.
ORV_TEST_MAIN(TestPOTALogger)
#include "test_pota_logger.moc"
