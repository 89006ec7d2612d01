/*
 * Checks where the program finds its data, documents, resource and backup folders, and when the
 * debug log is written, headed, trimmed, shown and cleared. Each test first sets up its own
 * FreshUserFolders, so paths are looked up and the log is written under a temporary account. Log
 * lines appear when test mode is on or the call forces them, and the tests read DebugLog.txt back
 * to compare it. Test mode, the program folder and the backup root are globals that outlive a test
 * and have to be put back.
 */
#include "RecordingSeam.h"
#include "TestFiles.h"
#include "TestMain.h"

#include "core/Errors.h"
#include "core/modLog.h"
#include "core/modPaths.h"
#include "core/modSettings.h"

#include <cerrno>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <thread>

namespace {

// Restores the program folder the test main set.
struct ProgramFolder {
    explicit ProgramFolder(const QString& dir) { modPaths::SetProgramFolderForTests(dir); }
    // Being a destructor, this also runs when a failed comparison returns early from the test, so
    // later lookups do not use a folder that has been deleted.
    ~ProgramFolder() { modPaths::SetProgramFolderForTests({}); }
};

} // namespace

class TestPathsAndLog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test and data row, so a test that fails with test mode on does not make the
    // gating checks of a later one write lines.
    void cleanup() { modSettings::TestMode = false; }

    void appDataFolderIsCreatedOnce()
    {
        testsupport::FreshUserFolders folders;
        // A fresh account: even the per-user data folder is missing.
        QVERIFY(QDir(folders.home() + "/.local").removeRecursively());
        const QString app = modPaths::GetAppDataFolder();
        QCOMPARE(app, folders.appData());
        QVERIFY(QFileInfo(app).isDir());
        // The second call finds the folder already there and must give the same path.
        QCOMPARE(modPaths::GetAppDataFolder(), app);
        QCOMPARE(modPaths::GetDatabaseFile(), app + "/database/Orvandel.sqlite");
        // Asking for the database file creates its folder but not the file itself, which the next
        // line confirms.
        QVERIFY(QFileInfo(app + "/database").isDir());
        QVERIFY(!QFileInfo::exists(modPaths::GetDatabaseFile()));
        QCOMPARE(modPaths::GetBlacklistFile(), app + "/Blacklist.txt");
        QCOMPARE(modPaths::GetSampleICFFile(), app + "/Sample_QSOCard.icf");
    }

    void appDataFolderThatCannotBeMade()
    {
        testsupport::FreshUserFolders folders;
        // A file where the folder should go.
        testsupport::writeFile(folders.appData(), "x");
        modSettings::TestMode = true; // the failure line would re-enter the lookup
        QCOMPARE(modPaths::GetAppDataFolder(), folders.appData()); // exists, not tested to be a folder
        // Removing this folder also takes away the file planted above. The second obstacle then
        // sits one level higher: the parent of the data folder is a plain file, so the folder can
        // neither exist nor be made.
        QVERIFY(QDir(folders.home() + "/.local").removeRecursively());
        QVERIFY(QDir().mkpath(folders.home() + "/.local"));
        testsupport::writeFile(folders.home() + "/.local/share", "not a folder");
        QCOMPARE(modPaths::GetAppDataFolder(), QString());
        QCOMPARE(modPaths::GetDatabaseFolder(), QString());
        // The folder getters report the failure as an empty string, while calls that need a path
        // inside the folder throw. A forced log write throws as well, so callers cannot assume
        // that logging never fails.
        QVERIFY_THROWS_EXCEPTION(MissingObjectError, modPaths::GetBlacklistFile());
        QVERIFY_THROWS_EXCEPTION(MissingObjectError, modLog::Write("x", true));
        // The failure names the folder and what is in its way, in the
        // system's words.
        const QString why = "The application data folder is not available: " + folders.appData()
                            + " could not be made (" + folders.home() + "/.local/share: "
                            + testsupport::systemErrorText(ENOTDIR) + ").";
        QCOMPARE(modPaths::AppDataFolderUnavailable(), why);
        try {
            modPaths::RequireAppDataFolder();
            // Reached only if the call returns normally. Without this line the test would pass in
            // that case, since the comparison sits in the catch block.
            QFAIL("no folder, and no failure");
        } catch (const MissingObjectError& e) {
            QCOMPARE(errorText(e), why);
        }
    }

    // Choosers start in the documents folder; where an account has none, in
    // the home folder (a chooser given a missing folder would open wherever
    // the program was started).
    void documentsFolderFallsBackToHome()
    {
        testsupport::FreshUserFolders folders;
        QCOMPARE(modPaths::GetDocumentsFolder(), folders.home() + "/Documents");
        // The folder disappears between two calls in the same process, so the second result shows
        // that the lookup checks the disk again and does not reuse its first answer.
        QVERIFY(QDir(folders.home() + "/Documents").removeRecursively());
        QCOMPARE(modPaths::GetDocumentsFolder(), folders.home());
    }

    void resourceLookup_data()
    {
        // Paths are relative to a temporary root. One ending in a slash becomes an empty folder,
        // any other a small file, and an empty expected value means that nothing is found.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("expected");
        QTest::newRow("resources beside the program")
            << QStringList{"bin/Orvandel Resources/Orvandel.sqlite", "Assets/Orvandel.sqlite"}
            << "bin/Orvandel Resources/Orvandel.sqlite";
        QTest::newRow("only in Assets") << QStringList{"Assets/Orvandel.sqlite"} << "Assets/Orvandel.sqlite";
        // A resources folder that exists but lacks the file must not stop the search. The file
        // decides, not the folder.
        QTest::newRow("empty resources folder, Assets has it")
            << QStringList{"bin/Orvandel Resources/", "Assets/Orvandel.sqlite"} << "Assets/Orvandel.sqlite";
        QTest::newRow("neither") << QStringList{"bin/Orvandel Resources/other.pdf", "Assets/"} << "";
    }
    void resourceLookup()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, expected);
        testsupport::FreshUserFolders folders;
        QTemporaryDir root;
        QDir(root.path()).mkpath("bin");
        for (const QString& f : files) {
            if (f.endsWith('/'))
                QDir(root.path()).mkpath(f);
            else
                testsupport::writeFile(root.filePath(f), "x");
        }
        // Declared after the temporary root and so destroyed before it: the program folder is
        // reset while the directory still exists.
        ProgramFolder program(root.filePath("bin"));
        QCOMPARE(modPaths::GetResourceFile("Orvandel.sqlite"),
                 expected.isEmpty() ? QString() : root.filePath(expected));
        // A lookup leaves no log line with test mode off, even in the row where the file is in
        // neither place.
        QVERIFY(!QFileInfo::exists(folders.appData() + "/DebugLog.txt"));
    }

    void backupFolder_data()
    {
        QTest::addColumn<QString>("rootRelative"); // under a temporary folder; "" means blank
        QTest::addColumn<bool>("testMode");
        QTest::addColumn<bool>("resolved");
        QTest::addColumn<QString>("logged");
        QTest::newRow("blank") << "   " << true << false << "";
        // The test never creates this root, so the lookup has to make both it and the Database
        // folder below it.
        QTest::newRow("deleted root is made again") << "OrvandelBackup" << false << true << "";
        // The temporary path is known only at run time, so {ROOT} marks where it is filled in
        // before the comparison.
        QTest::newRow("test mode lines") << "OrvandelBackup" << true << true
                                         << "Backup path: {ROOT}\nBackup folder resolved successfully.";
        // Only the last level of the root is made again. When its parent is missing too, the
        // lookup gives an empty path and logs the reason even with test mode off.
        QTest::newRow("parent gone") << "gone/OrvandelBackup" << false << false
                                     << "Backup folder unavailable: {ROOT}  Error 2  " + testsupport::systemErrorText(ENOENT);
    }
    void backupFolder()
    {
        QFETCH(QString, rootRelative);
        QFETCH(bool, testMode);
        QFETCH(bool, resolved);
        QFETCH(QString, logged);
        testsupport::FreshUserFolders folders;
        QTemporaryDir base;
        // A blank value is passed on with its spaces, not joined to the temporary folder, so the
        // lookup itself has to recognise it as blank.
        const QString root = rootRelative.trimmed().isEmpty() ? rootRelative : base.filePath(rootRelative);
        modSettings::DefaultBULoc = root;
        modSettings::TestMode = testMode;
        const QString folder = modPaths::GetDatabaseBackupFolder();
        modSettings::TestMode = false;
        QCOMPARE(folder, resolved ? root + "/Database" : QString());
        if (resolved)
            QVERIFY(QFileInfo(folder).isDir());
        QStringList lines;
        // Header lines have no " | " and are dropped here. For entries, everything after the first
        // separator is kept, which removes the time stamp that differs from run to run.
        for (const QString& line : testsupport::readText(folders.appData() + "/DebugLog.txt").split('\n'))
            if (line.contains(" | "))
                lines << line.section(" | ", 1);
        QCOMPARE(lines.join('\n'), QString(logged).replace("{ROOT}", root));
        // The cleanup step resets only test mode, so the backup root is cleared here.
        modSettings::DefaultBULoc.clear();
    }

    void logGatingAndHeader()
    {
        testsupport::FreshUserFolders folders;
        const QString log = folders.appData() + "/DebugLog.txt";
        // With test mode off, an unforced write does not even create the file, so the header is
        // left for the first line that is really written.
        modLog::Write("quiet");
        modLog::Debug("quiet too");
        QVERIFY(!QFileInfo::exists(log));

        modLog::Write("forced", true);
        QStringList lines = testsupport::readText(log).split('\n');
        // The text ends in a line break, so splitting it gives an empty last element: 4 + 1 + 1 =
        // 6.
        QCOMPARE(lines.size(), 6); // four header lines, the entry, the final break
        QCOMPARE(lines[0], QString(50, '-'));
        QVERIFY(lines[1].startsWith("Orvandel started  "));
        QVERIFY(lines[1].size() > QString("Orvandel started  ").size());
        QCOMPARE(lines[2], QString("Version: 3.0.0.3"));
        QCOMPARE(lines[3], QString(50, '-'));
        QVERIFY(lines[4].endsWith(" | forced"));

        modSettings::TestMode = true;
        modLog::Debug("traced");
        // An empty message still produces an entry, with a stamp and nothing after the separator.
        modLog::Write("");
        modLog::Write("two\nlines");
        lines = testsupport::readText(log).split('\n');
        // The first new entry takes index 5, where the empty last element was before. The message
        // with a line break covers indexes 7 and 8, and its second half has no stamp of its own.
        QVERIFY(lines[5].endsWith(" | traced"));
        QVERIFY(lines[6].endsWith(" | "));
        QVERIFY(lines[7].endsWith(" | two"));
        QCOMPARE(lines[8], QString("lines"));
    }

    // The startup backup's worker writes lines while the window does: every
    // line of both arrives whole, and the new log gets one header, also when
    // both look for the data folder as it is being made.
    void linesFromTwoThreadsAllArrive()
    {
        testsupport::FreshUserFolders folders;
        const QString log = folders.appData() + "/DebugLog.txt";
        constexpr int kLines = 2000;
        const auto write = [](const char* who) {
            // The lines are forced because test mode is off here.
            for (int i = 0; i < kLines; ++i)
                modLog::Write(QString("%1 line %2").arg(who).arg(i), true);
        };
        // Neither the folder nor the log has been asked for yet, so both threads can meet in
        // creating them.
        std::thread worker(write, "worker");
        write("window");
        // The log is read only after the worker has finished. Leaving the scope with the thread
        // still joinable would end the program.
        worker.join();

        const QStringList lines = testsupport::readLines(log);
        QCOMPARE(lines.filter(QRegularExpression("^Orvandel started  ")).size(), 1);
        QStringList entries = testsupport::logEntries(folders.appData());
        QCOMPARE(entries.size(), 2 * kLines);
        // The order in which the two threads' lines mix is not fixed, so both lists are sorted. A
        // lost, doubled or torn line would still make them differ.
        entries.sort();
        QStringList expected;
        for (const char* who : {"window", "worker"})
            for (int i = 0; i < kLines; ++i)
                expected << QString("%1 line %2").arg(who).arg(i);
        expected.sort();
        QCOMPARE(entries, expected);
    }

    void existingEmptyLogGetsNoHeader()
    {
        testsupport::FreshUserFolders folders;
        const QString log = folders.appData() + "/DebugLog.txt";
        testsupport::writeFile(log, "");
        modLog::Write("first", true);
        const QStringList lines = testsupport::readText(log).split('\n');
        // One entry and the empty element after its line break. The header depends on the file
        // being absent, not on its being empty.
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].endsWith(" | first"));
    }

    void trimKeepsWholeTailLines_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("trimmed");
        // The limit is exclusive: a log of exactly the threshold size is left untouched, byte for
        // byte.
        QTest::newRow("exactly the threshold") << modLog::kTrimThreshold << false;
        QTest::newRow("one byte more") << modLog::kTrimThreshold + 1 << true;
    }
    void trimKeepsWholeTailLines()
    {
        QFETCH(qint64, size);
        QFETCH(bool, trimmed);
        testsupport::FreshUserFolders folders;
        const QString log = folders.appData() + "/DebugLog.txt";
        // Numbered lines of varying length with multi-byte characters, so
        // the cut falls inside a line and inside a character.
        QByteArray content;
        // The loop stops at the first line that reaches the wanted size and usually overshoots it.
        // For a size of 100 and content of 112 bytes, the chop below removes 12.
        for (int i = 0; content.size() < size; ++i)
            content += "line " + QByteArray::number(i) + " " + QByteArray(i % 37, 'x') + " \xC3\xA9\n";
        content.chop(content.size() - size);
        // The chop can end anywhere in a line, so the last byte is overwritten to make the content
        // end in a line break without changing its size.
        content[content.size() - 1] = '\n';
        testsupport::writeFile(log, content);
        modLog::TrimLogIfNeeded();
        // Read as raw bytes, so that the comparison does not depend on how a multi-byte character
        // would be decoded.
        const QByteArray after = [&] {
            QFile f(log);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        if (!trimmed) {
            QCOMPARE(after, content);
            return;
        }
        QVERIFY(after.startsWith("---- LOG AUTO-TRIMMED ----\n"));
        // The marker line takes 27 bytes including its line break, which fits in the allowance of
        // 40 on top of the kept part.
        QVERIFY(after.size() <= modLog::kTrimKeep + 40);
        const QByteArray tail = after.mid(int(strlen("---- LOG AUTO-TRIMMED ----\n")));
        // What follows the marker must be an unchanged end of the old log, with nothing rewritten
        // or left out in the middle.
        QVERIFY(content.endsWith(tail));
        // The kept part starts at a line start of the old log.
        QCOMPARE(content.at(content.size() - tail.size() - 1), '\n');
        QVERIFY(tail.startsWith("line "));
    }

    void writeTrimsAfterTheEntry()
    {
        testsupport::FreshUserFolders folders;
        const QString log = folders.appData() + "/DebugLog.txt";
        // The file starts 15 bytes over the threshold, so this single write is enough to cause a
        // trim.
        testsupport::writeFile(log, QByteArray(modLog::kTrimThreshold, 'a') + "\nlast old line\n");
        modLog::Write("new entry", true);
        const QString text = testsupport::readText(log);
        QVERIFY(text.startsWith("---- LOG AUTO-TRIMMED ----\n"));
        // The log existed before the write, so no start header is added, neither before nor after
        // the trim.
        QVERIFY(!text.contains("Orvandel started"));
        // The text ends in a line break, so field -1 is empty and field -2 is the newest entry. It
        // must directly follow the last old line, which shows that the trim lost neither.
        QVERIFY(text.endsWith("last old line\n" + text.section('\n', -2, -2) + "\n"));
        QVERIFY(text.endsWith(" | new entry\n"));
    }

    void clearAndView()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        modLog::Clear(); // nothing there: nothing happens
        modLog::View();
        // The single message comes from View(). Clear() on a missing log says nothing.
        QCOMPARE(seam.messages, QStringList{"No log yet."});
        modLog::Write("x", true);
        modLog::View();
        QCOMPARE(seam.openedUrls, QList<QUrl>{QUrl::fromLocalFile(modLog::GetLogFile())});
        modLog::Clear();
        QVERIFY(!QFileInfo::exists(modLog::GetLogFile()));
        modLog::Write("y", true);
        // The header comes back because Clear() removed the file. It is written for each new log
        // file, not once per run of the program.
        QVERIFY(testsupport::readText(modLog::GetLogFile()).startsWith(QString(50, '-')));
    }
};

ORV_TEST_MAIN(TestPathsAndLog)
#include "test_paths_and_log.moc"
