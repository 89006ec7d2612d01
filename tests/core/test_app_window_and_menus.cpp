/*
 * Drives the file locations dialog, the rebuild command, the menu bar hook and the handling of
 * uncaught errors, mostly by calling the handlers on App() directly instead of clicking menus. A
 * RecordingSeam takes the messages, questions and dialog titles that would reach the user, and its
 * queued answers stand in for button presses. The main window is a single shared instance, and
 * test mode and the backup root are globals, so what one test sets would be seen by the next. The
 * cleanup step puts all three back.
 */
#include "RecordingSeam.h"
#include "TestFiles.h"
#include "TestMain.h"

#include "core/modSettings.h"
#include "core/wndFileLocations.h"
#include "mainwindow/Window1.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

class TestAppWindowAndMenus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, also after a failed one. The
    // rebuild test depends on it, since its first step needs a state with no main window.
    void cleanup()
    {
        Window1::destroyInstance();
        modSettings::TestMode = false;
        modSettings::DefaultBULoc.clear();
    }

    // The paths column has three entries and the shown column four, because the backup root is
    // displayed between the database and the card layout.
    void fileLocationsWindow_data()
    {
        QTest::addColumn<QString>("backupRoot");
        QTest::addColumn<QStringList>("paths"); // database, card layout, image
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("all set") << "/home/op/OrvandelBackup"
                                 << QStringList{"/d/Orvandel.sqlite", "/c/card.icf", "/c/card.jpg"}
                                 << QStringList{"/d/Orvandel.sqlite", "/home/op/OrvandelBackup",
                                                "/c/card.icf", "/c/card.jpg"};
        // Only the backup root is replaced by a prompt when empty. An image path of three spaces
        // counts as blank and shows "(none)", while empty database and card paths stay empty.
        QTest::newRow("no backup root, blank image")
            << "" << QStringList{"", "", "   "}
            << QStringList{"", "Please perform a Setup/Save System File action", "", "(none)"};
        // Two spaces are not an empty backup root, so the prompt does not appear and the label
        // keeps the spaces.
        QTest::newRow("blank backup root shown as it is")
            << "  " << QStringList{"/d/x.sqlite", "", ""} << QStringList{"/d/x.sqlite", "  ", "", "(none)"};
    }
    void fileLocationsWindow()
    {
        QFETCH(QString, backupRoot);
        QFETCH(QStringList, paths);
        QFETCH(QStringList, shown);
        modSettings::DefaultBULoc = backupRoot;
        wndFileLocations w;
        w.SetPaths(paths[0], paths[1], paths[2]);
        QCOMPARE(w.windowTitle(), QString("File Locations"));
        QCOMPARE(w.size(), QSize(676, 484));
        QCOMPARE(w.minimumSize(), QSize(676, 484));
        QCOMPARE(w.maximumSize(), QSize(676, 484));
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        // The extra parentheses keep the preprocessor from splitting the braced list at its commas
        // into more macro arguments.
        QCOMPARE((QStringList{w.lblDBPath->text(), w.lblBackupPath->text(), w.lblICFPath->text(),
                              w.lblImagePath->text()}),
                 shown);
        QCOMPARE(w.lblInfo->text(),
                 QString("You will find your program related files in the following locations:"));
        QCOMPARE(w.lblDBPath->geometry(), QRect(20, 94, 735, 20));
        QCOMPARE(w.btnClose->geometry(), QRect(298, 414, 80, 20));
        // With neither flag set, pressing Enter in the dialog does not trigger the Close button.
        QVERIFY(!w.btnClose->isDefault() && !w.btnClose->autoDefault());
        QVERIFY(!w.lblDBPath->wordWrap());
    }

    void fileLocationsWindowIsCentredAndCloses()
    {
        testsupport::FreshUserFolders folders;
        Window1& main = Window1::instance();
        // The main window needs its geometry before the dialog is constructed, because the
        // dialog's position is read before it is shown.
        main.setGeometry(100, 50, 1000, 800);
        wndFileLocations w;
        // With these numbers the dialog lands at x = 100 + 162 = 262 and y = 50 + 158 = 208.
        QCOMPARE(w.pos(), QPoint(100 + (1000 - 676) / 2, 50 + (800 - 484) / 2));
        w.show();
        QTest::mouseClick(w.btnClose, Qt::LeftButton);
        QVERIFY(!w.isVisible());
        // Rejected is also the result a new QDialog starts with, so the visibility check above is
        // what proves that the click closed it.
        QCOMPARE(w.result(), int(QDialog::Rejected));
    }

    void rebuildCommand_data()
    {
        // An answer of 0 confirms the question and 1 declines it. The first row queues no answer
        // because a running rebuild is reported before any question is asked.
        QTest::addColumn<bool>("inProgress");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("questions");
        QTest::newRow("already running") << true << QList<int>{} << QStringList{"A rebuild is already in progress."} << 0;
        QTest::newRow("cancelled") << false << QList<int>{1} << QStringList{} << 1;
        // Confirmed, the rebuild itself runs its checks (here: no database).
        QTest::newRow("confirmed") << false << QList<int>{0} << QStringList{"Database not connected"} << 1;
    }
    void rebuildCommand()
    {
        QFETCH(bool, inProgress);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, messages);
        QFETCH(int, questions);
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        seam.answers = answers;
        QVERIFY(App()._mnuSortByDateTime_Action()); // no main window: nothing happens
        QCOMPARE(seam.messages.size() + seam.questions.size(), 0);
        // Asking for the instance creates the main window, so the second call gets past the point
        // where the first one stopped.
        Window1::instance().mRebuildInProgress = inProgress;
        QVERIFY(App()._mnuSortByDateTime_Action());
        QCOMPARE(seam.messages, messages);
        QCOMPARE(seam.questions.size(), questions);
        // Rows without a question leave the list empty, and reading its first element would then
        // be out of range.
        if (questions)
            QCOMPARE(seam.questions[0], QString("Rebuild and compact the database?\nThis will create a "
                                                "backup, rebuild the database in date/time order, and "
                                                "assign new primary keys."));
    }

    void menuBarHookFollowsTheRebuild()
    {
        testsupport::FreshUserFolders folders;
        App().Event_MenuBarSelected(); // creates the main window
        // Asking for the existing window does not create one, so a valid pointer shows that the
        // hook made it.
        Window1* w = Window1::existing();
        QVERIFY(w);
        w->mRebuildInProgress = true;
        // The flag is set directly on the window, so the hook has to run again before the menu
        // item can reflect it.
        App().Event_MenuBarSelected();
        QVERIFY(!w->mnuSortByDateTime->isEnabled());
        w->mRebuildInProgress = false;
        App().Event_MenuBarSelected();
        QVERIFY(w->mnuSortByDateTime->isEnabled());
    }

    void showFileLocationsLogsInTestMode()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        QVERIFY(App()._mnuShowFileLoc_Action());
        QVERIFY(!testsupport::logEntries(folders.appData()).contains("Show file locations."));
        modSettings::TestMode = true;
        QVERIFY(App()._mnuShowFileLoc_Action());
        QVERIFY(testsupport::logEntries(folders.appData()).contains("Show file locations."));
        // Both calls open the dialog. Test mode decides only whether the log line is written.
        QCOMPARE(seam.dialogTitles, (QStringList{"File Locations", "File Locations"}));
    }

    void unhandledErrors()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        const std::runtime_error error("it broke");
        // The event handler returns false whether or not test mode is on, and shows no message in
        // either case: the single message counted below comes from the later UnhandledException()
        // call.
        QVERIFY(!App().Event_UnhandledException(error));
        QVERIFY(testsupport::logEntries(folders.appData()).isEmpty()); // test mode off: nothing

        modSettings::TestMode = true;
        QVERIFY(!App().Event_UnhandledException(error));
        QCOMPARE(testsupport::logEntries(folders.appData()),
                 (QStringList{"UnhandledException: it broke", "Exception type: std::runtime_error"}));

        QVERIFY(!App().UnhandledException(error));
        QCOMPARE(seam.messages.size(), 1);
        QVERIFY(seam.messages[0].startsWith("Unhandled Exception\n\nMessage: it broke\n\nStack:\n"));
    }

    void errorEscapingAHandlerEndsTheRun()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        // A zero delay timer fires once the event loop runs, so the error is thrown from inside
        // exec() and not from the test body.
        QTimer::singleShot(0, [] { throw std::runtime_error("escaped"); });
        // This bounds the wait. If the error were swallowed, exec() would return 99 after five
        // seconds and the comparison with 1 would fail instead of hanging.
        QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
        QCOMPARE(QCoreApplication::exec(), 1);
        QCOMPARE(seam.messages.size(), 1);
        QVERIFY(seam.messages[0].contains("Message: escaped"));
    }
};

ORV_TEST_MAIN(TestAppWindowAndMenus)
#include "test_app_window_and_menus.moc"
