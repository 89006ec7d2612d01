// While the log is open its files are SQLite's alone. After each operation
// that reaches them by path (the file import, the rebuild and its swap, the
// key compaction, Restore Setup File, Save System Files, the startup
// backup with its leftovers and kept list, the copy of the write-ahead log
// aside), this process still holds SQLite's shared lock on the log, so
// another program's read leaves the write-ahead log in place and sees the
// program's next write at once.
#include "ContactsFixture.h"
#include "Deadlines.h"
#include "LogOutsider.h"
#include "RecordingSeam.h"
#include "TestFiles.h"
#include "TestMain.h"

#include "core/StartupBackupJob.h"
#include "core/Ui.h"
#include "core/StartupBackupLeftovers.h"
#include "core/modPaths.h"
#include "core/modSettings.h"
#include "database/SearchMergeAside.h"
#include "database/modDBTools.h"
#include "mainwindow/Window1.h"

#include <QTemporaryDir>
#include <unistd.h>

namespace {

enum class Operation { Import, Rebuild, KeyCompaction, Restore, SaveSystemFiles, StartupBackup, CopyAside };

constexpr int kContacts = 120;

QString live() { return modPaths::GetDatabaseFile(); }
QString appData(const QString& name) { return QDir(modPaths::GetAppDataFolder()).filePath(name); }

// Copies the write-ahead log into the file on the thread aside, as the idle
// merging does after a step; its failure's text ("" when none).
QString copyAside()
{
    // A copy an idle step started meanwhile ends first.
    mergeaside::Stop();
    if (const std::optional<QString> earlier = mergeaside::TakeEnd(); earlier && !earlier->isEmpty())
        return QStringLiteral("an earlier copy failed: ") + *earlier;
    if (!mergeaside::CopyLogAside(*App().db()))
        return QStringLiteral("(not started)");
    if (!QTest::qWaitFor([] { return !mergeaside::Running(); }, testsupport::kPeerWaitMs))
        return QStringLiteral("(still running)");
    return mergeaside::TakeEnd().value_or(QStringLiteral("(no end)"));
}

qint64 firstKey()
{
    SQLite::Statement q(*App().db(), "SELECT MIN(PriKey) FROM Contacts");
    return q.executeStep() ? q.getColumn(0).getInt64() : 0;
}

} // namespace

class TestLiveLogFiles : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> mOutside; // files of the operations, outside the data folder

    // Runs the operation as the program does; `contacts`: how many the log
    // holds after it.
    void run(Operation operation, testsupport::RecordingSeam& seam, int& contacts)
    {
        Window1& w = Window1::instance();
        switch (operation) {
        case Operation::Import: {
            const QString file = mOutside->filePath(QStringLiteral("in.adi"));
            fixture::WriteFile(file, testsupport::adifRecords(50));
            w.StartADIFImport(file);
            QTRY_VERIFY_WITH_TIMEOUT(!w.mImpInProgress, testsupport::kPeerWaitMs);
            QVERIFY2(seam.lastMessage().startsWith("ADIF Import Complete"), qPrintable(seam.lastMessage()));
            contacts = kContacts + 50;
            return;
        }
        case Operation::Rebuild:
        case Operation::KeyCompaction:
            operation == Operation::Rebuild ? w.StartRebuildDatabase() : w.StartRebuildCompactPriKeys();
            QTRY_VERIFY_WITH_TIMEOUT(!w.mRebuildInProgress, testsupport::kPeerWaitMs);
            QVERIFY2(seam.lastMessage().startsWith("Database rebuilt."), qPrintable(seam.lastMessage()));
            contacts = kContacts;
            return;
        case Operation::Restore: {
            modSettings::SaveSettings();
            const QString system = mOutside->filePath(QStringLiteral("OrvandelBackup/System"));
            QDir().mkpath(system);
            QFile::copy(appData(QStringLiteral("Orvandel.ovd")), system + QStringLiteral("/Orvandel.ovd"));
            modSettings::DefaultBULoc = mOutside->filePath(QStringLiteral("OrvandelBackup"));
            w.RestoreSetupFile();
            QCOMPARE(seam.lastMessage(), QStringLiteral("Successfully restored setup file."));
            contacts = kContacts;
            return;
        }
        case Operation::SaveSystemFiles:
            seam.fileAnswers << mOutside->path();
            w.SaveSystemFiles();
            QVERIFY2(seam.lastMessage().contains("Successfully backed up your Database file."),
                           qPrintable(seam.lastMessage()));
            contacts = kContacts;
            return;
        case Operation::StartupBackup: {
            // A kept backup is compared with the new one, and a copy a kill
            // cut short is removed first.
            const QString folder = mOutside->filePath(QStringLiteral("OrvandelBackup/Database"));
            QDir().mkpath(folder);
            modSettings::DefaultBULoc = mOutside->filePath(QStringLiteral("OrvandelBackup"));
            const QString kept = folder + QStringLiteral("/StartupBackup_Orvandel_20200101_000000.sqlite");
            fixture::CreateContactsDb(kept);
            QStringList log;
            QVERIFY(startupbackup::KeepBackup(appData(QStringLiteral("StartupBackup.kept")), kept, log));
            const QString killed = startupbackup::MakeRecordedCopy(
                appData(QStringLiteral("StartupBackup.unfinished")),
                folder + QStringLiteral("/StartupBackup_Orvandel_20200101_000001.sqlite"));
            fixture::WriteFile(killed, "part of a copy");
            App().CreateStartupDatabaseBackup();
            QTRY_VERIFY_WITH_TIMEOUT(!App().StartupBackupRunning(), testsupport::kPeerWaitMs);
            QVERIFY(!QFileInfo::exists(killed));
            QCOMPARE(QDir(folder).entryList({"StartupBackup_Orvandel_*.sqlite"}, QDir::Files).size(), 2);
            contacts = kContacts;
            return;
        }
        case Operation::CopyAside:
            // Something in the write-ahead log to copy.
            App().db()->exec("UPDATE Contacts SET Comment = 'aside' WHERE PriKey = 1");
            QCOMPARE(copyAside(), QString());
            contacts = kContacts;
            return;
        }
    }

