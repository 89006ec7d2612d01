#include "Deadlines.h"
#include "RecordingSeam.h"
#include "TestFiles.h"
#include "TestMain.h"

#include "core/Platform.h"
#include "core/StartupBackupJob.h"
#include "core/modSettings.h"
#include "database/ContactsSchema.h"
#include "database/DbFiles.h"
#include "database/Interrupter.h"

#include <cerrno>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <atomic>
#include <chrono>
#include <semaphore>
#include <sqlite3.h>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int countRows(SQLite::Database& db)
{
    return db.execAndGet("SELECT count(*) FROM Contacts").getInt();
}

// A live database in WAL mode as the start-up leaves it, with rows that are
// still only in the WAL.
struct LiveDatabase {
    QTemporaryDir dir;
    QString file;

    explicit LiveDatabase(int rows, const QString& name = "Orvandel.sqlite") : file(dir.filePath(name))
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

// Private user folders, a live database and a backup root set for it.
struct BackupScene {
    testsupport::FreshUserFolders folders;
    QTemporaryDir backupRoot;
    LiveDatabase live;
    QString folder = backupRoot.filePath("OrvandelBackup/Database");

    explicit BackupScene(int rows, const QString& liveName = "Orvandel.sqlite") : live(rows, liveName)
    {
        modSettings::DefaultBULoc = backupRoot.filePath("OrvandelBackup");
    }
};

// Starts the startup backup and lets the event loop run until it has ended,
// as it does beside the program's window.
bool backUp()
{
    App().CreateStartupDatabaseBackup();
    return QTest::qWaitFor([] { return !App().StartupBackupRunning(); }, testsupport::kPeerWaitMs);
}

// "StartupBackup.unfinished" in the application-data folder.
QString unfinishedRecord(const QString& appData) { return appData + "/StartupBackup.unfinished"; }

// A copy of `target` that a kill cut short: recorded and made as a start
// does before its copy, then given some bytes.
QString killedCopy(const QString& appData, const QString& target, const QByteArray& bytes)
{
    QDir().mkpath(appData); // as the start-up makes it
    const QString copy = startupbackup::MakeRecordedCopy(unfinishedRecord(appData), target);
    testsupport::writeFile(copy, bytes);
    return copy;
}

// The copy a kill cut short most tests leave: four bytes, "half", in the
// scene's backup folder (made as a start makes it).
QString halfCopyLeftByAKill(const BackupScene& scene)
{
    QDir().mkpath(scene.folder);
    return killedCopy(scene.folders.appData(),
                      QDir(scene.folder).filePath("StartupBackup_Orvandel_20240101_000000.sqlite"), "half");
}

// The bytes of each file, by name.
QMap<QString, QByteArray> filesIn(const QString& folder, const QStringList& names)
{
    QMap<QString, QByteArray> files;
    for (const QString& name : names) {
        QFile file(QDir(folder).filePath(name));
        files[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    return files;
}

QStringList startupBackups(const QString& folder)
{
    return QDir(folder).entryList({"StartupBackup_Orvandel_*.sqlite"}, QDir::Files, QDir::Name);
}

// Holds the backup's worker once it has its snapshot, until released or,
// with `untilFinishing`, until the program asks the backup to end. Neither
// waits past the deadline: the worker then goes on, and `gaveUp` says so.
struct HeldBackup {
    std::atomic_bool reached{false};
    std::atomic_bool gaveUp{false};
    std::binary_semaphore release{0};

    explicit HeldBackup(bool untilFinishing = false)
    {
        startupbackup::gSnapshotTakenForTesting = [this, untilFinishing](const std::atomic_bool& finishing) {
            reached = true;
            const QDeadlineTimer deadline(testsupport::kPeerWaitMs);
            if (untilFinishing) {
                while (!finishing && !deadline.hasExpired())
                    std::this_thread::yield();
                gaveUp = !finishing;
            } else {
                gaveUp = !release.try_acquire_for(std::chrono::milliseconds(testsupport::kPeerWaitMs));
            }
        };
    }
    ~HeldBackup() { startupbackup::gSnapshotTakenForTesting = nullptr; }
    bool waitUntilReached()
    {
        return QTest::qWaitFor([this] { return reached.load(); }, testsupport::kPeerWaitMs);
    }
};

// Contacts of 4 KB each on the live connection: a megabyte is 256 of them.
void addBulkyContacts(int count)
{
    SQLite::Statement insert(*App().db(),
                             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                             "INSERT INTO Contacts (Callsign, My_Call, Comment) "
                             "SELECT 'BIG' || i, 'K1ABC', hex(randomblob(2000)) FROM n");
    insert.bind(1, count);
    insert.exec();
}

// Where in the backup a quit signal comes, in the order they run.
enum class QuitAt { Hash, CopyStep, LastCopyStep, FlushPart, Check };

// Runs a statement that never ends on its own on a connection the
// interrupter reaches: true when it was interrupted, false when it was
// still running at the deadline.
bool interruptedWhileRunning(dbfiles::Interrupter& interrupter)
{
    SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
    const dbfiles::Interrupter::Scope registered(&interrupter, db.getHandle());
    struct Deadline {
        QDeadlineTimer timer{testsupport::kPeerWaitMs};
        bool expired = false;
    } deadline;
    sqlite3_progress_handler(
        db.getHandle(), 100000,
        [](void* d) {
            auto* deadline = static_cast<Deadline*>(d);
            deadline->expired = deadline->timer.hasExpired();
            return deadline->expired ? 1 : 0;
        },
        &deadline);
    try {
        db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n");
    } catch (const SQLite::Exception& e) {
        return e.getErrorCode() == SQLITE_INTERRUPT && !deadline.expired;
    }
    return false;
}

// Changes to the live database after a first backup, and whether the next
// start must back it up again.
enum class Change { None, SameLengthEdit, EditByAnotherProgramTimeKept, RowsOnlyInTheWal, BackupTouched,
                    BackupRemoved };

} // namespace

Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(QuitAt)

class TestStartupBackup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        modSettings::DefaultBULoc.clear();
        modSettings::TestMode = false;
    }

