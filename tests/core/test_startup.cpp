/*
 * Runs the application's real opening and closing steps and checks what they leave behind:
 * messages, log lines, the lock file, the database and the return value. A test sets up its own
 * user folders and a recorder for messages, puts files in the data folder where the case needs
 * them, then calls Event_Opening(). Where a case needs the order of the stages or a failure at one
 * of them, it sets App().stageHook, which is called with the stage's number and may throw. The
 * application object, the window and the settings are shared by the whole process, so cleanup()
 * has to put them back between tests.
 */
#include "RecordingSeam.h"
#include "TestFiles.h"
#include "Deadlines.h"
#include "TestMain.h"
#include "ContactsFile.h"

#include "core/Errors.h"
#include "core/LockFile.h"
#include "core/Platform.h"
#include "core/modPaths.h"
#include "core/modLog.h"
#include "core/modSettings.h"
#include "database/ContactsSchema.h"
#include "database/SearchMergeAside.h"
#include "mainwindow/Window1.h"
#include "pota/modPOTA.h"

#include <cerrno>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrl>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <unistd.h>

// Lets a test table hold a callable: addColumn() and QFETCH in quittingStages need the type known
// to Qt's meta-type system.
Q_DECLARE_METATYPE(std::function<void()>)

namespace {

using startuptest::makeDatabase;

// Needs an open database, as db() is dereferenced unchecked. One step is enough: a count without
// grouping gives exactly one row, with 0 for an empty table.
int contactCount()
{
    SQLite::Statement q(*App().db(), "SELECT count(*) FROM Contacts");
    q.executeStep();
    return q.getColumn(0).getInt();
}

const QString kAlreadyRunning = "Orvandel is already running.\n\nClose the other copy before starting another.";

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data fills the table for its
// namesake, which then runs once per row.
class TestStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test and each table row, also when a failed check returned early. The test's
    // own locals, the folders and the recorder among them, are already destroyed by then.
    void cleanup()
    {
        // Some tests have called this themselves to look at the lock afterwards, so it must stand
        // a second call.
        App().Event_Closing();
        // The hooks capture locals of the test by reference, so one left in place would write to
        // dead variables at the next start.
        App().stageHook = nullptr;
        Window1::destroyInstance();
        Application::closeDb(App().takeDb());
        // The banner test's settings file switches this on, and the value would carry over into
        // the next test.
        modSettings::TestMode = false;
        // Several tests expect the texts about a backup location that isn't set; a leftover value
        // would change them.
        modSettings::DefaultBULoc.clear();
        // Undoes the empty program folder of the first quittingStages row; otherwise later starts
        // would find no bundled database.
        modPaths::SetProgramFolderForTests({});
    }

    void firstStartOnAnEmptyDataFolder()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        // Asking the fixture for the path doesn't make the folder, so the start has to create it.
        // Tests that need it beforehand call modPaths::GetAppDataFolder() instead.
        QVERIFY(!QFileInfo::exists(folders.appData()));

