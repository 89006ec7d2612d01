// Starts after a kill: between the steps of the rebuild's file swap, and in
// the middle of the first-start copy. Every one comes up with the whole log
// or refuses clearly; none makes an empty log over the operator's contacts.
#include "RecordingSeam.h"
#include "TestFiles.h"
#include "TestMain.h"
#include "ContactsFile.h"

#include "Deadlines.h"
#include "FolderEvents.h"

#include "core/Errors.h"
#include "core/FileOps.h"
#include "core/StartupBackupJob.h"
#include "core/modSettings.h"
#include "database/DbFiles.h"
#include "mainwindow/Window1.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <cerrno>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <unistd.h>

namespace {

// A contacts database whose calls all begin with `mark`.
void makeDatabase(const QString& path, const QString& mark, int rows)
{
    QStringList calls;
    for (int i = 0; i < rows; ++i)
        calls << mark + QString::number(i);
    startuptest::makeDatabase(path, calls);
}

// The startup backup a start began writes into the test's backup folder:
// it ends before that folder is removed, whatever the test's outcome, or
// it would make the folder again.
struct BackupEndsFirst {
    BackupEndsFirst() = default;
    BackupEndsFirst(const BackupEndsFirst&) = delete;
    BackupEndsFirst& operator=(const BackupEndsFirst&) = delete;
    ~BackupEndsFirst() { App().FinishStartupBackup(false); }
};

// A log that was lost and the one started since: the lost log's newest
// good backup (5 contacts, the oldest name) listed to be kept, five newer
// backups of the new log beside it, and the new log (3 contacts), which
// the next start backs up.
struct KeptScene {
    testsupport::FreshUserFolders folders;
    QTemporaryDir root;
    BackupEndsFirst backupEnds;
    QDir backups{root.filePath("OrvandelBackup/Database")};
    QString lost = backups.filePath("StartupBackup_Orvandel_20240101_000000.sqlite");
    QString keptFile = folders.appData() + "/StartupBackup.kept";

    KeptScene()
    {
        makeDatabase(lost, "O", 5);
        for (int d = 2; d <= 6; ++d)
            makeDatabase(backups.filePath(QString("StartupBackup_Orvandel_2024010%1_000000.sqlite").arg(d)), "N", d);
        makeDatabase(folders.appData() + "/database/Orvandel.sqlite", "N", 3);
        testsupport::writeFile(folders.appData() + "/Orvandel.ovd",
                               "SetupVersion=1\nDefaultBULoc=" + root.filePath("OrvandelBackup").toUtf8() + "\n");
        testsupport::writeFile(keptFile, entry(lost));
    }

    // A line of the list as the program writes it.
    static QByteArray entry(const QString& backup) { return QUrl::toPercentEncoding(backup, "/") + "\n"; }

    // One start, until its backup has ended.
    bool start()
    {
        return App().Event_Opening()
               && QTest::qWaitFor([] { return !App().StartupBackupRunning(); }, testsupport::kPeerWaitMs);
    }
};

// The calls of the live connection, as "<first letter>x<count>" ("Rx5").
QString liveContents()
{
    SQLite::Statement q(*App().db(), "SELECT substr(min(Callsign), 1, 1), count(*) FROM Contacts");
    q.executeStep();
    return QString::fromUtf8(q.getColumn(0).getText()) + u'x' + QString::number(q.getColumn(1).getInt());
}

} // namespace