    void backupHoldsEveryRowAndKeepsTheConnection()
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
            // A statement some cache holds stays usable: the backup reads
            // through a connection of its own, and the rows still in the WAL
            // reach the copy.
            SQLite::Statement cached(*App().db(), "SELECT Callsign FROM Contacts");
            QVERIFY(backUp());
            QVERIFY(cached.executeStep());
        }

        QVERIFY(App().db());
        QCOMPARE(App().dbGeneration(), generation);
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
        // Copies of the operator's own under the prefix: never counted or
        // deleted (a name sorting after the stamps would push a backup out).
        QTest::newRow("the operator's own copies under the prefix stay")
            << QStringList{b + "20240101_000000.sqlite", b + "20240102_000000.sqlite",
                           b + "20240103_000000.sqlite", b + "20240104_000000.sqlite",
                           b + "20240105_000000.sqlite", b + "mine.sqlite", b + "before-upgrade.sqlite",
                           b + "20240101_000000 copy.sqlite", b + "2024010x_000000.sqlite"}
            << QStringList{b + "20240101_000000.sqlite"};
        // A backup's whole name inside a longer one is no backup's name,
        // whichever end the rest is at.
        QTest::newRow("names holding a backup's name inside a longer one stay")
            << QStringList{b + "20240101_000000.sqlite", b + "20240102_000000.sqlite",
                           b + "20240103_000000.sqlite", b + "20240104_000000.sqlite",
                           b + "20240105_000000.sqlite", b + "20240101_000000.sqlite.keep",
                           b + "20991231_235959.sqlite~", "Copy of " + b + "20240106_000000.sqlite",
                           "z" + b + "20991231_235959.sqlite"}
            << QStringList{b + "20240101_000000.sqlite"};
        // Folders (ending in "/" here) under backups' names: neither counted
        // (the newest would push a backup out) nor deleted (the oldest).
        QTest::newRow("folders named like backups are none")
            << QStringList{b + "20240101_000000.sqlite", b + "20240102_000000.sqlite",
                           b + "20240103_000000.sqlite", b + "20240104_000000.sqlite",
                           b + "20240105_000000.sqlite", b + "20991231_235959.sqlite/", b + "20230101_000000.sqlite/"}
            << QStringList{b + "20240101_000000.sqlite"};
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
        QStringList expected;
        for (const QString& name : existing) {
            if (name.endsWith(u'/'))
                QVERIFY(QDir(folder).mkpath(name + "inside"));
            else
                testsupport::writeFile(QDir(folder).filePath(name), {});
            if (!deleted.contains(name))
                expected << (name.endsWith(u'/') ? name.chopped(1) : name);
        }

        QVERIFY(backUp());

        QStringList remaining = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString& name : expected)
            QVERIFY2(remaining.removeAll(name) == 1, qPrintable(name));
        QCOMPARE(remaining.size(), 1); // the new backup
        QVERIFY(startupbackup::IsStartupBackupName(remaining[0]));
        QCOMPARE(testsupport::logEntries(folders.appData()), QStringList());
    }

    // An old backup that can't be deleted (a folder took its place once it
    // was listed) is logged and passed over; the older ones still go.
    void pruneGoesOnPastABackupItCannotDelete()
    {
        testsupport::FreshUserFolders folders;
        QTemporaryDir backupRoot;
        LiveDatabase live(3);
        modSettings::DefaultBULoc = backupRoot.filePath("OrvandelBackup");
        const QDir folder(backupRoot.filePath("OrvandelBackup/Database"));
        QVERIFY(QDir().mkpath(folder.path()));
        for (int d = 1; d <= 7; ++d)
            testsupport::writeFile(folder.filePath(QString("StartupBackup_Orvandel_2024010%1_000000.sqlite").arg(d)), {});
        const QString stuck = "StartupBackup_Orvandel_20240102_000000.sqlite";
        std::atomic_bool replaced{false};
        startupbackup::gPruningForTesting = [&](const QString& backup) {
            if (QFileInfo(backup).fileName() == stuck)
                replaced = QFile::remove(backup) && folder.mkpath(stuck + "/inside");
        };
        const auto forgetHook = qScopeGuard([] { startupbackup::gPruningForTesting = nullptr; });

        QVERIFY(backUp());
        QVERIFY(replaced);

        QVERIFY(folder.exists(stuck + "/inside"));
        for (int d : {1, 3})
            QVERIFY(!folder.exists(QString("StartupBackup_Orvandel_2024010%1_000000.sqlite").arg(d)));
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 5); // the new one and the four newest
        QCOMPARE(testsupport::logEntries(folders.appData()).filter("Prune: "),
                 QStringList{"Prune: delete failed for " + stuck + " error: " + testsupport::systemErrorText(EISDIR)});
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

        QVERIFY(backUp());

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
        QVERIFY(backUp());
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
            QVERIFY(backUp());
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
            QVERIFY(backUp());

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
        const QString killed =
            killedCopy(folders.appData(), QDir(folder).filePath("StartupBackup_Orvandel_20950101_000000.sqlite"), "half");
        testsupport::writeFile(killed + "-journal", "j");
        for (int year = 2095; year < 2100; ++year)
            testsupport::writeFile(QDir(folder).filePath(QString("StartupBackup_Orvandel_%1_000000.sqlite").arg(year * 10000 + 101)), {});
        QVERIFY(backUp());
        const QStringList left = QDir(folder).entryList(QDir::Files, QDir::Name);
        QCOMPARE(left.size(), 5);
        QVERIFY(!left.contains("StartupBackup_Orvandel_20950101_000000.sqlite"));
        QVERIFY(left[0].startsWith("StartupBackup_Orvandel_20")); // today's copy, sorted first
        QVERIFY(dbfiles::CheckDatabase(QDir(folder).filePath(left[0])).ok());
    }

    // The next start backs up only what changed since the newest good
    // backup; a change that keeps the size, the row count and even the
    // file's time is still a change.
    void unchangedDatabaseIsNotCopiedAgain_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("copied");
        QTest::newRow("nothing changed") << Change::None << false;
        QTest::newRow("a value edited, same length") << Change::SameLengthEdit << true;
        QTest::newRow("bytes edited, file time put back") << Change::EditByAnotherProgramTimeKept << true;
        QTest::newRow("rows only in the write-ahead log") << Change::RowsOnlyInTheWal << true;
        QTest::newRow("newest backup touched since") << Change::BackupTouched << true;
        QTest::newRow("newest backup deleted") << Change::BackupRemoved << true;
    }
    void unchangedDatabaseIsNotCopiedAgain()
    {
        QFETCH(Change, change);
        QFETCH(bool, copied);
        BackupScene scene(40);
        const QString& folder = scene.folder;
        modSettings::TestMode = true;
        QVERIFY(backUp());
        QStringList first = startupBackups(folder);
        QCOMPARE(first.size(), 1);
        // The next start comes later: its backup gets a name of its own.
        const QString older = "StartupBackup_Orvandel_20000101_000000.sqlite";
        QVERIFY(QFile::rename(QDir(folder).filePath(first[0]), QDir(folder).filePath(older)));
        // ...which the facts kept of it must still recognise.
        {
            QFile facts(scene.folders.appData() + "/StartupBackup.facts");
            QVERIFY(facts.open(QIODevice::ReadWrite));
            QByteArray text = facts.readAll().replace(first[0].toUtf8(), older.toUtf8());
            facts.resize(0);
            facts.write(text);
        }
        const qint64 size = QFileInfo(scene.live.file).size();

        switch (change) {
        case Change::None:
            break;
        case Change::SameLengthEdit:
            App().db()->exec("UPDATE Contacts SET Callsign='CALM7' WHERE Callsign='CALL7'");
            App().db()->exec("PRAGMA wal_checkpoint(TRUNCATE)");
            break;
        case Change::EditByAnotherProgramTimeKept: {
            App().db()->exec("PRAGMA wal_checkpoint(TRUNCATE)");
            const QDateTime modified = QFileInfo(scene.live.file).lastModified();
            QFile file(scene.live.file);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            const qsizetype at = bytes.indexOf("CALL39");
            QVERIFY(at > 0);
            QVERIFY(file.seek(at));
            file.write("CALM39");
            file.close();
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
            file.close();
            QCOMPARE(QFileInfo(scene.live.file).lastModified(), modified);
            break;
        }
        case Change::RowsOnlyInTheWal:
            App().db()->exec("DELETE FROM Contacts WHERE Callsign='CALL3'");
            App().db()->exec("INSERT INTO Contacts (Callsign, My_Call) VALUES ('CALL3', 'K1ABC')");
            break;
        case Change::BackupTouched: {
            QFile backup(QDir(folder).filePath(older));
            QVERIFY(backup.open(QIODevice::ReadWrite));
            QVERIFY(backup.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
            break;
        }
        case Change::BackupRemoved:
            QVERIFY(QFile::remove(QDir(folder).filePath(older)));
            break;
        }
        QCOMPARE(QFileInfo(scene.live.file).size(), size);
        QCOMPARE(countRows(*App().db()), 40);

        QVERIFY(backUp());
        QStringList fresh = startupBackups(folder);
        fresh.removeAll(older);
        QCOMPARE(fresh.size(), copied ? 1 : 0);
        const QStringList log = testsupport::logEntries(scene.folders.appData());
        if (!copied) {
            QCOMPARE(log.last(), "Startup backup skipped: the database is unchanged since " + older);
            return;
        }
        {
            const char* calls = "SELECT group_concat(Callsign) FROM (SELECT Callsign FROM Contacts ORDER BY Callsign)";
            SQLite::Database copy(QDir(folder).filePath(fresh[0]).toStdString(), SQLite::OPEN_READONLY);
            SQLite::Database now(scene.live.file.toStdString(), SQLite::OPEN_READONLY);
            QCOMPARE(countRows(copy), 40);
            QCOMPARE(copy.execAndGet(calls).getString(), now.execAndGet(calls).getString());
        }
        // The facts now describe the new backup: one more start copies nothing.
        QVERIFY(backUp());
        QCOMPARE(startupBackups(folder).size(), change == Change::BackupRemoved ? 1 : 2);
    }

    // The backup runs beside the program: the connection stays usable while
    // it copies, and what is written meanwhile goes into the next backup.
    void backupRunsBesideTheProgram()
    {
        testsupport::RecordingSeam seam;
        BackupScene scene(30);
        const QString& folder = scene.folder;
        QSignalSpy finished(&App(), &Application::startupBackupFinished);
        {
            HeldBackup held;
            App().CreateStartupDatabaseBackup();
            QVERIFY(held.waitUntilReached());
            QVERIFY(App().StartupBackupRunning());
            App().db()->exec("INSERT INTO Contacts (Callsign, My_Call) VALUES ('W1NEW', 'K1ABC')");
            QCOMPARE(countRows(*App().db()), 31);
            QCOMPARE(startupBackups(folder), QStringList());
            held.release.release();
            QVERIFY(finished.wait(testsupport::kPeerWaitMs));
            QVERIFY2(!held.gaveUp, "the backup went on before it was released");
        }
        QVERIFY(!App().StartupBackupRunning());
        QStringList backups = startupBackups(folder);
        QCOMPARE(backups.size(), 1);
        {
            SQLite::Database copy(QDir(folder).filePath(backups[0]).toStdString(), SQLite::OPEN_READONLY);
            QCOMPARE(countRows(copy), 30);
        }
        QVERIFY(QFile::rename(QDir(folder).filePath(backups[0]),
                              QDir(folder).filePath("StartupBackup_Orvandel_20000101_000000.sqlite")));
        QVERIFY(backUp());
        backups = startupBackups(folder);
        QCOMPARE(backups.size(), 2);
        SQLite::Database copy(QDir(folder).filePath(backups.last()).toStdString(), SQLite::OPEN_READONLY);
        QCOMPARE(countRows(copy), 31);
        QCOMPARE(seam.messages, QStringList());
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2); // no temporary files left
    }

    // Closing the program waits for a running backup to be complete and
    // named; replacing the connection abandons it: no half copy under any
    // name, nothing pruned.
    void endingWhileTheBackupRuns_data()
    {
        QTest::addColumn<bool>("closing");
        QTest::newRow("program closes: the backup completes") << true;
        QTest::newRow("connection replaced: the backup is abandoned") << false;
    }
    void endingWhileTheBackupRuns()
    {
        QFETCH(bool, closing);
        BackupScene scene(25);
        const QString& folder = scene.folder;
        QVERIFY(QDir().mkpath(folder));
        QStringList older;
        for (int d = 1; d <= 5; ++d) {
            older << QString("StartupBackup_Orvandel_2024010%1_000000.sqlite").arg(d);
            testsupport::writeFile(QDir(folder).filePath(older.last()), {});
        }
        {
            HeldBackup held(true);
            App().CreateStartupDatabaseBackup();
            QVERIFY(held.waitUntilReached());
            if (closing)
                App().Event_Closing();
            else
                App().setDb(nullptr);
            QVERIFY2(!held.gaveUp, "the program never asked the backup to end");
        }
        QVERIFY(!App().StartupBackupRunning());
        const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        const QStringList log = testsupport::logEntries(scene.folders.appData());
        if (closing) {
            QCOMPARE(files.size(), 5);
            QCOMPARE(files.first(4), older.mid(1));
            QCOMPARE(dbfiles::CheckDatabase(QDir(folder).filePath(files[4])).contacts, 25);
            QCOMPARE(log, QStringList());
        } else {
            QCOMPARE(files, older);
            QCOMPARE(log, QStringList{"Startup backup stopped before it was complete: no backup was made and no "
                                      "older backup was deleted."});
        }
    }

    // A quit signal (a log-out) stops the backup of a large log at its next
    // step: the hash of the database, a step of the copy, a part of its
    // flush to the disk, or the copy's check, instead of holding the
    // program's end until the copy is done. What the worker's connections
    // run then is interrupted (SQLite's check asks nothing inside its walk
    // of the file). The debug log says no backup was made (a check cut short
    // is no failed check) and names the part copied, left for the next
    // start; the good backups and the facts kept of the newest stay as they
    // were. The next start removes the part, even with the backup location
    // cleared since, and says what it was.
    void quitSignalStopsTheBackup_data()
    {
        QTest::addColumn<QuitAt>("at");
        QTest::addColumn<int>("step"); // of the copy or of its flush
        QTest::newRow("while the database is hashed") << QuitAt::Hash << 0;
        QTest::newRow("in the middle of the copy") << QuitAt::CopyStep << 2;
        QTest::newRow("at the copy's last step") << QuitAt::LastCopyStep << 0;
        QTest::newRow("between two parts of the flush") << QuitAt::FlushPart << 2;
        QTest::newRow("after the flush, before the check") << QuitAt::Check << 0;
    }
    void quitSignalStopsTheBackup()
    {
        QFETCH(QuitAt, at);
        QFETCH(int, step);
        testsupport::RecordingSeam seam;
        BackupScene scene(10);
        const QString& folder = scene.folder;
        // Some megabytes: the copy takes several steps, and its flush
        // several parts of a megabyte (checked below); no more, as each
        // row copies, flushes and checks the log twice.
        addBulkyContacts(1500);
        const qint64 partBytes = startupbackup::gPartBytes;
        startupbackup::gPartBytes = 1 << 20;
        const auto forgetHooks = qScopeGuard([partBytes] {
            startupbackup::gSnapshotTakenForTesting = nullptr;
            startupbackup::gCopyStepForTesting = nullptr;
            startupbackup::gFlushPartForTesting = nullptr;
            startupbackup::gCheckingForTesting = nullptr;
            startupbackup::gPartBytes = partBytes;
            platform::forgetQuitRequest();
        });
        std::atomic_int steps{0}, parts{0};
        startupbackup::gCopyStepForTesting = [&](const std::atomic_bool&) { ++steps; };
        startupbackup::gFlushPartForTesting = [&](const std::atomic_bool&) { ++parts; };
        QVERIFY(backUp());
        QVERIFY2(steps > step + 1 && parts > step + 1, qPrintable(QString("%1 %2").arg(steps).arg(parts)));
        // Five good backups (the one just made among them, renamed as an
        // older start would have named it) and the facts of the newest.
        QStringList older = startupBackups(folder);
        QCOMPARE(older.size(), 1);
        QVERIFY(QFile::rename(QDir(folder).filePath(older[0]),
                              QDir(folder).filePath("StartupBackup_Orvandel_20240105_000000.sqlite")));
        older = {"StartupBackup_Orvandel_20240105_000000.sqlite"};
        for (int d = 1; d <= 4; ++d) {
            older.prepend(QString("StartupBackup_Orvandel_2024010%1_000000.sqlite").arg(d));
            testsupport::writeFile(QDir(folder).filePath(older.first()), "older " + QByteArray::number(d));
        }
        older.sort();
        // Each file of the folder, with a hash of its bytes.
        const auto contents = [&] {
            QStringList all;
            for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
                QFile file(QDir(folder).filePath(name));
                file.open(QIODevice::ReadOnly);
                all << name + ": " + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex();
            }
            return all;
        };
        const QStringList before = contents();
        QCOMPARE(before.size(), 5);
        const QString factsFile = scene.folders.appData() + "/StartupBackup.facts";
        const QString facts = testsupport::readText(factsFile);
        QVERIFY(facts.startsWith("backup="));
        App().db()->exec("INSERT INTO Contacts (Callsign, My_Call) VALUES ('W1NEW', 'K1ABC')");
        const int pages = App().db()->execAndGet("PRAGMA page_count").getInt();
        const qint64 size = pages * App().db()->execAndGet("PRAGMA page_size").getInt64();
        const int lastStep = (pages + startupbackup::kPagesPerCopyStep - 1) / startupbackup::kPagesPerCopyStep;
        const int allParts = int((size + startupbackup::gPartBytes - 1) / startupbackup::gPartBytes);

        steps = 0;
        parts = 0;
        QString part;            // the copy, as the mark finds it
        std::atomic<qint64> copied{-1}; // its size at the mark
        const auto mark = [&] {
            for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
                if (!older.contains(file.fileName())) {
                    part = file.filePath();
                    copied = file.size();
                }
            platform::noteQuitRequest();
        };
        startupbackup::gSnapshotTakenForTesting = [&](const std::atomic_bool&) {
            if (at == QuitAt::Hash)
                mark();
        };
        startupbackup::gCopyStepForTesting = [&](const std::atomic_bool&) {
            if (++steps == (at == QuitAt::LastCopyStep ? lastStep : step) && at <= QuitAt::LastCopyStep)
                mark();
        };
        startupbackup::gFlushPartForTesting = [&](const std::atomic_bool&) {
            if (++parts == step && at == QuitAt::FlushPart)
                mark();
        };
        std::atomic_bool interrupted{false};
        startupbackup::gCheckingForTesting = [&](const std::atomic_bool&, dbfiles::Interrupter& interrupter) {
            if (at == QuitAt::Check) {
                mark();
                interrupted = interruptedWhileRunning(interrupter);
            }
        };
        App().CreateStartupDatabaseBackup();
        // The program's end after the signal waits for the backup.
        App().Event_Closing();
        QVERIFY(!App().StartupBackupRunning());

        // Not one step of the copy nor one part of its flush after the mark.
        QCOMPARE(steps.load(), at == QuitAt::Hash ? 0 : at == QuitAt::CopyStep ? step : lastStep);
        QCOMPARE(parts.load(), at <= QuitAt::LastCopyStep ? 0 : at == QuitAt::FlushPart ? step : allParts);
        QCOMPARE(interrupted.load(), at == QuitAt::Check);
        QCOMPARE(part.isEmpty(), at == QuitAt::Hash);
        if (at > QuitAt::CopyStep)
            QCOMPARE(copied.load(), size);
        QStringList told{"Startup backup stopped by the quit signal before it was complete: no backup was "
                         "made and no older backup was deleted."};
        if (!part.isEmpty())
            told << "The part copied, " + QDir::toNativeSeparators(part) + QString(" (%1 bytes), is left for the "
                                                                                   "next start to remove.")
                                                                               .arg(QFileInfo(part).size());
        QCOMPARE(testsupport::logEntries(scene.folders.appData()), told);
        // Nothing was named or deleted; the part copied is left.
        const QStringList left = contents();
        QCOMPARE(left.size(), before.size() + (part.isEmpty() ? 0 : 1));
        for (const QString& file : before)
            QVERIFY2(left.contains(file), qPrintable(file));
        QCOMPARE(testsupport::readText(factsFile), facts);
        QCOMPARE(countRows(*App().db()), 1511);

        platform::forgetQuitRequest();
        modSettings::DefaultBULoc.clear();
        const qint64 partSize = QFileInfo(part).size();
        const qsizetype logged = told.size();
        QVERIFY(backUp());
        QCOMPARE(contents(), before);
        told = QStringList{"Startup backup skipped: backup location not set."};
        if (!part.isEmpty())
            told << "Removed " + QDir::toNativeSeparators(part)
                        + QString(" (%1 bytes), left by a startup backup that a quit signal stopped.").arg(partSize);
        QCOMPARE(testsupport::logEntries(scene.folders.appData()).mid(logged), told);
        QCOMPARE(seam.messages, QStringList());
    }

    // What unfinished copies left (a quit signal's part, a kill's copy and
    // SQLite's journal beside it) goes at the next start, beside the
    // window, from where the last copies went, whatever the backup location
    // is by then; the debug log says what each was as it goes, and the
    // record of them goes too. Files of the operator's are never touched,
    // however much their names look like a copy's: neither beside the
    // backups nor where the last copies went.
    void leftoversAreRemovedWhereTheLastCopiesWent_data()
    {
        QTest::addColumn<QString>("location"); // "same", "other" or blank
        QTest::addColumn<bool>("operatorFiles");
        QTest::newRow("location unchanged") << "same" << false;
        QTest::newRow("location changed") << "other" << false;
        QTest::newRow("location cleared") << " " << false;
        QTest::newRow("location unchanged, files of the operator's beside the backups") << "same" << true;
        QTest::newRow("location changed, files of the operator's in both folders") << "other" << true;
        QTest::newRow("location cleared, files of the operator's where the copies went") << " " << true;
    }
    void leftoversAreRemovedWhereTheLastCopiesWent()
    {
        QFETCH(QString, location);
        QFETCH(bool, operatorFiles);
        testsupport::RecordingSeam seam;
        BackupScene scene(10);
        const QString& folder = scene.folder;
        const QString record = unfinishedRecord(scene.folders.appData());
        addBulkyContacts(1000);
        const auto forgetHooks = qScopeGuard([] {
            startupbackup::gCopyStepForTesting = nullptr;
            platform::forgetQuitRequest();
        });
        // A start that a quit signal stopped in the middle of its copy...
        startupbackup::gCopyStepForTesting = [](const std::atomic_bool&) { platform::noteQuitRequest(); };
        App().CreateStartupDatabaseBackup();
        App().Event_Closing();
        startupbackup::gCopyStepForTesting = nullptr;
        platform::forgetQuitRequest();
        const QStringList parts = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(parts.size(), 1);
        const QString quitPart = QDir(folder).filePath(parts[0]);
        // ...and a copy that a kill cut short, with its journal.
        const QString killed = halfCopyLeftByAKill(scene);
        testsupport::writeFile(killed + "-journal", "jj");
        QStringList removed{
            "Removed " + QDir::toNativeSeparators(killed)
                + " (4 bytes), left by a startup backup cut short when the program was killed or crashed.",
            "Removed " + QDir::toNativeSeparators(killed + "-journal")
                + " (2 bytes), left by a startup backup cut short when the program was killed or crashed.",
            "Removed " + QDir::toNativeSeparators(quitPart)
                + QString(" (%1 bytes), left by a startup backup that a quit signal stopped.")
                      .arg(QFileInfo(quitPart).size())};

        QTemporaryDir otherRoot;
        const QString otherFolder = otherRoot.filePath("OrvandelBackup/Database");
        if (location == "other")
            modSettings::DefaultBULoc = otherRoot.filePath("OrvandelBackup");
        else if (location != "same")
            modSettings::DefaultBULoc = location;
        const QString backupsNow = location == "other" ? otherFolder : folder;
        // A copy the operator kept of a backup, and a file of the
        // operator's own, in each folder.
        const QStringList mine{"StartupBackup_Orvandel_20240101_000000.sqlite.backup",
                               "StartupBackup_Orvandel_20240101_000000.sqlite.backup-journal",
                               "StartupBackup_Orvandel_mine.sqlite.keep01"};
        const QStringList operatorFolders =
            !operatorFiles ? QStringList() : location == "other" ? QStringList{folder, otherFolder} : QStringList{folder};
        QMap<QString, QMap<QString, QByteArray>> operators;
        for (const QString& place : operatorFolders) {
            for (int i = 0; i < mine.size(); ++i)
                testsupport::writeFile(QDir(place).filePath(mine[i]), QByteArray(20480 >> i, char('a' + i)));
            operators[place] = filesIn(place, mine);
        }

        const qsizetype logged = testsupport::logEntries(scene.folders.appData()).size();
        {
            // What is removed is in the debug log as it goes, before the
            // backup itself is done.
            HeldBackup held;
            bool released = false;
            // A check that fails below lets the worker go before `held` does.
            const auto letGo = qScopeGuard([&] {
                if (held.reached && !released) {
                    held.release.release();
                    (void)QTest::qWaitFor([] { return !App().StartupBackupRunning(); }, testsupport::kPeerWaitMs);
                }
            });
            App().CreateStartupDatabaseBackup();
            if (location != " ") {
                QVERIFY(held.waitUntilReached());
                QStringList toldSoFar = testsupport::logEntries(scene.folders.appData()).mid(logged);
                toldSoFar.sort();
                removed.sort();
                QCOMPARE(toldSoFar, removed);
                held.release.release();
                released = true;
            }
            QVERIFY(QTest::qWaitFor([] { return !App().StartupBackupRunning(); }, testsupport::kPeerWaitMs));
            QVERIFY(!held.gaveUp);
        }
        QStringList leftHere = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        for (const QString& name : operatorFiles ? mine : QStringList())
            QVERIFY2(leftHere.removeAll(name) == 1, qPrintable(name));
        QCOMPARE(leftHere.filter(".sqlite."), QStringList());
        for (const QString& place : operatorFolders)
            QCOMPARE(filesIn(place, mine), operators[place]);
        QStringList told = testsupport::logEntries(scene.folders.appData()).mid(logged);
        if (location == " ")
            QCOMPARE(told.takeFirst(), "Startup backup skipped: backup location not set.");
        told.sort();
        removed.sort();
        QCOMPARE(told, removed);
        QCOMPARE(startupBackups(backupsNow).size(), location == " " ? 0 : 1);
        // Nothing unfinished is left: no record of it either.
        QVERIFY(!QFileInfo::exists(record));

        // Nothing is left to look for.
        const qsizetype loggedBefore = testsupport::logEntries(scene.folders.appData()).size();
        QVERIFY(backUp());
        QCOMPARE(testsupport::logEntries(scene.folders.appData()).mid(loggedBefore).filter("Removed "),
                 QStringList());
        for (const QString& place : operatorFolders)
            QCOMPARE(filesIn(place, mine), operators[place]);
        QCOMPARE(seam.messages, QStringList());
    }

    // A record written by the version before names the folders the copies
    // went to and the parts a quit signal left: a part it names goes, and
    // nothing in those folders is taken for a leftover by its name, not
    // even a name of the form that version gave its copies.
    void recordOfTheVersionBefore()
    {
        BackupScene scene(3);
        QVERIFY(QDir().mkpath(scene.folder));
        const QDir folder(scene.folder);
        const QString quitPart = folder.filePath("StartupBackup_Orvandel_20240102_000000.sqlite.Qu1tPt");
        testsupport::writeFile(quitPart, "part");
        const QStringList kept{"StartupBackup_Orvandel_20240101_000000.sqlite.Ab3dE9",
                               "StartupBackup_Orvandel_20240101_000000.sqlite.Ab3dE9-journal",
                               "StartupBackup_Orvandel_20240101_000000.sqlite.backup"};
        for (const QString& name : kept)
            testsupport::writeFile(folder.filePath(name), name.toUtf8());
        const QMap<QString, QByteArray> before = filesIn(folder.path(), kept);
        const QString record = unfinishedRecord(scene.folders.appData());
        testsupport::writeFile(record, startupbackup::PathLine(folder.path()) + "quit "
                                           + startupbackup::PathLine(quitPart));
        modSettings::DefaultBULoc = "";

        QVERIFY(backUp());
        QVERIFY(!QFileInfo::exists(quitPart));
        QCOMPARE(filesIn(folder.path(), kept), before);
        QCOMPARE(testsupport::logEntries(scene.folders.appData()),
                 (QStringList{"Startup backup skipped: backup location not set.",
                              "Removed " + QDir::toNativeSeparators(quitPart)
                                  + " (4 bytes), left by a startup backup that a quit signal stopped."}));
        QVERIFY(!QFileInfo::exists(record));
    }

    // The record is trusted only where a line names a copy as the backup
    // names it, in a folder startup backups are made in: a line naming any
    // other file (a record damaged or edited by hand, a sync tool's, a disk
    // fault's), or the live log by whatever path, touches nothing. The
    // debug log says once that it was ignored (the path escaped as every
    // such line shows it), and the record drops it.
    void recordLinesNamingNoCopyAreIgnored_data()
    {
        QTest::addColumn<QString>("named"); // what the line names
        QTest::addColumn<QString>("why");   // the reason the debug log gives
        const QString noCopy = "it names no copy a startup backup makes";
        const QString live = "it is the contacts database or a file beside it";
        QTest::newRow("the live log") << "live" << noCopy;
        QTest::newRow("the live log under a copy's name, through a link to its folder") << "live by a link" << live;
        QTest::newRow("the live log under a copy's name, by a second name") << "live by a second name" << live;
        QTest::newRow("a database of the operator's elsewhere") << "elsewhere" << noCopy;
        QTest::newRow("a file of another name in the backup folder") << "notes" << noCopy;
        QTest::newRow("a backup in the backup folder") << "backup" << noCopy;
        QTest::newRow("a copy's name with a letter of another case") << "case" << noCopy;
        QTest::newRow("a name holding a line break, elsewhere") << "line break" << noCopy;
        QTest::newRow("a path the program cannot have written") << "unwritten" << noCopy;
        // A copy's very name is not enough: only in a folder startup
        // backups are made in is a file taken for one.
        const QString elsewhere = "it is in no folder startup backups are made in";
        QTest::newRow("a copy's name in a folder of the operator's") << "copy name elsewhere" << elsewhere;
        QTest::newRow("a copy's name in a folder of the operator's the record gives as a backup folder")
            << "copy name, folder given" << elsewhere;
        QTest::newRow("a copy's name in another location's backup folder, a line of the version before")
            << "copy name, another backup folder" << elsewhere;
    }
    void recordLinesNamingNoCopyAreIgnored()
    {
        QFETCH(QString, named);
        QFETCH(QString, why);
        const QString copyName = "StartupBackup_Orvandel_20240101_000000.sqlite.Ab3dE9";
        const bool liveUnderCopyName = named.startsWith("live by");
        BackupScene scene(20, liveUnderCopyName ? copyName : QString("Orvandel.sqlite"));
        const QString liveFile = scene.live.file;
        QVERIFY(QFileInfo(liveFile + "-wal").size() > 0);
        QVERIFY(QDir().mkpath(scene.folder));
        QTemporaryDir elsewhere;
        QString path; // the file the line names
        QStringList files; // the files that must stay as they are
        if (named == "live") {
            path = liveFile;
        } else if (named == "live by a link") {
            path = elsewhere.filePath("link/") + copyName;
            QVERIFY(QFile::link(scene.live.dir.path(), elsewhere.filePath("link")));
        } else if (named == "live by a second name") {
            path = QDir(scene.folder).filePath(copyName);
            QCOMPARE(::link(QFile::encodeName(liveFile).constData(), QFile::encodeName(path).constData()), 0);
        } else {
            const QString b = "StartupBackup_Orvandel_20240101_000000";
            const QMap<QString, QString> paths{
                {"elsewhere", elsewhere.filePath("mine.sqlite")},
                {"notes", QDir(scene.folder).filePath("notes.txt")},
                {"backup", QDir(scene.folder).filePath(b + ".sqlite")},
                {"case", QDir(scene.folder).filePath(b + ".SQLite.Ab3dE9")},
                {"line break", elsewhere.filePath("mine\n" + b + ".sqlite.Ab3dE9")},
                {"unwritten", elsewhere.filePath("my log.sqlite")},
                {"copy name elsewhere", elsewhere.filePath(b + ".sqlite.backup")},
                {"copy name, folder given", elsewhere.filePath(b + ".sqlite.backup")},
                {"copy name, another backup folder", elsewhere.filePath("OrvandelBackup/Database/" + b + ".sqlite.old123")}};
            path = paths.value(named);
            QVERIFY(!path.isEmpty());
            files << path << path + "-wal" << path + "-journal";
            for (const QString& file : std::as_const(files))
                testsupport::writeFile(file, "the operator's own " + file.toUtf8());
        }
        const QMap<QString, QByteArray> before = filesIn("/", files);
        const QString record = unfinishedRecord(scene.folders.appData());
        const QByteArray line = named == "unwritten" ? path.toUtf8() + "\n" : startupbackup::PathLine(path);
        testsupport::writeFile(record, (named == "copy name, folder given"
                                            ? "folder " + startupbackup::PathLine(elsewhere.path())
                                            : QByteArray())
                                           + "copy " + line);
        const QString shown = named == "unwritten" ? path : QDir::toNativeSeparators(path).replace("\n", "\\x0a");

        QVERIFY(backUp());
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(filesIn("/", files), before);
        QCOMPARE(countRows(*App().db()), 20);
        QCOMPARE(dbfiles::CheckDatabase(liveFile).contacts, 20);
        QCOMPARE(testsupport::logEntries(scene.folders.appData()),
                 QStringList{"Ignored " + shown + " in StartupBackup.unfinished: " + why + "; the line was dropped."});
        QVERIFY(!QFileInfo::exists(record));
        QCOMPARE(startupBackups(scene.folder).size(), named == "backup" ? 2 : 1);

        // Said once: the next start finds nothing to ignore.
        QVERIFY(backUp());
        QCOMPARE(testsupport::logEntries(scene.folders.appData()).filter("Ignored ").size(), 1);
        QCOMPARE(filesIn("/", files), before);
        QVERIFY(QFileInfo::exists(path));
    }

    // Of many such lines the first five are named, then how many more.
    void manyIgnoredLinesAreCounted()
    {
        BackupScene scene(3);
        QTemporaryDir elsewhere;
        QByteArray text;
        QStringList told, files;
        for (int i = 1; i <= 7; ++i) {
            files << elsewhere.filePath(QString("mine%1.sqlite").arg(i));
            testsupport::writeFile(files.last(), "mine");
            text += "copy " + startupbackup::PathLine(files.last());
            if (i <= 5)
                told << "Ignored " + QDir::toNativeSeparators(files.last())
                            + " in StartupBackup.unfinished: it names no copy a startup backup makes; the line was "
                              "dropped.";
        }
        told << "2 more lines of StartupBackup.unfinished were ignored and dropped for the same reason.";
        const QString record = unfinishedRecord(scene.folders.appData());
        testsupport::writeFile(record, text);

        QVERIFY(backUp());
        QCOMPARE(testsupport::logEntries(scene.folders.appData()), told);
        for (const QString& file : std::as_const(files))
            QCOMPARE(testsupport::readBytes(file), QByteArray("mine"));
        QVERIFY(!QFileInfo::exists(record));
    }

    // A copy recorded in a folder that is missing at a start (a backup
    // drive away) stays recorded and untouched; the first start that finds
    // the folder again removes it, wherever the backup location is then.
    void copyInAMissingFolderWaitsForItsFolder_data()
    {
        QTest::addColumn<bool>("locationChanged");
        QTest::newRow("location unchanged, its drive away") << false;
        QTest::newRow("location changed, the old drive away") << true;
    }
    void copyInAMissingFolderWaitsForItsFolder()
    {
        QFETCH(bool, locationChanged);
        BackupScene scene(3);
        QTemporaryDir drive; // where the backup drive is mounted
        const QString mountPoint = drive.filePath("usb");
        modSettings::DefaultBULoc = mountPoint + "/OrvandelBackup";
        const QString folder = mountPoint + "/OrvandelBackup/Database";
        QVERIFY(QDir().mkpath(folder));
        const QString copy = killedCopy(scene.folders.appData(),
                                        folder + "/StartupBackup_Orvandel_20240101_000000.sqlite", "half");
        testsupport::writeFile(copy + "-journal", "jj");
        const QString record = unfinishedRecord(scene.folders.appData());
        QVERIFY(QDir().rename(mountPoint, drive.filePath("away")));
        if (locationChanged)
            modSettings::DefaultBULoc = scene.backupRoot.filePath("OrvandelBackup");

        QVERIFY(backUp());
        QCOMPARE(startupbackup::ReadUnfinished(record).copies, QStringList{copy});
        QCOMPARE(testsupport::readBytes(drive.filePath("away/OrvandelBackup/Database/") + QFileInfo(copy).fileName()),
                 QByteArray("half"));
        QCOMPARE(testsupport::logEntries(scene.folders.appData()).filter("Removed "), QStringList());

        // The drive is back.
        QVERIFY(QDir().rename(drive.filePath("away"), mountPoint));
        const qsizetype logged = testsupport::logEntries(scene.folders.appData()).size();
        QVERIFY(backUp());
        QVERIFY(!QFileInfo::exists(copy));
        QVERIFY(!QFileInfo::exists(copy + "-journal"));
        const QString origin = " bytes), left by a startup backup cut short when the program was killed or crashed.";
        QCOMPARE(testsupport::logEntries(scene.folders.appData()).mid(logged).filter("Removed "),
                 (QStringList{"Removed " + QDir::toNativeSeparators(copy + "-journal") + " (2" + origin,
                              "Removed " + QDir::toNativeSeparators(copy) + " (4" + origin}));
        QVERIFY(!QFileInfo::exists(record));
    }

    // A copy whose name cannot be recorded is not begun: a kill could
    // leave it where no later start would know it. Here the record turns
    // into a folder after the start found none; the line names it.
    void noCopyWithoutItsRecord()
    {
        BackupScene scene(3);
        const QString record = unfinishedRecord(scene.folders.appData());
        startupbackup::gSnapshotTakenForTesting = [&](const std::atomic_bool&) { QDir().mkpath(record); };
        const auto forgetHook = qScopeGuard([] { startupbackup::gSnapshotTakenForTesting = nullptr; });

        QVERIFY(backUp());
        QCOMPARE(QDir(scene.folder).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(testsupport::logEntries(scene.folders.appData()),
                 QStringList{"Startup backup skipped due to file error 21: " + QDir::toNativeSeparators(record) + ": "
                             + testsupport::systemErrorText(EISDIR)});
    }

    // A record that is there but cannot be read (a folder or a pipe in its
    // place, a file this user may not read, a read that fails) is left as
    // it is, and so are the copies it may name; the debug log names it and
    // says why, and the backup is still made, without a record of its copy.
    void unreadableRecordIsLeftAsItIs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("told"); // the debug log's line after the record's path
        const QString inTheWay = ". It was left as it is; startup backups go on without recording their copies.";
        const QString unread = ". It was left as it is, and the copies it names stay; startup backups go on without "
                               "recording their copies.";
        QTest::newRow("a folder") << "folder" << " is in the way: " + testsupport::systemErrorText(EISDIR) + inTheWay;
        QTest::newRow("a pipe") << "pipe" << " is in the way: Not a regular file" + inTheWay;
        QTest::newRow("a file this user may not read")
            << "no permission" << " could not be read: " + testsupport::systemErrorText(EACCES) + unread;
        QTest::newRow("a file whose read fails")
            << "read fails" << " could not be read: " + testsupport::systemErrorText(EIO) + unread;
    }
    void unreadableRecordIsLeftAsItIs()
    {
        QFETCH(QString, kind);
        QFETCH(QString, told);
        // The failing read stands in for it there.
        if (kind == "no permission" && ::geteuid() == 0)
            QSKIP("root reads a file whatever its permissions say");
        BackupScene scene(5);
        const QString record = unfinishedRecord(scene.folders.appData());
        const QString leftover = halfCopyLeftByAKill(scene); // named in the record
        const QByteArray recorded = testsupport::readBytes(record);
        if (kind != "no permission")
            QVERIFY(QFile::remove(record));
        if (kind == "folder")
            testsupport::writeFile(record + "/mine.txt", "mine");
        else if (kind == "pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(record).constData(), 0600), 0);
        else if (kind == "no permission")
            QVERIFY(QFile::setPermissions(record, {}));
        else // reading one's own memory at its first byte fails, whoever reads
            QVERIFY(QFile::link("/proc/self/mem", record));

        QVERIFY(backUp());
        QCOMPARE(testsupport::logEntries(scene.folders.appData()), QStringList{QDir::toNativeSeparators(record) + told});
        QCOMPARE(testsupport::readBytes(leftover), QByteArray("half"));
        QStringList made = QDir(scene.folder).entryList(QDir::Files | QDir::Hidden);
        QVERIFY(made.removeAll(QFileInfo(leftover).fileName()) == 1);
        QCOMPARE(made.size(), 1); // the backup, and no temporary file
        QVERIFY(startupbackup::IsStartupBackupName(made[0]));
        const QFileInfo left(record);
        if (kind == "folder") {
            QCOMPARE(QDir(record).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     QStringList{"mine.txt"});
            QCOMPARE(testsupport::readBytes(record + "/mine.txt"), QByteArray("mine"));
        } else if (kind == "pipe") {
            struct stat st {};
            QVERIFY(::lstat(QFile::encodeName(record).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
        } else if (kind == "no permission") {
            QCOMPARE(left.permissions(), QFile::Permissions{});
            QVERIFY(QFile::setPermissions(record, QFile::ReadOwner | QFile::WriteOwner));
            QCOMPARE(testsupport::readBytes(record), recorded);
        } else {
            QCOMPARE(left.symLinkTarget(), "/proc/self/mem");
        }
    }

    // The record is read whole, however long: a copy named past its first
    // lines (many of them, or one longer than any the program writes) is
    // removed as any other.
    void longRecordIsReadWhole_data()
    {
        QTest::addColumn<int>("lines");    // naming copies already gone
        QTest::addColumn<int>("longLine"); // the bytes of one line naming nothing
        QTest::newRow("many lines before the copy's") << 2000 << 0;
        QTest::newRow("a line longer than any the program writes before the copy's") << 0 << 200 * 1024;
    }
    void longRecordIsReadWhole()
    {
        QFETCH(int, lines);
        QFETCH(int, longLine);
        BackupScene scene(3);
        const QString record = unfinishedRecord(scene.folders.appData());
        const QString leftover = halfCopyLeftByAKill(scene);
        QByteArray before;
        for (int i = 0; i < lines; ++i)
            before += "copy "
                      + startupbackup::PathLine(QDir(scene.folder).filePath(
                          "StartupBackup_Orvandel_20240102_000000.sqlite." + QString::number(i).rightJustified(6, '0')));
        if (longLine > 0)
            before += "copy " + QByteArray(longLine, 'x') + "\n";
        const QByteArray recorded = testsupport::readBytes(record);
        testsupport::writeFile(record, before + recorded);
        QVERIFY(before.size() > 64 * 1024);

        QVERIFY(backUp());
        QVERIFY(!QFileInfo::exists(leftover));
        QStringList told;
        if (longLine > 0)
            told << "Ignored " + QString(120, 'x')
                        + "... in StartupBackup.unfinished: it names no copy a startup backup makes; the line was "
                          "dropped.";
        told << "Removed " + QDir::toNativeSeparators(leftover)
                    + " (4 bytes), left by a startup backup cut short when the program was killed or crashed.";
        QCOMPARE(testsupport::logEntries(scene.folders.appData()), told);
        QVERIFY(!QFileInfo::exists(record));
    }

    // A quit signal while the start removes what an earlier copy left
    // stops the removal at its next part, so the program's end never waits
    // for the blocks of a large file to be freed: the rest is left, the
    // debug log says so, the record keeps naming what is left (the copy cut
    // down and one not yet reached), and the next start removes it.
    void quitSignalStopsTheRemovalOfALeftover_data()
    {
        QTest::addColumn<int>("markAtPart"); // 0: as the removal begins
        QTest::newRow("as the removal begins") << 0;
        QTest::newRow("between two of its parts") << 2;
    }
    void quitSignalStopsTheRemovalOfALeftover()
    {
        QFETCH(int, markAtPart);
        BackupScene scene(3);
        QVERIFY(QDir().mkpath(scene.folder));
        constexpr qint64 kPart = 1 << 20;
        const QString leftover = killedCopy(scene.folders.appData(),
                                            QDir(scene.folder).filePath("StartupBackup_Orvandel_20240101_000000.sqlite"),
                                            QByteArray(4 * kPart, 'x'));
        const QString notReached = killedCopy(
            scene.folders.appData(), QDir(scene.folder).filePath("StartupBackup_Orvandel_20240102_000000.sqlite"), "half");
        const qint64 partBytes = startupbackup::gPartBytes;
        startupbackup::gPartBytes = kPart;
        std::atomic_int parts{0};
        startupbackup::gRemovalPartForTesting = [&] {
            if (++parts == markAtPart)
                platform::noteQuitRequest();
        };
        const auto forgetHooks = qScopeGuard([partBytes] {
            startupbackup::gRemovalPartForTesting = nullptr;
            startupbackup::gPartBytes = partBytes;
            platform::forgetQuitRequest();
        });
        if (markAtPart == 0)
            platform::noteQuitRequest();

        App().CreateStartupDatabaseBackup();
        App().Event_Closing();
        QCOMPARE(parts.load(), markAtPart);
        const qint64 rest = (4 - markAtPart) * kPart;
        QCOMPARE(QFileInfo(leftover).size(), rest);
        QCOMPARE(QFileInfo(notReached).size(), 4);
        QCOMPARE(startupBackups(scene.folder), QStringList());
        const QString shown = QDir::toNativeSeparators(leftover);
        QCOMPARE(testsupport::logEntries(scene.folders.appData()),
                 (QStringList{QString("The removal of %1 was stopped by the quit signal: the rest of it (%2 bytes) "
                                      "is left for the next start to remove.")
                                  .arg(shown)
                                  .arg(rest),
                              "Startup backup stopped by the quit signal before it was complete: no backup was "
                              "made and no older backup was deleted."}));
        const QString record = unfinishedRecord(scene.folders.appData());
        QCOMPARE(startupbackup::ReadUnfinished(record).copies, (QStringList{leftover, notReached}));

        platform::forgetQuitRequest();
        QVERIFY(backUp());
        QVERIFY(!QFileInfo::exists(leftover));
        QVERIFY(!QFileInfo::exists(notReached));
        QCOMPARE(startupBackups(scene.folder).size(), 1);
        const QString killedLine("Removed %1 (%2 bytes), left by a startup backup cut short when the program was "
                                 "killed or crashed.");
        QCOMPARE(testsupport::logEntries(scene.folders.appData()).mid(2).filter("Removed "),
                 (QStringList{killedLine.arg(shown).arg(rest), killedLine.arg(QDir::toNativeSeparators(notReached)).arg(4)}));
        QVERIFY(!QFileInfo::exists(record));
    }

    // A kill between giving a complete copy its name and removing its
    // temporary name leaves two names of one file: the temporary one goes,
    // the backup keeps every byte.
    void leftoverNamingACompleteBackupKeepsItsBytes()
    {
        BackupScene scene(30);
        QVERIFY(backUp());
        const QStringList backups = startupBackups(scene.folder);
        QCOMPARE(backups.size(), 1);
        const QString backup = QDir(scene.folder).filePath(backups[0]);
        const QString leftover = killedCopy(scene.folders.appData(), backup, {});
        QVERIFY(QFile::remove(leftover));
        QCOMPARE(::link(QFile::encodeName(backup).constData(), QFile::encodeName(leftover).constData()), 0);
        const qint64 partBytes = startupbackup::gPartBytes;
        startupbackup::gPartBytes = 4096;
        const auto restore = qScopeGuard([partBytes] { startupbackup::gPartBytes = partBytes; });

        QVERIFY(backUp());
        QVERIFY(!QFileInfo::exists(leftover));
        QCOMPARE(dbfiles::CheckDatabase(backup).contacts, 30);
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