        QVERIFY(App().Event_Opening());
        QCOMPARE(seam.messages, QStringList());
        const QString dbFile = folders.appData() + "/database/Orvandel.sqlite";
        QVERIFY(QFileInfo(dbFile).isFile());
        QVERIFY(App().db());
        QCOMPARE(QString::fromStdString(App().db()->getFilename()), dbFile);
        QCOMPARE(contactCount(), 0);
        QCOMPARE(QString::fromStdString(App().db()->execAndGet("PRAGMA journal_mode").getString()),
                 QString("wal"));
        // Looks the index up by name in the schema table: 1 if it was made, 0 if not.
        // duplicateIndexFailureIsShownAndPassedOver covers the case where it can't be made.
        QCOMPARE(App().db()->execAndGet("SELECT count(*) FROM sqlite_master WHERE type='index' AND "
                                        "name='ux_contacts_dupekey'")
                     .getInt(),
                 1);
        QVERIFY(testsupport::logEntries(folders.appData()).contains("Startup backup skipped: backup location not set."));
        // Run as root, the application object switched the web views' sandbox
        // off before anything could start them, and the log says so once.
        const bool root = ::geteuid() == 0;
        QCOMPARE(platform::webEngineSandboxOff(), root);
        if (root)
            QCOMPARE(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), QByteArray("1"));
        QCOMPARE(testsupport::logEntries(folders.appData())
                     .count("Running as root: the web views (message body preview, maps, Web Tools) run without "
                            "their sandbox."),
                 root ? 1 : 0);
        QVERIFY(Window1::existing());
        // The text stays at the last stage reached, here stage 21, the one the "other error" row
        // below makes fail.
        QCOMPARE(App().stageText(), QString("starting the initial contact load"));

        // The lock: one line, the start time; the closing step removes it.
        const QString lock = folders.appData() + "/Orvandel.lock";
        QCOMPARE(App().mLockFile, lock);
        QCOMPARE(testsupport::readText(lock).count('\n'), 1);
        // The time differs at each run, so only a minimum length is checked: nine characters, the
        // newline included.
        QVERIFY(testsupport::readText(lock).size() > 8);
        App().Event_Closing();
        QVERIFY(!QFileInfo::exists(lock));
    }

    // A park list on the desktop that can't be read is logged and passed
    // over; the first start seeds the working copy and uses it.
    void unreadableDesktopParkListIsSkipped()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        // Makes a folder under the list's file name. It exists but can't be read as a file, and
        // that holds for root too, whom file permissions would not stop.
        QDir().mkpath(folders.desktop() + "/all_parks_ext.csv");
        QVERIFY(App().Event_Opening());
        QCOMPARE(seam.messages, QStringList());
        QVERIFY(testsupport::readText(modLog::GetLogFile()).contains("Could not read the park list "));
        QVERIFY(QFileInfo(folders.appData() + "/all_parks_ext.csv").isFile());
        QTRY_VERIFY_WITH_TIMEOUT(!modPOTA::ParkListLoading(), testsupport::kPeerWaitMs); // read aside
        // Asked for in lower case on purpose: the lookup has to find the park whatever the case of
        // the reference. The answer is there only once the loading waited for above has ended.
        QVERIFY(!modPOTA::LookupParkGrid("k-1234").isEmpty());
    }

    void previousDatabaseIsPreferredOverTheTemplate()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        // No active database exists here, only this earlier one. Its two contacts tell it from the
        // template, which would give 0, and the file must still be there afterwards: it is copied,
        // not moved.
        const QString previous = folders.appData() + "/ZIZEdudaz/Orvandel.sqlite";
        makeDatabase(previous, {"W1AW", "K2XYZ"});
        QVERIFY(App().Event_Opening());
        QCOMPARE(contactCount(), 2);
        QVERIFY(QFileInfo::exists(previous));
        QCOMPARE(seam.messages, QStringList());
    }

    void activeDatabaseIsUsedAsItIs()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        // The counts differ so that the result names the file used: 1 for the active database, 3
        // for the previous one, 0 for the template.
        makeDatabase(folders.appData() + "/database/Orvandel.sqlite", {"W1AW"});
        makeDatabase(folders.appData() + "/ZIZEdudaz/Orvandel.sqlite", {"A", "B", "C"});
        QVERIFY(App().Event_Opening());
        QCOMPARE(contactCount(), 1);
    }

    // Each row breaks one thing the start-up needs. The message is compared whole, and in these
    // rows no database may be left open.
    void quittingStages_data()
    {
        QTest::addColumn<std::function<void()>>("prepare"); // runs with the data folder in place
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("databaseOpened");
        QTest::newRow("template missing, active database present")
            << std::function<void()>([] {
                   makeDatabase(modPaths::GetAppDataFolder() + "/database/Orvandel.sqlite", {"W1AW"});
                   // Static, so that the folder outlives this lambda: a local one would be deleted
                   // on return, before the start-up looks into it.
                   static QTemporaryDir empty;
                   modPaths::SetProgramFolderForTests(empty.path());
               })
            << "Missing bundled database: Orvandel.sqlite" << false;
        QTest::newRow("active database is no database")
            << std::function<void()>([] {
                   // 4096 bytes without SQLite's file header: SQLite refuses such a file with the
                   // text expected below.
                   testsupport::writeFile(modPaths::GetAppDataFolder() + "/database/Orvandel.sqlite",
                              QByteArray(4096, 'x'));
               })
            << "Database connection failed: file is not a database\n\n"
               "No backup location is set, so there are no startup backups."
            << false;
        QTest::newRow("lock file can't be made")
            << std::function<void()>([] {
                   // A dangling link: no lock file exists, and making one fails.
                   QFile::link(modPaths::GetAppDataFolder() + "/no/such/folder/x",
                               modPaths::GetAppDataFolder() + "/Orvandel.lock");
               })
            << "Could not create the application lock file.\n\nError number: 2\n" + testsupport::systemErrorText(ENOENT)
            << false;
    }
    void quittingStages()
    {
        QFETCH(std::function<void()>, prepare);
        QFETCH(QString, message);
        QFETCH(bool, databaseOpened);
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        // Called for its side effect: the data folder must exist before prepare() puts files or
        // links into it.
        modPaths::GetAppDataFolder();
        prepare();
        QVERIFY(!App().Event_Opening());
        // Comparing the whole list also proves that no second message followed the first.
        QCOMPARE(seam.messages, QStringList{message});
        QCOMPARE(App().db() != nullptr, databaseOpened);
    }

    // The kind picks the branch of the hook's switch: 0 file error, 1 database error, 2 any other
    // exception, 3 quit signal, 4 and 5 a database or file error after a quit was requested. An
    // empty message marks the quit rows, which must show nothing and log one line. Stage 15
    // appears with kinds 1 and 4: the same exception type there, and only the noted request
    // decides between a message and silence.
    void errorKindsNameTheStage_data()
    {
        QTest::addColumn<int>("stage");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("file error") << 3 << 0
                                    << "A startup file error occurred while loading the POTA park "
                                       "data.\n\nError number: 13\nPermission denied";
        // Database errors carry the extra sentence about backups; file errors and other errors
        // don't.
        QTest::newRow("database error") << 15 << 1
                                        << "A startup database error occurred while checking the "
                                           "Contacts schema.\n\nno such table: Contacts\n\n"
                                           "No backup location is set, so there are no startup backups.";
        QTest::newRow("other error") << 21 << 2
                                     << "A startup error occurred while starting the initial contact "
                                        "load.\n\nboom";
        QTest::newRow("quit signal") << 9 << 3 << "";
        // A statement the signal interrupted fails: that is the quit, no error.
        QTest::newRow("database error of a quit signal") << 15 << 4 << "";
        QTest::newRow("file error of a quit signal") << 3 << 5 << "";
    }
    void errorKindsNameTheStage()
    {
        QFETCH(int, stage);
        QFETCH(int, kind);
        QFETCH(QString, message);
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        QList<int> ran;
        // Throws from inside the start-up at the chosen stage, so the error takes the same way out
        // as one from the stage's own work.
        App().stageHook = [&](int n, const QString&) {
            ran << n;
            if (n != stage)
                return;
            // No break is needed, as each branch ends in a throw.
            switch (kind) {
            case 0:
                throw FileError(13, "Permission denied");
            case 1:
                throw DbError("no such table: Contacts");
            case 2:
                throw std::runtime_error("boom");
            case 3:
                throw QuitSignal();
            case 4:
                // Noted before the throw, so that the code catching the error already finds the
                // request.
                platform::noteQuitRequest();
                throw DbError("interrupted");
            default:
                platform::noteQuitRequest();
                throw FileError(4, "Interrupted system call");
            }
        };
        // The request is kept for the whole process. The guard drops it even if a check below
        // returns early; otherwise the next row's error would pass for a quit.
        const auto forgetQuit = qScopeGuard([] { platform::forgetQuitRequest(); });
        QVERIFY(!App().Event_Opening());
        QCOMPARE(seam.messages, message.isEmpty() ? QStringList() : QStringList{message});
        // The failing stage is the last one the hook saw, so no later stage was started.
        QCOMPARE(ran.last(), stage);
        const QStringList quitLines = testsupport::logEntries(folders.appData()).filter("Quit signal received");
        // Must come before quitLines[0] is read: a failed compare returns from the test, so the
        // list is known to have its one entry there.
        QCOMPARE(quitLines.size(), message.isEmpty() ? 1 : 0);
        if (message.isEmpty())
            QVERIFY(quitLines[0].contains("the start-up ended while " + App().stageText() + '.'));
        // The lock this copy made is gone after the closing step.
        App().Event_Closing();
        QVERIFY(!QFileInfo::exists(folders.appData() + "/Orvandel.lock"));
    }

    void liveLockRefusesAndSurvives()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        const QString lockPath = modPaths::GetAppDataFolder() + "/Orvandel.lock";
        // Stands for the other running copy. It has to stay in scope to the end, since the hold on
        // the file lasts no longer than this object.
        LockFile other(lockPath);
        QVERIFY(other.create("the other copy"));
        // Bait: had the settings been read before the lock was checked, the callsign would have
        // changed from BEFORE to K9NEW.
        testsupport::writeFile(folders.appData() + "/Orvandel.ovd", "UserCallsign=K9NEW\n");
        modSettings::UserCallsign = "BEFORE";

        QVERIFY(!App().Event_Opening());
        QCOMPARE(seam.messages, QStringList{kAlreadyRunning});
        QCOMPARE(modSettings::UserCallsign, QString("BEFORE")); // no settings read
        QVERIFY(!App().db());
        // A refused copy doesn't own the lock, so its closing step must leave the other copy's
        // file and text alone.
        App().Event_Closing();
        QCOMPARE(testsupport::readText(lockPath), QString("the other copy\n"));
    }

    void staleLockIsTakenOver()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        const QString lockPath = modPaths::GetAppDataFolder() + "/Orvandel.lock";
        // The file is there but nobody holds it. A lock file's presence alone must not refuse the
        // start; only a live holder does.
        testsupport::writeFile(lockPath, "left by a copy that was killed\n");
        QVERIFY(App().Event_Opening());
        QCOMPARE(seam.messages, QStringList());
        QVERIFY(!testsupport::readText(lockPath).contains("killed"));
        const QStringList log = testsupport::logEntries(folders.appData());
        QVERIFY(log.contains("Lock file left by a copy that no longer runs was taken over: " + lockPath));
        // While this copy runs, another is refused.
        LockFile second(lockPath);
        // Both lock objects live in this one process, so the hold has to work between objects and
        // not just between processes.
        QCOMPARE(second.takeExisting(), LockFile::State::HeldByOther);
    }

    void duplicateIndexFailureIsShownAndPassedOver()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        // Two equal contacts make the unique index impossible. The start-up shows that once, keeps
        // both rows and goes on.
        makeDatabase(folders.appData() + "/database/Orvandel.sqlite", {"W1AW", "W1AW"});
        QList<int> ran;
        App().stageHook = [&](int n, const QString&) { ran << n; };
        QVERIFY(App().Event_Opening());
        QCOMPARE(seam.messages.size(), 1);
        QCOMPARE(seam.messages[0],
                 QString("Could not create the unique index:\nUNIQUE constraint failed: "
                         "Contacts.Callsign, Contacts.ContactDate, Contacts.ContactTime, Contacts.Band, "
                         "Contacts.Mode, Contacts.My_Sig_Info, Contacts.Sig_Info"));
        // From stage 19, which makes the index, to the last: its failure skips nothing after it.
        QCOMPARE(ran.mid(ran.indexOf(19)), (QList<int>{19, 20, 21}));
        QCOMPARE(contactCount(), 2);
    }

    // Another program's journal in the way (a folder under the journal's
    // name): WAL can't be switched on. One forced log line, no message, and
    // the start-up goes on.
    void walThatCannotBeEnabledIsLoggedAndPassedOver()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        const QString dbFile = folders.appData() + "/database/Orvandel.sqlite";
        makeDatabase(dbFile, {"W1AW"});
        QList<int> ran;
        App().stageHook = [&](int n, const QString&) {
            ran << n;
            // Stage 18 switches WAL on. The inner folder keeps the one in the way from being
            // empty.
            if (n == 18)
                QDir().mkpath(dbFile + "-journal/held");
            // Cleared again in time for the index: without WAL, SQLite needs a rollback journal of
            // this name for its writes.
            if (n == 19)
                QDir(dbFile + "-journal").removeRecursively();
        };
        QVERIFY(App().Event_Opening());
        QCOMPARE(seam.messages, QStringList());
        QCOMPARE(ran.mid(ran.indexOf(18)), (QList<int>{18, 19, 20, 21}));
        const QStringList lines = testsupport::logEntries(folders.appData()).filter("WAL");
        QCOMPARE(lines.size(), 1);
        // The prefix is 27 characters long, so a longer line proves that a reason follows it.
        QVERIFY2(lines[0].startsWith("Could not enable WAL mode: ") && lines[0].size() > 27, qPrintable(lines[0]));
        QCOMPARE(QString::fromStdString(App().db()->execAndGet("PRAGMA journal_mode").getString()),
                 QString("delete"));
        QCOMPARE(contactCount(), 1);
    }

    // What a quit signal left in the write-ahead log is copied into the
    // file aside once the next start has ended: the window's connection
    // would copy it at its first write otherwise, on the window's thread
    // (seconds for a large import's log).
    void writeAheadLogLeftByAQuitIsCopiedAside()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        const QString dbFile = folders.appData() + "/database/Orvandel.sqlite";
        makeDatabase(dbFile, {"W1AW"});
        QVERIFY(App().Event_Opening());
        // The first start's work aside must be over before the log is built up, or it could still
        // be busy with the same database.
        QVERIFY(QTest::qWaitFor([] { return !mergeaside::Running() && !App().StartupBackupRunning(); },
                                testsupport::kPeerWaitMs));
        // Stops SQLite's automatic copying on this connection, so the insert stays in the log. The
        // insert adds Q1X to Q12000X, all different, so the unique index accepts them; with W1AW
        // that makes 12001 contacts.
        App().db()->exec("PRAGMA wal_autocheckpoint=0");
        // More than SQLite copies at a commit itself (1,000 pages).
        App().db()->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000) "
                         "INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, My_Sig_Info, "
                         "Sig_Info, My_Call) SELECT 'Q' || i || 'X', '2024-02-01', '12:00', '20M', 'SSB', '', '', "
                         "'W1AW' FROM n");
        App().Event_Closing();
        Window1::destroyInstance();
        // Makes closeDbAtEnd() close as a quit does, leaving the log behind. An ordinary last
        // close would have SQLite copy the log and delete it. The flag is reset right after, as
        // the same application object starts again below.
        App().mQuitting = true;
        App().closeDbAtEnd();
        App().mQuitting = false;
        // What the file holds without its log.
        const auto inTheFile = [&] {
            // With immutable=1 SQLite ignores the log and takes no locks, so the count covers the
            // main file alone.
            SQLite::Database file((QUrl::fromLocalFile(dbFile).toString() + "?immutable=1").toStdString(),
                                  SQLite::OPEN_READONLY | SQLite::OPEN_URI);
            return file.execAndGet("SELECT COUNT(*) FROM Contacts").getInt();
        };
        // Only W1AW is in the file yet; the 12000 new rows exist just in the log, which is over
        // 1,000 pages of 4096 bytes.
        QCOMPARE(inTheFile(), 1);
        QVERIFY(QFileInfo(dbFile + "-wal").size() > 1000 * 4096);

        QVERIFY(App().Event_Opening());
        QVERIFY(QTest::qWaitFor([] { return !mergeaside::Running(); }, testsupport::kPeerWaitMs));
        // Passes if no end was reported or if its text is empty; an error text would fail and be
        // shown.
        QCOMPARE(mergeaside::TakeEnd().value_or(QString()), QString());
        // Read without the log again: 1 + 12000 rows now stand in the file itself.
        QCOMPARE(inTheFile(), 12001);
        QCOMPARE(contactCount(), 12001);
        QCOMPARE(seam.messages, QStringList());
    }

    void bannerFollowsTheSettingsInTestMode()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        testsupport::writeFile(folders.appData() + "/Orvandel.ovd", "TestMode=1\n");
        QVERIFY(App().Event_Opening());
        const QStringList log = testsupport::logEntries(folders.appData());
        const QString rule(50, '-');
        const int at = log.indexOf("Application started");
        // Guards the slice below: -1 would mean no banner, and 0 would leave no entry before it
        // for the opening rule.
        QVERIFY(at > 0);
        QCOMPARE(log.mid(at - 1, 5),
                 (QStringList{rule, "Application started", "Version: 3.0.0.3", "Platform: Linux", rule}));
        QCOMPARE(log.count("Application started"), 1);
    }
};

// The class is defined in a .cpp file, so its moc output has to be included after it here.
ORV_TEST_MAIN(TestStartup)
#include "test_startup.moc"