private Q_SLOTS:
    void init()
    {
        Window1& w = Window1::instance(); // its opening reads the settings: before any is set
        w.mImpInProgress = false;
        modSettings::DefaultBULoc.clear();
        mOutside = std::make_unique<QTemporaryDir>();
        fixture::CreateContactsDb(live());
        fixture::AddGenerated(*fixture::Open(live()), kContacts);
        fixture::ConnectApp(live());
        modDBTools::ApplyLiveConnectionSettings();
    }

    void cleanup()
    {
        App().setDb(nullptr);
        QDir(modPaths::GetDatabaseFolder()).removeRecursively();
        for (const char* name : {"StartupBackup.kept", "StartupBackup.unfinished", "StartupBackup.facts"})
            QFile::remove(appData(QString::fromLatin1(name)));
        modSettings::DefaultBULoc.clear();
        mOutside.reset();
    }

    void sharedLockKeptAfter_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::newRow("file import") << Operation::Import;
        QTest::newRow("rebuild and its swap") << Operation::Rebuild;
        QTest::newRow("key compaction") << Operation::KeyCompaction;
        QTest::newRow("Restore Setup File") << Operation::Restore;
        QTest::newRow("Save System Files") << Operation::SaveSystemFiles;
        QTest::newRow("startup backup, its leftovers and kept list") << Operation::StartupBackup;
        QTest::newRow("copy of the write-ahead log aside") << Operation::CopyAside;
    }
    void sharedLockKeptAfter()
    {
        QFETCH(Operation, operation);
        testsupport::RecordingSeam seam;
        int contacts = -1;
        run(operation, seam, contacts);
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(testsupport::SharedLockOf(live()), QStringLiteral("held"));
        QCOMPARE(testsupport::OutsideRead(live(), "SELECT COUNT(*) FROM Contacts"),
                 QStringList{QString::number(contacts)});
        QVERIFY(QFileInfo::exists(live() + QStringLiteral("-wal")));
        const qint64 key = firstKey();
        QVERIFY(Window1::instance().SetQSOFlagForPriKey(key, QStringLiteral("3")));
        QCOMPARE(testsupport::OutsideRead(live(), QStringLiteral("SELECT QSOFlags FROM Contacts WHERE PriKey = %1")
                                                      .arg(key)),
                 QStringList{"3"});
    }

    // The idle merging's copy of the write-ahead log aside, after an import,
    // another program's read and its large write: it copies without failing,
    // so the merging stays aside.
    void copyAsideAfterAnotherProgramsWrite()
    {
        testsupport::RecordingSeam seam;
        int contacts = -1;
        run(Operation::Import, seam, contacts);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(testsupport::OutsideRead(live(), "SELECT COUNT(*) FROM Contacts"),
                 QStringList{QString::number(contacts)});
        QVERIFY(testsupport::OutsideWrite(
            live(), "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                    "INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, My_Call) "
                    "SELECT 'W' || i || 'OUT', '2024-04-01', '12:00', '40M', 'CW', 'N0CALL' FROM n"));
        const qint64 key = firstKey();
        QVERIFY(Window1::instance().SetQSOFlagForPriKey(key, QStringLiteral("3")));
        QCOMPARE(copyAside(), QString());
        QCOMPARE(testsupport::OutsideRead(live(), QStringLiteral("SELECT COUNT(*), QSOFlags FROM Contacts "
                                                                 "WHERE PriKey = %1")
                                                      .arg(key)),
                 QStringList{"1\t3"});
        QCOMPARE(testsupport::OutsideRead(live(), "PRAGMA integrity_check"), QStringList{"ok"});
    }

    // A file the operator picks in a chooser is refused when it is the open
    // log's file or one of its side files, by whatever path; any other
    // file, and any file while no log is open, is taken.
    void chooserRefusesTheOpenLogsFiles_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("logOpen");
        QTest::addColumn<bool>("refused");
        QTest::newRow("the log's file") << QString() << true << true;
        QTest::newRow("its write-ahead log") << QStringLiteral("-wal") << true << true;
        QTest::newRow("its journal, not there") << QStringLiteral("-journal") << true << true;
        QTest::newRow("a link to it") << QStringLiteral("link") << true << true;
        QTest::newRow("a second name of it") << QStringLiteral("second name") << true << true;
        QTest::newRow("through a linked folder") << QStringLiteral("linked folder") << true << true;
        QTest::newRow("a file beside it") << QStringLiteral(".adi") << true << false;
        QTest::newRow("no log open") << QString() << false << false;
    }
    void chooserRefusesTheOpenLogsFiles()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, logOpen);
        QFETCH(bool, refused);
        QString path = live() + chosen;
        if (chosen == "link" || chosen == "second name") {
            path = mOutside->filePath(QStringLiteral("picked.adi"));
            QVERIFY(chosen == "link" ? QFile::link(live(), path)
                                     : ::link(QFile::encodeName(live()).constData(), QFile::encodeName(path)) == 0);
        } else if (chosen == "linked folder") {
            path = mOutside->filePath(QStringLiteral("folder"));
            QVERIFY(QFile::link(modPaths::GetDatabaseFolder(), path));
            path += QStringLiteral("/../folder/Orvandel.sqlite-shm");
        }
        if (!logOpen)
            App().setDb(nullptr);
        testsupport::RecordingSeam seam;
        for (const bool save : {false, true}) {
            seam.fileAnswers << path;
            const QString taken =
                save ? ui::ChooseFileToSave(nullptr, {}, {}, {}) : ui::ChooseFileToOpen(nullptr, {}, {}, {});
            QCOMPARE(taken, refused ? QString() : path);
        }
        QCOMPARE(seam.messages,
                 refused ? QStringList(2, QDir::toNativeSeparators(path)
                                              + QStringLiteral(" is a file of the open log. Only the log itself "
                                                               "reads and writes it; choose another file."))
                         : QStringList());
    }

    // The commands that read or write a file the operator picks leave the
    // open log's files alone when one is picked: the lock is still held, the
    // write-ahead log with it, and nothing is lost.
    void commandsLeaveTheOpenLogsFilesAlone_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("picked");
        QTest::newRow("Import ADIF, the log's file") << 0 << QString();
        QTest::newRow("Map ADIF, the log's file") << 1 << QString();
        QTest::newRow("Export CSV over the write-ahead log") << 2 << QStringLiteral("-wal");
    }
    void commandsLeaveTheOpenLogsFilesAlone()
    {
        QFETCH(int, command);
        QFETCH(QString, picked);
        // Something only the write-ahead log holds.
        App().db()->exec("UPDATE Contacts SET Comment = 'in the log' WHERE PriKey = 1");
        testsupport::RecordingSeam seam;
        seam.fileAnswers << live() + picked;
        switch (command) {
        case 0:
            QVERIFY(App()._mnuItemImport_Action());
            break;
        case 1:
            QVERIFY(App()._ToolsMapADIF_Action());
            break;
        default:
            QVERIFY(App()._FileItemExportCSV_Action());
            break;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!Window1::instance().mImpInProgress, testsupport::kPeerWaitMs);
        QCOMPARE(testsupport::SharedLockOf(live()), QStringLiteral("held"));
        QCOMPARE(testsupport::OutsideRead(live(), "SELECT COUNT(*), Comment FROM Contacts WHERE PriKey = 1"),
                 QStringList{"1\tin the log"});
        QCOMPARE(testsupport::OutsideRead(live(), "SELECT COUNT(*) FROM Contacts"),
                 QStringList{QString::number(kContacts)});
        QCOMPARE(seam.messages.size(), 1);
        QVERIFY2(seam.messages[0].endsWith(QStringLiteral(" is a file of the open log. Only the log itself reads and "
                                                          "writes it; choose another file.")),
                 qPrintable(seam.messages[0]));
    }

    // A copy aside that fails says why with SQLite's extended code (of a
    // disk I/O error it tells which step failed). Last: after a failure the
    // merging stays on the window's connection for the rest of the run.
    void failedCopyAsideIsLoggedWithItsCode()
    {
        const QString aside = live() + QStringLiteral(".moved");
        QVERIFY(QFile::rename(live(), aside)); // the copy's connection finds no file to open
        const QString failure = copyAside();
        QVERIFY(QFile::rename(aside, live()));
        QCOMPARE(failure,
                 QStringLiteral("copying the write-ahead log: unable to open database file "
                                "(SQLite extended error code 14)"));
        QVERIFY(testsupport::logEntries(modPaths::GetAppDataFolder())
                    .contains(QStringLiteral("Could not merge the search index aside: copying the write-ahead log: "
                                             "unable to open database file (SQLite extended error code 14); it "
                                             "merges on the window's connection from now on.")));
    }
};

ORV_TEST_MAIN(TestLiveLogFiles)
#include "test_live_log_files.moc"