class TestStartupRecovery : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        App().Event_Closing();
        Window1::destroyInstance();
        Application::closeDb(App().takeDb());
        modSettings::DefaultBULoc.clear();
    }

    // Each row is what a kill leaves in the database folder: "O" the
    // original log (5 contacts), "R" its rebuilt copy (5), "S" a rebuild
    // cut short (3), "X" a damaged file, "0" an empty file, "=O" a second
    // name of the live file.
    void swapKillPoints_data()
    {
        QTest::addColumn<QStringList>("files"); // name:kind
        QTest::addColumn<QString>("expected");  // what the live log holds, or "refused"
        QTest::addColumn<QString>("told");      // a part of the message, or ""
        const QString live = "Orvandel.sqlite:", fresh = "rebuild_tmp.sqlite:",
                      backup = "backup_before_rebuild.sqlite:";
        QTest::newRow("before the swap") << QStringList{live + "O", fresh + "R"} << "Ox5" << "";
        QTest::newRow("original given its backup name")
            << QStringList{live + "O", backup + "=O", fresh + "R"} << "Ox5" << "";
        QTest::newRow("rebuilt renamed over the live name")
            << QStringList{live + "R", backup + "O"} << "Rx5" << "";
        QTest::newRow("live name gone: finished rebuild put back")
            << QStringList{backup + "O", fresh + "R"} << "Rx5" << "The rebuilt database (5 contacts) was put back";
        QTest::newRow("live name empty: finished rebuild put back")
            << QStringList{live + "0", backup + "O", fresh + "R"} << "Rx5" << "was put back";
        QTest::newRow("rebuild cut short: original put back")
            << QStringList{backup + "O", fresh + "S"} << "Ox5" << "The original database (5 contacts) was put back";
        QTest::newRow("rebuilt file damaged: original put back")
            << QStringList{backup + "O", fresh + "X"} << "Ox5" << "The original database";
        QTest::newRow("original damaged: rebuilt put back")
            << QStringList{backup + "X", fresh + "R"} << "Rx5" << "The rebuilt database";
        QTest::newRow("key compaction's names")
            << QStringList{"Orvandel_pre_rebuild_backup.sqlite:O", "Orvandel_rebuild_tmp.sqlite:R"} << "Rx5"
            << "was put back";
        QTest::newRow("only the rebuilt file: refused") << QStringList{fresh + "R"} << "refused"
                                                        << "rebuild_tmp.sqlite: 5 contacts, passes its check";
        QTest::newRow("both damaged: refused") << QStringList{backup + "X", fresh + "X"} << "refused"
                                               << "backup_before_rebuild.sqlite: fails its check";
        QTest::newRow("rebuilt holds more than the original: refused")
            << QStringList{backup + "S", fresh + "R"} << "refused" << "cannot tell which";
    }
    void swapKillPoints()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, expected);
        QFETCH(QString, told);
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        const QDir dbFolder(folders.appData() + "/database");
        QVERIFY(dbFolder.mkpath("."));
        for (const QString& entry : files) {
            const QString name = entry.section(':', 0, 0), kind = entry.section(':', 1);
            const QString path = dbFolder.filePath(name);
            if (kind == "O" || kind == "R")
                makeDatabase(path, kind, 5);
            else if (kind == "S")
                makeDatabase(path, "R", 3);
            else if (kind == "X")
                testsupport::writeFile(path, QByteArray(8192, 'x'));
            else if (kind == "0")
                testsupport::writeFile(path, {});
            else if (kind == "=O")
                QCOMPARE(::link(QFile::encodeName(dbFolder.filePath("Orvandel.sqlite")).constData(),
                                QFile::encodeName(path).constData()),
                         0);
        }
        const QString live = dbFolder.filePath("Orvandel.sqlite");
        const qint64 liveSizeBefore = QFileInfo(live).exists() ? QFileInfo(live).size() : -1;

        const bool started = App().Event_Opening();

        if (expected == "refused") {
            QVERIFY(!started);
            QCOMPARE(seam.messages.size(), 1);
            QVERIFY2(seam.lastMessage().contains("Orvandel.sqlite is missing"), qPrintable(seam.lastMessage()));
            QVERIFY2(seam.lastMessage().contains(told), qPrintable(seam.lastMessage()));
            QCOMPARE(QFileInfo(live).exists() ? QFileInfo(live).size() : -1, liveSizeBefore);
            QVERIFY(!App().db());
            QVERIFY(testsupport::logEntries(folders.appData()).filter("Start refused").size() == 1);
            return;
        }
        QVERIFY(started);
        QCOMPARE(liveContents(), expected);
        // A second name of the live file is no backup: it goes.
        if (files.contains("backup_before_rebuild.sqlite:=O"))
            QVERIFY(!QFileInfo::exists(dbFolder.filePath("backup_before_rebuild.sqlite")));
        if (told.isEmpty()) {
            QCOMPARE(seam.messages, QStringList());
        } else {
            QCOMPARE(seam.messages.size(), 1);
            QVERIFY2(seam.lastMessage().contains(told), qPrintable(seam.lastMessage()));
            QVERIFY(testsupport::logEntries(folders.appData()).filter("Database put back").size() == 1);
        }
    }

    // A copy cut short leaves its temporary file "Orvandel.sqlite.unfinished-copy"
    // (or, from an older version, an empty file under the final name): the
    // next start removes exactly that and copies again, through the same
    // temporary name, from the source, which is still whole. Files of the
    // operator's beside them stay byte for byte, whatever their names, also
    // one of the form other temporary copies take ("Orvandel.sqlite.Ab12Cd").
    void halfCopiedFirstStartRestartsCleanly_data()
    {
        QTest::addColumn<bool>("emptyLiveFile");
        QTest::addColumn<QString>("left"); // the temporary copy: "file", "link" to the first of
                                           // the operator's files, or "" (none)
        QTest::addColumn<QStringList>("operatorFiles");
        QTest::newRow("temporary copy left") << false << "file" << QStringList{};
        QTest::newRow("empty file under the final name") << true << "" << QStringList{};
        QTest::newRow("temporary copy left beside Orvandel.sqlite.keep01")
            << false << "file" << QStringList{"Orvandel.sqlite.keep01"};
        QTest::newRow("temporary copy left beside Orvandel.sqlite.Ab12Cd")
            << false << "file" << QStringList{"Orvandel.sqlite.Ab12Cd"};
        QTest::newRow("temporary copy left as a link to Orvandel.sqlite.keep01")
            << false << "link" << QStringList{"Orvandel.sqlite.keep01"};
        QTest::newRow("empty file beside Orvandel.sqlite.Ab12Cd and Orvandel.sqlite.keep01")
            << true << "" << QStringList{"Orvandel.sqlite.Ab12Cd", "Orvandel.sqlite.keep01"};
    }
    void halfCopiedFirstStartRestartsCleanly()
    {
        QFETCH(bool, emptyLiveFile);
        QFETCH(QString, left);
        QFETCH(QStringList, operatorFiles);
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        const QString previous = folders.appData() + "/ZIZEdudaz/Orvandel.sqlite";
        makeDatabase(previous, "P", 40);
        const QDir dbFolder(folders.appData() + "/database");
        QHash<QString, QByteArray> operatorBytes;
        for (const QString& name : operatorFiles) {
            makeDatabase(dbFolder.filePath(name), "K", 7);
            operatorBytes.insert(name, testsupport::readBytes(dbFolder.filePath(name)));
        }
        const QString copy = dbFolder.filePath("Orvandel.sqlite.unfinished-copy");
        QFile source(previous);
        QVERIFY(source.open(QIODevice::ReadOnly));
        if (left == "file")
            testsupport::writeFile(copy, source.read(source.size() / 2));
        else if (left == "link")
            QVERIFY(QFile::link(dbFolder.filePath(operatorFiles.first()), copy));
        if (emptyLiveFile)
            testsupport::writeFile(dbFolder.filePath("Orvandel.sqlite"), {});
        testsupport::FolderEvents events(dbFolder.path());
        QVERIFY(events.watching());

        QVERIFY(App().Event_Opening());
        QCOMPARE(seam.messages, QStringList());
        QCOMPARE(liveContents(), QString("Px40"));
        QStringList expected;
        if (emptyLiveFile)
            expected << "removed Orvandel.sqlite";
        if (!left.isEmpty())
            expected << "removed Orvandel.sqlite.unfinished-copy";
        expected << "made Orvandel.sqlite.unfinished-copy" << "made Orvandel.sqlite"
                 << "removed Orvandel.sqlite.unfinished-copy";
        QStringList happened = events.take("Orvandel.sqlite");
        happened.removeIf([](const QString& e) { return e.contains(QRegularExpression("-(wal|shm|journal)$")); });
        QCOMPARE(happened, expected);
        QCOMPARE(dbFolder.entryList({"Orvandel.sqlite.*"}, QDir::Files | QDir::Hidden | QDir::System), operatorFiles);
        for (const QString& name : operatorFiles)
            QCOMPARE(testsupport::readBytes(dbFolder.filePath(name)), operatorBytes.value(name));
        QVERIFY(!QFileInfo(copy).isSymLink());
        QVERIFY(QFileInfo::exists(previous));
    }

    // An empty or missing log file after an earlier run (the settings file
    // shows one): the start goes on with a new log, and says so once, naming
    // the file and the newest good startup backup, which is kept from then
    // on. A first start says nothing.
    void lostLogAfterAnEarlierRunIsReported_data()
    {
        QTest::addColumn<QByteArray>("settings"); // empty: no settings file
        QTest::addColumn<bool>("backup");
        QTest::addColumn<bool>("previous"); // the older version's database is there
        QTest::addColumn<bool>("missing");  // no log file at all, else an empty one
        QTest::addColumn<QString>("told");  // "": no message
        const QString newLog = "The log file %1 was %4; a new, empty log was started.\n\n";
        const QString goodBackup = "Startup backups are kept in:\n%2\n"
                                   "The newest backup that passes its check is:\n"
                                   "StartupBackup_Orvandel_20240102_000000.sqlite\n\n"
                                   "That backup stays in that folder, however many startup backups follow, "
                                   "until you restore the log from it or delete it yourself.";
        const QString noBackups = "No backup location is set, so there are no startup backups.";
        for (const bool missing : {false, true}) {
            const char* how = missing ? ", log missing" : ", log empty";
            QTest::addRow("earlier run, good backup%s", how)
                << QByteArray("SetupVersion=1\n") << true << false << missing << newLog + goodBackup;
            QTest::addRow("earlier run, no backup location%s", how)
                << QByteArray("SetupVersion=1\nUserCallsign=K1ABC\n") << false << false << missing
                << newLog + noBackups;
            QTest::addRow("earlier run, older version's database%s", how)
                << QByteArray("SetupVersion=1\n") << false << true << missing
                << "The log file %1 was %4; the log was started again from %3.\n\n" + noBackups;
            QTest::addRow("first start%s", how) << QByteArray() << true << false << missing << "";
            QTest::addRow("settings never saved by the program%s", how)
                << QByteArray("UserCallsign=K1ABC\n") << true << false << missing << "";
        }
    }
    void lostLogAfterAnEarlierRunIsReported()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, backup);
        QFETCH(bool, previous);
        QFETCH(bool, missing);
        QFETCH(QString, told);
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        QTemporaryDir backupRoot;
        const BackupEndsFirst backupEnds;
        const QString backups = backupRoot.filePath("OrvandelBackup/Database");
        if (backup) {
            makeDatabase(backups + "/StartupBackup_Orvandel_20240101_000000.sqlite", "O", 2);
            makeDatabase(backups + "/StartupBackup_Orvandel_20240102_000000.sqlite", "O", 3);
            testsupport::writeFile(backups + "/StartupBackup_Orvandel_20240103_000000.sqlite", QByteArray(4096, 'x'));
            settings += "DefaultBULoc=" + backupRoot.filePath("OrvandelBackup").toUtf8() + "\n";
        }
        if (!settings.isEmpty())
            testsupport::writeFile(folders.appData() + "/Orvandel.ovd", settings);
        const QString previousFile = folders.appData() + "/ZIZEdudaz/Orvandel.sqlite";
        if (previous)
            makeDatabase(previousFile, "P", 4);
        const QString live = folders.appData() + "/database/Orvandel.sqlite";
        if (missing)
            QVERIFY(QDir().mkpath(folders.appData() + "/database"));
        else
            testsupport::writeFile(live, {});

        QVERIFY(App().Event_Opening());
        QCOMPARE(liveContents(), previous ? QString("Px4") : QString("x0"));
        if (told.isEmpty()) {
            QCOMPARE(seam.messages, QStringList());
            QVERIFY(testsupport::logEntries(folders.appData()).filter("The log file ").isEmpty());
            return;
        }
        told.replace("%1", QDir::toNativeSeparators(live))
            .replace("%2", QDir::toNativeSeparators(backups))
            .replace("%3", QDir::toNativeSeparators(previousFile))
            .replace("%4", missing ? "missing" : "empty");
        QCOMPARE(seam.messages, QStringList{told});
        QCOMPARE(testsupport::logEntries(folders.appData()).filter("The log file "),
                 QStringList{told.split(u'\n', Qt::SkipEmptyParts).join(u' ')});

        // Once: the next start finds the new log.
        cleanup();
        seam.messages.clear();
        QVERIFY(App().Event_Opening());
        QCOMPARE(seam.messages, QStringList());
    }

    // After a lost log, the startup backups of the new log never push out
    // the newest good backup of the lost one, while the others still go
    // five at most. Restoring the log from it ends its keeping.
    void lostLogsNewestGoodBackupIsKept()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        QTemporaryDir backupRoot;
        const BackupEndsFirst backupEnds;
        const QDir backups(backupRoot.filePath("OrvandelBackup/Database"));
        const QString lost = "StartupBackup_Orvandel_20240105_000000.sqlite";
        QStringList names;
        for (int d = 1; d <= 5; ++d) {
            names << QString("StartupBackup_Orvandel_2024010%1_000000.sqlite").arg(d);
            makeDatabase(backups.filePath(names.last()), "O", d);
        }
        testsupport::writeFile(folders.appData() + "/Orvandel.ovd",
                               "SetupVersion=1\nDefaultBULoc=" + backupRoot.filePath("OrvandelBackup").toUtf8() + "\n");
        const QString live = folders.appData() + "/database/Orvandel.sqlite";
        QVERIFY(QDir().mkpath(QFileInfo(live).path()));

        // Each start with a changed log makes a backup; it is renamed to a
        // name of its own, as a start a day later would give it.
        const auto start = [&](int n) {
            QVERIFY(App().Event_Opening());
            QVERIFY(QTest::qWaitFor([] { return !App().StartupBackupRunning(); }, testsupport::kPeerWaitMs));
            QStringList made = backups.entryList({"StartupBackup_*"}, QDir::Files);
            for (const QString& name : names)
                made.removeAll(name);
            QCOMPARE(made.size(), 1);
            names << QString("StartupBackup_Orvandel_20250101_00000%1.sqlite").arg(n);
            QVERIFY(QFile::rename(backups.filePath(made[0]), backups.filePath(names.last())));
            App().db()->exec("INSERT INTO Contacts (Callsign, My_Call) VALUES ('N" + std::to_string(n) + "', 'K1ABC')");
            cleanup();
        };
        for (int n = 1; n <= 5; ++n) {
            start(n);
            if (QTest::currentTestFailed())
                return;
            if (n == 1) {
                QCOMPARE(seam.messages.size(), 1);
                QVERIFY2(seam.messages[0].contains(" was missing; ") && seam.messages[0].contains(lost + "\n\nThat backup stays"),
                         qPrintable(seam.messages[0]));
            }
        }
        QCOMPARE(seam.messages.size(), 1);
        QCOMPARE(backups.entryList(QDir::Files, QDir::Name),
                 (QStringList{lost, "StartupBackup_Orvandel_20250101_000002.sqlite",
                              "StartupBackup_Orvandel_20250101_000003.sqlite",
                              "StartupBackup_Orvandel_20250101_000004.sqlite",
                              "StartupBackup_Orvandel_20250101_000005.sqlite"}));
        QVERIFY(dbfiles::CheckDatabase(backups.filePath(lost)).ok());
        QCOMPARE(dbfiles::CheckDatabase(backups.filePath(lost)).contacts, 5);

        // The new log now holds as many contacts as the lost one, other
        // ones: its backup is no restore, and the lost log's stays kept.
        start(6);
        QCOMPARE(dbfiles::CheckDatabase(backups.filePath(names.last())).contacts, 5);
        QCOMPARE(backups.entryList(QDir::Files, QDir::Name),
                 (QStringList{lost, "StartupBackup_Orvandel_20250101_000003.sqlite",
                              "StartupBackup_Orvandel_20250101_000004.sqlite",
                              "StartupBackup_Orvandel_20250101_000005.sqlite",
                              "StartupBackup_Orvandel_20250101_000006.sqlite"}));
        QCOMPARE(startupbackup::KeptBackups(folders.appData() + "/StartupBackup.kept"),
                 QStringList{backups.absoluteFilePath(lost)});

        // The log restored from it: the next backup holds its contacts, and
        // it is pruned as any other.
        QVERIFY(QFile::remove(live));
        QVERIFY(QFile::copy(backups.filePath(lost), live));
        start(7);
        QCOMPARE(backups.entryList(QDir::Files, QDir::Name),
                 (QStringList{"StartupBackup_Orvandel_20250101_000003.sqlite",
                              "StartupBackup_Orvandel_20250101_000004.sqlite",
                              "StartupBackup_Orvandel_20250101_000005.sqlite",
                              "StartupBackup_Orvandel_20250101_000006.sqlite",
                              "StartupBackup_Orvandel_20250101_000007.sqlite"}));
        QCOMPARE(dbfiles::CheckDatabase(backups.filePath(names.last())).contacts, 5);
        QVERIFY(!QFileInfo::exists(folders.appData() + "/StartupBackup.kept"));
    }

    // The keep list and the facts of the newest backup are the program's
    // own files: one made a symbolic link is replaced by the file itself,
    // and what the link leads to stays as it was.
    void backupFilesReplaceALinkNotItsTarget_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("keep list") << "StartupBackup.kept";
        QTest::newRow("facts of the newest backup") << "StartupBackup.facts";
    }
    void backupFilesReplaceALinkNotItsTarget()
    {
        QFETCH(QString, file);
        KeptScene scene;
        testsupport::RecordingSeam seam;
        // The link leads to a list that also names a backup deleted by hand,
        // so the start writes the list anew.
        const QString victim = scene.root.filePath("victim.txt");
        const QByteArray held = file == "StartupBackup.kept"
                                    ? KeptScene::entry(scene.lost) + KeptScene::entry(scene.backups.filePath(
                                          "StartupBackup_Orvandel_20231231_000000.sqlite"))
                                    : QByteArray("keep\n");
        testsupport::writeFile(victim, held);
        const QString link = scene.folders.appData() + "/" + file;
        QFile::remove(link);
        QVERIFY(QFile::link(victim, link));

        QVERIFY(scene.start());
        QCOMPARE(testsupport::readText(victim).toUtf8(), held);
        const QFileInfo written(link);
        QVERIFY(written.isFile() && !written.isSymLink());
        QCOMPARE(written.permissions() & 0x0077, QFileDevice::Permissions());
        QVERIFY(QFileInfo::exists(scene.lost));
        QCOMPARE(startupbackup::KeptBackups(scene.keptFile), QStringList{scene.lost});
        if (file == "StartupBackup.facts")
            QVERIFY(testsupport::readText(link).startsWith("backup=" + scene.backups.absolutePath()));
    }

    // The keep list is read whole, however long: lines no version of the
    // program wrote (control bytes, a line far too long) are dropped with
    // one line in the debug log, once and escaped; an entry after them
    // still keeps its backup.
    void keepListIsReadWhole()
    {
        KeptScene scene;
        testsupport::RecordingSeam seam;
        QByteArray junk;
        for (int i = 0; junk.size() <= 1024 * 1024 + 100; ++i)
            junk += "junk\x1b[31m line " + QByteArray::number(i) + "\x07\n";
        junk += QByteArray(100 * 1024, 'z') + "\n";
        junk += "/etc/passwd\nStartupBackup_Orvandel_20240101_000000.sqlite\n"; // no full path
        const QString gone = scene.backups.filePath("StartupBackup_Orvandel_20231231_000000.sqlite");
        testsupport::writeFile(scene.keptFile,
                               junk + KeptScene::entry(gone) + "\n  \n" + KeptScene::entry(scene.lost));
        const int junkLines = junk.count('\n');

        QVERIFY(scene.start());
        QVERIFY(QFileInfo::exists(scene.lost));
        QCOMPARE(startupbackup::KeptBackups(scene.keptFile), QStringList{scene.lost});
        const QStringList log = testsupport::logEntries(scene.folders.appData());
        QCOMPARE(log.filter("naming no startup backup"),
                 QStringList{QString("The list of kept startup backups held %1 line(s) naming no startup backup; "
                                     "they were dropped. The first: \"junk\\x1b[31m line 0\\x07\"")
                                 .arg(junkLines)});
        QCOMPARE(log.filter("no longer kept"),
                 QStringList{"Startup backup StartupBackup_Orvandel_20231231_000000.sqlite is no longer kept: "
                             "it is not in "
                             + QDir::toNativeSeparators(scene.backups.absolutePath()) + "."});
        const QByteArray raw = testsupport::readText(scene.folders.appData() + "/DebugLog.txt").toUtf8();
        QVERIFY(!raw.contains('\x1b') && !raw.contains('\x07'));

        // Once: the list the start wrote holds nothing more to drop.
        cleanup();
        QVERIFY(scene.start());
        QCOMPARE(testsupport::logEntries(scene.folders.appData()).filter("naming no startup backup").size(), 1);
        QCOMPARE(startupbackup::KeptBackups(scene.keptFile), QStringList{scene.lost});
    }

    // Why the log says a listed backup is no longer kept: one the program
    // saw in place and that is gone now was deleted; of one it never saw
    // there (a line written by hand, or by an older version that recorded
    // no sighting, its backup deleted since) all it knows is that it is not
    // in its folder. Five of each by name, then how many more; control
    // characters, C1 included, escaped.
    void keepListSaysWhyABackupIsNoLongerKept_data()
    {
        QTest::addColumn<QStringList>("deleted");      // listed by the program, then deleted
        QTest::addColumn<QStringList>("olderVersion"); // listed with no sighting recorded, then deleted
        QTest::addColumn<QStringList>("neverThere"); // lines written by hand: names in the backup folder, or paths
        QTest::addColumn<QByteArray>("junk");        // lines naming no startup backup
        QTest::addColumn<QStringList>("told");       // "@" stands for the backup folder
        const auto names = [](int firstDay, int count) {
            QStringList list;
            for (int d = firstDay; d < firstDay + count; ++d)
                list << QString("StartupBackup_Orvandel_202312%1_000000.sqlite").arg(d);
            return list;
        };
        const auto lines = [](const QStringList& list, const QString& why) {
            QStringList told;
            for (const QString& name : list.first(std::min<qsizetype>(list.size(), 5)))
                told << "Startup backup " + name + " is no longer kept: " + why + ".";
            return told;
        };
        const QString deleted = "it was deleted";
        const QString none = "it is not in @";
        QTest::newRow("one deleted") << names(10, 1) << QStringList() << QStringList() << QByteArray()
                                     << lines(names(10, 1), deleted);
        QTest::newRow("seven deleted")
            << names(10, 7) << QStringList() << QStringList() << QByteArray()
            << lines(names(10, 7), deleted)
                   + QStringList{"2 more listed startup backups are no longer kept: they were deleted."};
        QTest::newRow("five deleted: each named, no count of more")
            << names(10, 5) << QStringList() << QStringList() << QByteArray() << lines(names(10, 5), deleted);
        QTest::newRow("a line that never named a backup")
            << QStringList() << QStringList() << names(20, 1) << QByteArray() << lines(names(20, 1), none);
        QTest::newRow("an older version's line, its backup deleted since")
            << QStringList() << names(20, 1) << QStringList() << QByteArray() << lines(names(20, 1), none);
        QTest::newRow("a line naming a backup in another folder")
            << QStringList() << QStringList() << QStringList{"/nonexistent-orvandel/" + names(20, 1)[0]}
            << QByteArray() << lines(names(20, 1), "it is not in /nonexistent-orvandel");
        QTest::newRow("seven such lines beside one deleted")
            << names(10, 1) << names(25, 3) << names(20, 4) << QByteArray()
            << lines(names(10, 1), deleted) + lines(names(25, 3) + names(20, 4), none)
                   + QStringList{"2 more listed startup backups are no longer kept: they are not in their folders."};
        QTest::newRow("C1 controls in a folder's name and in a dropped line")
            << QStringList() << QStringList()
            << QStringList{QString::fromUtf8("/nonexistent-\u0085\u009b/") + names(20, 1)[0]}
            << QByteArray("junk \xc2\x85\xc2\x9b line\n")
            << lines(names(20, 1), "it is not in /nonexistent-\\x85\\x9b")
                   + QStringList{"The list of kept startup backups held 1 line(s) naming no startup backup; they "
                                 "were dropped. The first: \"junk \\x85\\x9b line\""};
    }
    void keepListSaysWhyABackupIsNoLongerKept()
    {
        QFETCH(QStringList, deleted);
        QFETCH(QStringList, olderVersion);
        QFETCH(QStringList, neverThere);
        QFETCH(QByteArray, junk);
        QFETCH(QStringList, told);
        KeptScene scene;
        testsupport::RecordingSeam seam;
        QStringList keepLog;
        for (const QString& name : std::as_const(deleted)) {
            const QString backup = scene.backups.filePath(name);
            testsupport::writeFile(backup, "a backup");
            QVERIFY(startupbackup::KeepBackup(scene.keptFile, backup, keepLog));
            QVERIFY(QFile::remove(backup));
        }
        QByteArray list = junk + testsupport::readText(scene.keptFile).toUtf8();
        for (const QString& name : std::as_const(olderVersion)) {
            const QString backup = scene.backups.filePath(name);
            testsupport::writeFile(backup, "a backup");
            list += KeptScene::entry(backup);
            QVERIFY(QFile::remove(backup));
        }
        for (const QString& line : std::as_const(neverThere))
            list += KeptScene::entry(line.startsWith('/') ? line : scene.backups.filePath(line));
        testsupport::writeFile(scene.keptFile, list);

        QVERIFY(scene.start());
        told.replaceInStrings("@", QDir::toNativeSeparators(scene.backups.absolutePath()));
        QCOMPARE(testsupport::logEntries(scene.folders.appData())
                     .filter(QRegularExpression("no longer kept|naming no startup backup")),
                 told);
        QCOMPARE(startupbackup::KeptBackups(scene.keptFile), QStringList{scene.lost});
        const QByteArray raw = testsupport::readText(scene.folders.appData() + "/DebugLog.txt").toUtf8();
        QVERIFY(!raw.contains("\xc2\x85") && !raw.contains("\xc2\x9b"));
        QCOMPARE(keepLog, QStringList());
    }

    // A live database that can't be opened: the message says where the
    // startup backups are and which is the newest good one.
    void unreadableDatabaseNamesTheNewestGoodBackup()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        QTemporaryDir backupRoot;
        const QString backups = backupRoot.filePath("OrvandelBackup/Database");
        makeDatabase(backups + "/StartupBackup_Orvandel_20240101_000000.sqlite", "O", 2);
        makeDatabase(backups + "/StartupBackup_Orvandel_20240102_000000.sqlite", "O", 3);
        testsupport::writeFile(backups + "/StartupBackup_Orvandel_20240103_000000.sqlite", QByteArray(4096, 'x'));
        testsupport::writeFile(folders.appData() + "/Orvandel.ovd",
                               "SetupVersion=1\nDefaultBULoc=" + backupRoot.filePath("OrvandelBackup").toUtf8() + "\n");
        testsupport::writeFile(folders.appData() + "/database/Orvandel.sqlite", QByteArray(4096, 'x'));

        QVERIFY(!App().Event_Opening());
        QCOMPARE(seam.messages,
                 QStringList{"Database connection failed: file is not a database\n\n"
                             "Startup backups are kept in:\n"
                             + QDir::toNativeSeparators(backups)
                             + "\nThe newest backup that passes its check is:\n"
                               "StartupBackup_Orvandel_20240102_000000.sqlite"});
    }

    // The copy has its final name only once it is complete, and a copy that
    // fails its check never gets it.
    void copyGetsItsNameOnlyWhenComplete()
    {
        QTemporaryDir dir;
        const QString from = dir.filePath("from.bin"), to = dir.filePath("to.bin");
        const QByteArray bytes(3 * 1024 * 1024 + 17, 'q');
        testsupport::writeFile(from, bytes);
        QString seen;
        fileops::CopyFile(from, to, [&](const QString& copy) {
            QVERIFY(!QFileInfo::exists(to));
            QCOMPARE(QFileInfo(copy).size(), bytes.size());
            QCOMPARE(QFileInfo(copy).absolutePath(), QFileInfo(to).absolutePath());
            seen = copy;
        });
        QCOMPARE(QFileInfo(to).size(), bytes.size());
        QCOMPARE(QFileInfo(to).permissions() & 0x0077, QFileDevice::Permissions());
        QVERIFY(!QFileInfo::exists(seen));

        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 fileops::CopyFile(from, dir.filePath("rejected.bin"),
                                                   [](const QString&) { throw std::runtime_error("bad"); }));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"from.bin", "to.bin"}));

        // A temporary name the caller gives is the one used, and only made
        // new: a file already there is never opened, and is left as it was.
        const QString named = dir.filePath("named.bin"), scratch = dir.filePath("named.bin.unfinished-copy");
        fileops::CopyFile(from, named, [&](const QString& copy) { QCOMPARE(copy, scratch); }, scratch);
        QCOMPARE(QFileInfo(named).size(), bytes.size());
        QVERIFY(!QFileInfo::exists(scratch));
        testsupport::writeFile(scratch, "not this copy's");
        try {
            fileops::CopyFile(from, dir.filePath("other.bin"), {}, scratch);
            QFAIL("copied over an existing temporary name");
        } catch (const FileError& e) {
            QCOMPARE(e.number(), EEXIST);
        }
        QCOMPARE(testsupport::readBytes(scratch), QByteArray("not this copy's"));
        QVERIFY(!QFileInfo::exists(dir.filePath("other.bin")));
    }
};

ORV_TEST_MAIN(TestStartupRecovery)
#include "test_startup_recovery.moc"
