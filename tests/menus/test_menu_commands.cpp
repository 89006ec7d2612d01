// The menu commands that decide something themselves: Clear All, Select All,
// Preferences, Exit, the web addresses they open, and the debug lines that
// only test mode writes.
#include "ActiveMainWindow.h"
#include "GeneratedContacts.h"
#include "RecordingSeam.h"
#include "TestFiles.h"
#include "Deadlines.h"
#include "TestMain.h"

#include "core/modLog.h"
#include "core/modSettings.h"
#include "mainwindow/ContactListView.h"
#include "mainwindow/Window1.h"
#include "mainwindow/UpdateCheck.h"
#include "menus/WebAddress.h"
#include "menus/wndAbout.h"
#include "menus/mnuOrvandel.h"
#include "settingswindow/wndSettingsWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTextEdit>

namespace {

// Asks the database itself rather than the window, so a stale list cannot hide a wrong result. A
// database must be open in App().
qint64 contactCount()
{
    return App().db()->execAndGet("SELECT COUNT(*) FROM Contacts").getInt64();
}

} // namespace

// Most tests set up in the same order: fresh user folders, a database where contacts matter, the
// seam that answers and records dialogs, then the main window. The command is called next, and its
// effect is read from the seam, the database or the log file.
class TestMenuCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        // The window goes before the database whose contacts it shows. Both are shared by the
        // whole program, so a test that left them behind would pass its state on to the next.
        Window1::destroyInstance();
        App().setDb(nullptr);
        modSettings::TestMode = false;
    }

    void clearAll_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<qint64>("left");
        QTest::addColumn<QStringList>("messages");
        // The answer is the index of the button: 0 deletes, 1 cancels. Of the 12 contacts, either
        // none or all 12 must be left.
        QTest::newRow("Delete All") << 0 << qint64(0) << QStringList{"Contacts cleared."};
        QTest::newRow("Cancel") << 1 << qint64(12) << QStringList{};
        // One keystroke must not empty the log: Return keeps it.
        QTest::newRow("Return") << testsupport::RecordingSeam::kReturn << qint64(12) << QStringList{};
    }
    void clearAll()
    {
        QFETCH(int, answer);
        QFETCH(qint64, left);
        QFETCH(QStringList, messages);
        testsupport::FreshUserFolders folders;
        testsupport::OpenGeneratedDb(12);
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        // Given a value beforehand so that the check for an empty string further down proves that
        // the clearing reset it.
        w.mLastLookupCall = "K1ABC";
        seam.answers << answer;

        // The action returns true for a cancelled question as well: the result says that the
        // command was handled, not that anything was deleted.
        QVERIFY(App()._mnuItemClearRecords_Action());
        QCOMPARE(seam.questionTitles, QStringList{"Clear Contacts"});
        QCOMPARE(seam.questions,
                 QStringList{"Delete ALL contacts?\nThis will also delete any QSOFlags (sent status)."});
        QCOMPARE(seam.messages, messages);
        QCOMPARE(contactCount(), left);
        // The window's own total has to agree with the database, both after the deletion and after
        // a cancel.
        QCOMPARE(w.mTotalRows, left);
        if (left == 0) {
            QVERIFY(w.mLastLookupCall.isEmpty());
            // The key counter starts again: the next contact gets key 1.
            testsupport::InsertContacts(*App().db(), {testsupport::GeneratedContact(0)});
            // Without the reset the counter would go on after the 12 deleted contacts and give key
            // 13.
            QCOMPARE(App().db()->execAndGet("SELECT MAX(PriKey) FROM Contacts").getInt64(), qint64(1));
        }
    }

    void importWarnsBeforeAnOldFile_data()
    {
        QTest::addColumn<bool>("logHasContacts");
        QTest::addColumn<int>("fileSecondsAfterNewest"); // UTC, newest contact at 14:05
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("warned");
        QTest::addColumn<qint64>("contacts");
        // The last column is the old contacts plus the two in the file: 0 + 2 = 2 for an empty
        // log, 1 + 2 = 3 for an import into a log with one contact, and 1 when the import is
        // cancelled.
        QTest::newRow("empty log: no warning") << false << -3600 << QList<int>{} << false << qint64(2);
        // Contacts are stored to the minute, so a file from 14:05:30 still counts as the same
        // minute as a contact at 14:05 and brings the warning. The last row's 60 seconds make it
        // 14:06, which is newer.
        QTest::newRow("same minute: warned, cancelled") << true << 30 << QList<int>{1} << true << qint64(1);
        QTest::newRow("older: warned, imported") << true << -86400 << QList<int>{0} << true << qint64(3);
        QTest::newRow("newer: no warning") << true << 60 << QList<int>{} << false << qint64(3);
    }
    void importWarnsBeforeAnOldFile()
    {
        QFETCH(bool, logHasContacts);
        QFETCH(int, fileSecondsAfterNewest);
        QFETCH(QList<int>, answers);
        QFETCH(bool, warned);
        QFETCH(qint64, contacts);
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        QList<testsupport::ContactValues> rows;
        if (logHasContacts)
            rows << testsupport::ContactValues{{"Callsign", "W1AW"}, {"ContactDate", "2024-05-01"},
                                               {"ContactTime", "14:05"}, {"Band", "20M"}, {"Mode", "FT8"}};
        testsupport::OpenContactsDb(rows);
        Window1& w = Window1::instance();
        // The start and end lines of the import, checked at the end, are debug lines that need
        // test mode.
        modSettings::TestMode = true;

        const QString file = QDir(folders.home()).filePath("log.adi");
        testsupport::writeFile(file, "<EOH>\n"
                                     "<CALL:5>K1ABC<QSO_DATE:8>20240502<TIME_ON:4>1200<BAND:3>20M<MODE:3>SSB<EOR>\n"
                                     "<CALL:5>K2XYZ<QSO_DATE:8>20240503<TIME_ON:4>1300<BAND:3>40M<MODE:2>CW<EOR>\n");
        QFile f(file);
        // Qt sets a file time only on an open file. ReadWrite keeps the contents, where WriteOnly
        // alone would empty the file.
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QDateTime newest(QDate(2024, 5, 1), QTime(14, 5), Qt::UTC);
        // Set after the file has been written, since writing would move the modification time to
        // the present.
        QVERIFY(f.setFileTime(newest.addSecs(fileSecondsAfterNewest), QFileDevice::FileModificationTime));
        f.close();

        seam.fileAnswers << "" << file; // the first time the chooser is cancelled
        QVERIFY(App()._mnuItemImport_Action());
        QVERIFY(seam.questions.isEmpty());
        // Queued after the cancelled chooser, so that a question asked too early finds no answer
        // waiting and shows up in seam.questions.
        seam.answers = answers;
        QVERIFY(App()._mnuItemImport_Action());
        QCOMPARE(seam.questionTitles, warned ? QStringList{"Possible Duplicate Import"} : QStringList{});
        // The action can return while the import is still running, so the test waits for the flag
        // to drop before it counts. After a cancelled warning the flag is already down and the
        // wait ends at once.
        QTRY_VERIFY_WITH_TIMEOUT(!w.mImpInProgress, testsupport::kPeerWaitMs);
        QCOMPARE(contactCount(), contacts);
        const QStringList lines = testsupport::logEntries(folders.appData());
        // An import ran exactly when contacts were added: 2 > 0 and 3 > 1 for the rows that
        // import, but 1 > 1 is false for the cancelled one. The start and end lines must then both
        // be there or both be missing.
        const bool started = contacts > qint64(rows.size());
        QCOMPARE(lines.contains("Starting ADIF import."), started);
        QCOMPARE(lines.contains("Ending ADIF import."), started);
    }

    void csvExport()
    {
        testsupport::FreshUserFolders folders;
        testsupport::OpenGeneratedDb(4);
        testsupport::RecordingSeam seam;
        Window1::instance();
        const QString file = QDir(folders.home()).filePath("out.csv");
        seam.fileAnswers << "" << file; // cancelled first: nothing is written
        QVERIFY(App()._FileItemExportCSV_Action());
        QVERIFY(!QFile::exists(file));
        // The same command again, now with a file chosen; the check before it showed that the
        // first call left no file.
        QVERIFY(App()._FileItemExportCSV_Action());
        QCOMPARE(testsupport::readText(file).split('\n', Qt::SkipEmptyParts).size(), 5); // heading and 4 rows
        QVERIFY(seam.lastMessage().startsWith("CSV export complete."));
    }

    void clearAllRefusesWhileBusy_data()
    {
        QTest::addColumn<QString>("busy");
        QTest::addColumn<QString>("message");
        // One row per flag that blocks the clearing. Sending a single card and running a batch are
        // separate flags but give the same message.
        QTest::newRow("import") << "import" << "The contacts can't be cleared while an ADIF import is running.";
        QTest::newRow("rebuild") << "rebuild" << "The contacts can't be cleared while the database is being rebuilt.";
        QTest::newRow("send") << "send" << "The contacts can't be cleared while cards are being sent.";
        QTest::newRow("batch") << "batch" << "The contacts can't be cleared while cards are being sent.";
    }
    void clearAllRefusesWhileBusy()
    {
        QFETCH(QString, busy);
        QFETCH(QString, message);
        testsupport::FreshUserFolders folders;
        testsupport::OpenGeneratedDb(3);
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        // The comparisons raise one flag per row and leave the other three down, so the message
        // can come from that flag alone.
        w.mImpInProgress = busy == "import";
        w.mRebuildInProgress = busy == "rebuild";
        w.mIsSending = busy == "send";
        w.mBatchRunning = busy == "batch";
        QVERIFY(App()._mnuItemClearRecords_Action());
        QCOMPARE(seam.messages, QStringList{message});
        // The refusal has to come before the question: the operator is not asked to confirm
        // something that will not be done.
        QVERIFY(seam.questions.isEmpty());
        QCOMPARE(contactCount(), qint64(3));
        // Lowered again so that the window is not destroyed by cleanup() while it still seems
        // busy.
        w.mImpInProgress = w.mRebuildInProgress = w.mIsSending = w.mBatchRunning = false;
    }

    void clearAllFailureKeepsEveryContact()
    {
        testsupport::FreshUserFolders folders;
        testsupport::OpenGeneratedDb(5);
        // The trigger lets contacts 1 to 4 go and aborts at contact 5, so the deletion fails when
        // part of it is done. The count of 5 further down shows that the deleted ones came back.
        App().db()->exec("CREATE TRIGGER keep BEFORE DELETE ON Contacts WHEN old.PriKey = 5 "
                         "BEGIN SELECT RAISE(ABORT, 'contact 5 is kept'); END;");
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        w.ResetUIForNoContacts(); // the list must come back from the reload
        seam.answers << 0;
        QVERIFY(App()._mnuItemClearRecords_Action());
        // The database's own error text is passed on to the operator below the program's sentence.
        QCOMPARE(seam.messages, QStringList{"Could not clear the contacts:\ncontact 5 is kept"});
        QCOMPARE(contactCount(), qint64(5));
        QCOMPARE(w.lbContacts->rowCount(), 5);
    }

    void selectAllFollowsTheFocus_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("handled");
        // The search field counts as part of the contact list here, so Select All takes the
        // contacts. A field that holds text of its own makes the action return false and leaves
        // the selection of contacts as it was.
        QTest::newRow("search field") << "search" << true;
        QTest::newRow("contact list") << "list" << true;
        QTest::newRow("no focused control") << "none" << true;
        QTest::newRow("another line edit") << "line" << false;
        QTest::newRow("a text area") << "text" << false;
        QTest::newRow("a plain text area") << "plain" << false;
    }
    void selectAllFollowsTheFocus()
    {
        QFETCH(QString, focus);
        QFETCH(bool, handled);
        testsupport::FreshUserFolders folders;
        testsupport::OpenGeneratedDb(6);
        // Focus widgets are only reliable in an active window, so the plain instance() is not
        // enough here.
        Window1& w = menutest::activeMainWindow();
        w.ReloadContacts();
        w.sfSearch->setText("");
        QWidget* other = nullptr;
        if (focus == "line")
            other = new QLineEdit("text", w.centralWidget());
        else if (focus == "text")
            other = new QTextEdit("text", w.centralWidget());
        else if (focus == "plain")
            other = new QPlainTextEdit("text", w.centralWidget());
        if (other) {
            // A child added to a window that is already shown stays hidden until it is shown
            // itself, and a hidden widget does not get the focus.
            other->show();
            other->setFocus();
        } else if (focus == "search") {
            w.sfSearch->setFocus();
        } else if (focus == "list") {
            w.lbContacts->setFocus();
        } else if (QWidget* f = w.focusWidget()) {
            // Covers the row without a focused control by taking the focus from whichever widget
            // has it.
            f->clearFocus();
        }
        QCOMPARE(App()._mnuSelectAll_Action(), handled);
        QCOMPARE(w.Selection().every(), handled);
        // All six contacts when handled; otherwise the one that ReloadContacts selected.
        QCOMPARE(w.SelectedPriKeys().size(), handled ? 6 : 1); // a load selects the first row
        QCOMPARE(w.sfSearch->text(), QString());
        // Removes the extra field from the central widget. If a check above fails first, its
        // parent deletes it along with the window.
        delete other;
    }

    void preferences_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("cancelled") << false << QStringList{"Open setup."};
        // The closing line belongs to a saved dialog; a cancelled one writes just the opening
        // line.
        QTest::newRow("saved") << true << QStringList{"Open setup.", "Closed setup."};
    }
    void preferences()
    {
        QFETCH(bool, save);
        QFETCH(QStringList, lines);
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        modSettings::UserCallsign = "K1ABC";
        modSettings::DefaultBULoc = folders.home();
        modSettings::TestMode = true;
        modSettings::TestModeEmail = "test@example.org";
        QVERIFY(modSettings::SaveSettings()); // the dialog reads the file when it opens
        Window1& w = Window1::instance();
        bool guarded = false;
        // The seam calls this in place of running the dialog, so the test can fill in the field
        // and press a button without an operator. The cast to a reference throws if some other
        // dialog comes up.
        seam.onDialog = [&](QDialog& dialog) {
            auto& settings = dynamic_cast<wndSettingsWindow&>(dialog);
            // Read while the dialog is open: the flag must be up now and down again after the
            // action returns. The main window's closing guard depends on it.
            guarded = w.mSettingsOpen;
            // Blanks and small letters are there on purpose: saving must store " k1xyz " as
            // "K1XYZ", while cancelling keeps "K1ABC".
            settings.txtCallsign->setText(" k1xyz ");
            if (save)
                settings.cmdSave_Pressed();
            else
                settings.cmdCancel_Pressed();
            return settings.result();
        };
        QVERIFY(App()._mnuitemOpenSetupWindow_Action());
        QVERIFY(guarded);
        QVERIFY(!w.mSettingsOpen);
        QCOMPARE(modSettings::UserCallsign, save ? QString("K1XYZ") : QString("K1ABC"));
        QStringList written;
        // Other debug lines may stand in the log too, so just the lines ending in "setup." are
        // collected, in the order written.
        for (const QString& line : testsupport::logEntries(folders.appData()))
            if (line.endsWith("setup."))
                written << line;
        QCOMPARE(written, lines);
    }

    void exitClosesTheMainWindowThroughItsGuard()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        Window1& w = menutest::activeMainWindow();
        // Stands in for an open Setup window. The first Exit is then refused with a message, yet
        // still returns true because the command was handled.
        w.mSettingsOpen = true;
        QVERIFY(App()._mnuItemQuit_Action());
        QCOMPARE(seam.messages, QStringList{"Close the Setup window first."});
        QVERIFY(w.isVisible());
        w.mSettingsOpen = false;
        // The same action with the flag down closes the window, so the flag was what held it back.
        QVERIFY(App()._mnuItemQuit_Action());
        QVERIFY(!w.isVisible());
        // The test saves no settings itself, so in fresh folders the file comes from the closing.
        QVERIFY(QFile::exists(modSettings::GetSettingsFile())); // the closing steps ran
    }

    void debugLinesOnlyInTestMode_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("lines");
        // Each row pairs an item's name with the exact log text it writes. The texts are compared
        // letter by letter, so a change to one in the program must be made here as well.
        QTest::newRow("Clear Sent Flag") << "mnuItemClearFlag" << QStringList{"Cleared current record flag."};
        QTest::newRow("One Time Test") << "mnuItemOneTimeTest" << QStringList{"One time test e-mail."};
        QTest::newRow("Manual e-mail (forced)") << "mnuItemManUalEmailEntry" << QStringList{"Manual Email entry"};
        QTest::newRow("Add to blacklist") << "mnuItemAddBlacklist" << QStringList{"Addes to blacklist"};
        QTest::newRow("Delete from blacklist (forced)") << "mnuItemDeleteBlackList"
                                                        << QStringList{"Delete from database"};
        QTest::newRow("Edit message body") << "mnuItemEditMessageBody" << QStringList{"Edit message body.."};
        QTest::newRow("Blacklist maintenance") << "mnuItemBlacklistMaint" << QStringList{"Blacklist maintenance"};
        QTest::newRow("History") << "mnuItemViewHistory" << QStringList{"Viewing history file."};
        QTest::newRow("Bulk clear") << "mnuItemBulkClearFlag" << QStringList{"Bulk Clear"};
        QTest::newRow("Bulk set") << "mnuItemBulkSetFlag" << QStringList{"Bulk set."};
        QTest::newRow("CSV export cancelled (forced)") << "FileItemExportCSV" << QStringList{"Exporting CSV data"};
        QTest::newRow("Whole log") << "ExportADIFWholeLog" << QStringList{"Export whole log to ADIF"};
        QTest::newRow("Selected records") << "ExportADIFSelectedRecords" << QStringList{"Exporting selected records."};
        QTest::newRow("Rec to rec") << "ExportADIFRectoRec" << QStringList{"Exporting from rec to rec."};
        // The one row with two lines; they must be in the log in this order.
        QTest::newRow("Record editor: both lines at once")
            << "mnuItemDatabaseEditor" << QStringList{"Opened database editor.", "Closed database editor."};
        QTest::newRow("Check for updates") << "mnuItemCheckForUpdates" << QStringList{"Check for updates"};
        QTest::newRow("About") << "mnuItemAbout" << QStringList{"Show about box"};
    }
    void debugLinesOnlyInTestMode()
    {
        QFETCH(QString, item);
        QFETCH(QStringList, lines);
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        Window1::instance();
        // Keeps the log lines that the row expects and drops the rest, so unrelated entries do not
        // matter. A line written twice is found twice and fails the comparison.
        auto written = [&] {
            QStringList found;
            for (const QString& line : testsupport::logEntries(folders.appData()))
                if (lines.contains(line))
                    found << line;
            return found;
        };
        // The log is not emptied between the passes, so false has to come first: a line written
        // with test mode off shows at once, and the pass with it on must then add each line
        // exactly once.
        for (bool testMode : {false, true}) {
            modSettings::TestMode = testMode;
            // Dispatch must report the command as handled in both passes; test mode changes the
            // log, not the result.
            QVERIFY(mnuOrvandel::instance().Dispatch(item));
            QCOMPARE(written(), testMode ? lines : QStringList());
        }
    }

    // Help > Website opens the site the build names, and says so when the
    // build names none instead of doing nothing.
    void websiteCommand_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("a site") << "https://127.0.0.1:4443" << QStringList{};
        QTest::newRow("no site") << ""
                                 << QStringList{"The program's web site is not known: this build has no update host set."};
    }
    void websiteCommand()
    {
        QFETCH(QString, site);
        QFETCH(QStringList, messages);
        UpdateCheck::SetServerForTesting(QUrl(site));
        testsupport::RecordingSeam seam;
        Window1::instance();
        QVERIFY(mnuOrvandel::instance().Dispatch(QStringLiteral("mnuItemWebsite")));
        // The server address is shared by the program, so it is taken back when the test ends,
        // also when one of the checks below fails.
        const auto noServer = qScopeGuard([] { UpdateCheck::SetServerForTesting(QUrl()); });
        QCOMPARE(seam.messages, messages);
        // Exactly one address is opened when a site is set, and none when the message is shown
        // instead.
        QCOMPARE(seam.openedUrls, site.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(site)});
        // The About box shows no empty web-site line in such a build.
        wndAbout about;
        about.show();
        // A label's isVisible() is true only while its window is shown too. Being exposed is
        // enough, as no keys are sent to the box.
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QCOMPARE(about.lblWebsite->isVisible(), !site.isEmpty());
    }

    void webAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("opened");
        // The second column is the address expected to open. Where it is blank the text must be
        // refused.
        QTest::newRow("https") << "https://radar.weather.gov/" << "https://radar.weather.gov/";
        // Blanks around the text are cut off before it is opened.
        QTest::newRow("http, blanks around") << "  http://example.org/plan  " << "http://example.org/plan";
        // A text without a web scheme is not completed into an address; it is refused like the
        // file, script and ftp rows below.
        QTest::newRow("built-in band plan") << "US" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("local file") << "file:///etc/passwd" << "";
        QTest::newRow("script") << "javascript:alert(1)" << "";
        QTest::newRow("other scheme") << "ftp://example.org/" << "";
        // The right scheme alone is not enough: an address must also name a host.
        QTest::newRow("no host") << "https://" << "";
    }
    void webAddresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, opened);
        testsupport::RecordingSeam seam;
        // The result is true exactly when an address was handed on, so a caller can tell a refusal
        // from an opened page.
        QCOMPARE(menus::OpenWebAddress(text), !opened.isEmpty());
        // Checks that a refused text does not reach the browser call at all, whatever the function
        // returned.
        QCOMPARE(seam.openedUrls, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
    }
};

ORV_TEST_MAIN(TestMenuCommands)
#include "test_menu_commands.moc"
