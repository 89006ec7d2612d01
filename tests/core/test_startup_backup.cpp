#include "RecordingSeam.h"
#include "TestFiles.h"
#include "TestMain.h"

#include "core/modSettings.h"
#include "database/ContactsSchema.h"
#include "database/DbFiles.h"

#include <cerrno>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace {

int countRows(SQLite::Database& db)
{
    return db.execAndGet("SELECT count(*) FROM Contacts").getInt();
}

// A live database in WAL mode as the start-up leaves it, with rows that are
// still only in the WAL.
struct LiveDatabase {
    QTemporaryDir dir;
    QString file = dir.filePath("Orvandel.sqlite");

    explicit LiveDatabase(int rows)
    {
        App().openDb(file);
        App().db()->exec(ContactsSchema::kCreateTable);
        App().db()->exec("PRAGMA journal_mode=WAL;");
        App().db()->exec("PRAGMA wal_autocheckpoint=0;");
        SQLite::Statement insert(*App().db(), "INSERT INTO Contacts (Callsign, My_Call) VALUES (?, 'K1ABC')");
        for (int i = 0; i < rows; ++i) {
            insert.bind(1, "CALL" + std::to_string(i));
            insert.exec();
            insert.reset();
        }
    }
    ~LiveDatabase() { Application::closeDb(App().takeDb()); }
};

} // namespace

class TestStartupBackup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        modSettings::DefaultBULoc.clear();
        modSettings::TestMode = false;
    }

    void backupHoldsEveryRowAndReplacesTheConnection()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        QTemporaryDir backupRoot;
        LiveDatabase live(250);
        QVERIFY(QFileInfo(live.file + "-wal").size() > 0);
        modSettings::DefaultBULoc = backupRoot.filePath("OrvandelBackup");
        modSettings::TestMode = true;
        const quint64 generation = App().dbGeneration();
        {
            // A statement some cache still holds keeps the connection from
            // closing cleanly; the rows in the WAL must reach the copy anyway.
            SQLite::Statement cached(*App().db(), "SELECT Callsign FROM Contacts");
            App().CreateStartupDatabaseBackup();
        }

        QVERIFY(App().db());
        QVERIFY(App().dbGeneration() > generation);
        QCOMPARE(countRows(*App().db()), 250);
        const QString folder = backupRoot.filePath("OrvandelBackup/Database");
        const QStringList backups = QDir(folder).entryList(QDir::Files);
        QCOMPARE(backups.size(), 1);
        QVERIFY(QRegularExpression("^StartupBackup_Orvandel_\\d{8}_\\d{6}\\.sqlite$").match(backups[0]).hasMatch());
        SQLite::Database copy(QDir(folder).filePath(backups[0]).toStdString(), SQLite::OPEN_READONLY);
        QCOMPARE(countRows(copy), 250);
        QVERIFY(testsupport::logEntries(folders.appData()).contains("Pruning folder: " + QDir::toNativeSeparators(folder)));
        QCOMPARE(seam.messages, QStringList());
    }

    void pruneKeepsTheFiveNewest_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QStringList>("deleted");
        const QString b = "StartupBackup_Orvandel_";
        QTest::newRow("four earlier: none deleted")
            << QStringList{b + "20240101_000000.sqlite", b + "20240102_000000.sqlite",
                           b + "20240103_000000.sqlite", b + "20240104_000000.sqlite"}
            << QStringList{};
        QTest::newRow("five earlier: the smallest name goes")
            << QStringList{b + "20240105_000000.sqlite", b + "20240101_000000.sqlite",
                           b + "20240103_000000.sqlite", b + "20240102_000000.sqlite",
                           b + "20240104_000000.sqlite"}
            << QStringList{b + "20240101_000000.sqlite"};
        QTest::newRow("case variants count, foreign files stay")
            << QStringList{"startupbackup_orvandel_20240101_000000.SQLITE", b + "20240102_000000.sqlite",
                           b + "20240103_000000.sqlite", b + "20240104_000000.sqlite",
                           b + "20240105_000000.sqlite", b + "notes.txt", "Orvandel.sqlite",
                           "StartupBackup_Orvandel.sqlite.bak"}
            << QStringList{"startupbackup_orvandel_20240101_000000.SQLITE"};
    }
    void pruneKeepsTheFiveNewest()
    {
        QFETCH(QStringList, existing);
        QFETCH(QStringList, deleted);
        testsupport::FreshUserFolders folders;
        QTemporaryDir backupRoot;
        LiveDatabase live(3);
        modSettings::DefaultBULoc = backupRoot.filePath("OrvandelBackup");
        const QString folder = backupRoot.filePath("OrvandelBackup/Database");
        QVERIFY(QDir().mkpath(folder));
        for (const QString& name : existing)
            testsupport::writeFile(QDir(folder).filePath(name), {});

        App().CreateStartupDatabaseBackup();

        QStringList remaining = QDir(folder).entryList(QDir::Files);
        QStringList expected = existing;
        for (const QString& name : deleted)
            expected.removeAll(name);
        for (const QString& name : expected)
            QVERIFY2(remaining.removeAll(name) == 1, qPrintable(name));
        QCOMPARE(remaining.size(), 1); // the new backup
        QVERIFY(remaining[0].startsWith("StartupBackup_Orvandel_"));
    }

    void failedCopyReopensAndPrunesNothing()
    {
        testsupport::FreshUserFolders folders;
        QTemporaryDir backupRoot;
        LiveDatabase live(7);
        modSettings::DefaultBULoc = backupRoot.filePath("OrvandelBackup");
        const QString folder = backupRoot.filePath("OrvandelBackup/Database");
        QVERIFY(QDir().mkpath(folder));
        // The names the backup can take in the next seconds are taken.
        const QDateTime now = QDateTime::currentDateTime();
        for (int s = 0; s < 3; ++s)
            QVERIFY(QDir(folder).mkdir("StartupBackup_Orvandel_"
                                       + now.addSecs(s).toString("yyyyMMdd_HHmmss") + ".sqlite"));
        for (int d = 1; d <= 6; ++d)
            testsupport::writeFile(
                QDir(folder).filePath(QString("StartupBackup_Orvandel_2024010%1_000000.sqlite").arg(d)), {});

        App().CreateStartupDatabaseBackup();

        QVERIFY(App().db());
        QCOMPARE(countRows(*App().db()), 7);
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 6);
        const QStringList log = testsupport::logEntries(folders.appData());
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0], QString("Startup backup skipped due to file error 17: ") + testsupport::systemErrorText(EEXIST));
    }

    void skippedBackupsSayWhy_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("no backup root") << "  " << QStringList{"Startup backup skipped: backup location not set."};
        QTest::newRow("root can't be made")
            << "/proc/no-such-place/OrvandelBackup"
            << QStringList{"Backup folder unavailable: /proc/no-such-place/OrvandelBackup  Error 2  "
                               + testsupport::systemErrorText(ENOENT),
                           "Startup backup skipped: backup folder could not be resolved."};
    }
    void skippedBackupsSayWhy()
    {
        QFETCH(QString, root);
        QFETCH(QStringList, lines);
        testsupport::FreshUserFolders folders;
        LiveDatabase live(2);
        const quint64 generation = App().dbGeneration();
        modSettings::DefaultBULoc = root;
        App().CreateStartupDatabaseBackup();
        QCOMPARE(testsupport::logEntries(folders.appData()), lines);
        QCOMPARE(App().dbGeneration(), generation); // the connection was left alone
    }

    // A damaged database must never push the good backups out: its copy
    // fails SQLite's check, is discarded and deletes nothing.
    void damagedDatabaseKeepsTheGoodBackups()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        QTemporaryDir backupRoot;
        LiveDatabase live(0);
        App().db()->exec("BEGIN");
        {
            SQLite::Statement insert(*App().db(), "INSERT INTO Contacts (Callsign, Comment, My_Call) "
                                                  "VALUES (?, 'a comment long enough to fill pages', 'K1ABC')");
            for (int i = 0; i < 20000; ++i) {
                insert.bind(1, "CALL" + std::to_string(i));
                insert.exec();
                insert.reset();
            }
        }
        App().db()->exec("COMMIT");
        modSettings::DefaultBULoc = backupRoot.filePath("OrvandelBackup");
        const QDir folder(backupRoot.filePath("OrvandelBackup/Database"));

        // Five good starts, a second apart.
        QStringList good;
        for (int day = 1; day <= 5; ++day) {
            App().CreateStartupDatabaseBackup();
            const QString name = QString("StartupBackup_Orvandel_2024010%1_000000.sqlite").arg(day);
            QStringList fresh = QDir(folder).entryList({"StartupBackup_*"});
            for (const QString& old : good)
                fresh.removeAll(old);
            QCOMPARE(fresh.size(), 1);
            QVERIFY(QFile::rename(folder.filePath(fresh[0]), folder.filePath(name)));
            good << name;
        }

        // 50 pages of the contacts overwritten.
        Application::closeDb(App().takeDb());
        {
            QFile file(live.file);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.size() > 60 * 4096);
            for (int page = 10; page < 60; ++page) {
                QVERIFY(file.seek(qint64(page) * 4096));
                file.write(QByteArray(4096, char(0xA5)));
            }
        }
        App().openDb(live.file, false);

        for (int start = 0; start < 5; ++start)
            App().CreateStartupDatabaseBackup();

        QStringList kept = QDir(folder).entryList(QDir::Files, QDir::Name);
        QCOMPARE(kept.mid(5).join(", "), QString());
        QCOMPARE(kept, good);
        for (const QString& name : kept)
            QVERIFY2(dbfiles::CheckDatabase(folder.filePath(name)).ok(), qPrintable(name));
        const QStringList log = testsupport::logEntries(folders.appData());
        QCOMPARE(log.filter("Startup backup discarded: the copy failed its integrity check").size(), 5);
        QCOMPARE(seam.messages.size(), 5);
        const QString& message = seam.messages[0];
        QVERIFY2(message.startsWith("The contacts database failed its integrity check at start-up:\n"),
                 qPrintable(message));
        QVERIFY2(message.endsWith("Startup backups are kept in:\n" + QDir::toNativeSeparators(folder.path())
                                  + "\nThe newest backup that passes its check is:\n"
                                    "StartupBackup_Orvandel_20240105_000000.sqlite"),
                 qPrintable(message));
    }

    // The backup just made survives the pruning even when its name sorts
    // last (the clock was set back); what a cut copy left goes.
    void newBackupSurvivesAClockSetBack()
    {
        testsupport::FreshUserFolders folders;
        QTemporaryDir backupRoot;
        LiveDatabase live(3);
        modSettings::DefaultBULoc = backupRoot.filePath("OrvandelBackup");
        const QString folder = backupRoot.filePath("OrvandelBackup/Database");
        QVERIFY(QDir().mkpath(folder));
        // A copy that a kill cut short.
        testsupport::writeFile(QDir(folder).filePath("StartupBackup_Orvandel_20950101_000000.sqlite.Ab3dE9"), "half");
        for (int year = 2095; year < 2100; ++year)
            testsupport::writeFile(QDir(folder).filePath(QString("StartupBackup_Orvandel_%10101_000000.sqlite").arg(year)), {});
        App().CreateStartupDatabaseBackup();
        const QStringList left = QDir(folder).entryList(QDir::Files, QDir::Name);
        QCOMPARE(left.size(), 5);
        QVERIFY(!left.contains("StartupBackup_Orvandel_20950101_000000.sqlite"));
        QVERIFY(left[0].startsWith("StartupBackup_Orvandel_20")); // today's copy, sorted first
        QVERIFY(dbfiles::CheckDatabase(QDir(folder).filePath(left[0])).ok());
    }

    void compareOrdersNewestFirst()
    {
        QCOMPARE(App().CompareBackupNamesDescending("/a/StartupBackup_Orvandel_20240102_000000.sqlite",
                                                    "/b/startupbackup_orvandel_20240101_000000.sqlite"),
                 -1);
        QCOMPARE(App().CompareBackupNamesDescending("x/A.sqlite", "y/a.SQLITE"), 0);
        QCOMPARE(App().CompareBackupNamesDescending("", "x"), 1);
        QCOMPARE(App().CompareBackupNamesDescending("x", ""), -1);
        QCOMPARE(App().CompareBackupNamesDescending("", ""), 0);
    }
};

ORV_TEST_MAIN(TestStartupBackup)
#include "test_startup_backup.moc"
