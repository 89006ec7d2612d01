// A quit signal while the real program starts on a large log, upgrading it:
// the statement running when it comes is interrupted and undone, and that is
// what ends the start. The program ends at once and normally, its lock file
// goes, the debug log names the stage and logs no failure, and the log is as
// it was before that statement (what the upgrade built before it stays; the
// next start builds the rest). The signal is raised from inside the chosen
// statement (tests/support/driver/QuitAtStatement.cpp), so it is running when
// the signal comes, whatever the machine's speed. On a log this large every
// such statement runs aside, on a connection and a thread of its own, while
// the window's thread turns its event loop.
#include "Deadlines.h"
#include "GeneratedLog.h"
#include "TestFiles.h"
#include "TestMain.h"

#include "database/ContactsSchema.h"

#include <QProcess>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <cerrno>
#include <csignal>

namespace {

// Enough contacts that the upgrade's work shows its progress window.
constexpr qint64 kContacts = 30000;

QProcessEnvironment userEnvironment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(ORV_DRIVER_PLUGIN_DIR));
    env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("orvquitat"));
    return env;
}

bool has(SQLite::Database& db, const QString& name)
{
    SQLite::Statement q(db, "SELECT 1 FROM sqlite_schema WHERE name = ?");
    q.bind(1, name.toStdString());
    return q.executeStep();
}

QStringList listIndexes(qsizetype from, qsizetype to = std::size(ContactsSchema::kListIndexes))
{
    QStringList names;
    for (qsizetype i = from; i < to; ++i)
        names << QLatin1String(ContactsSchema::kListIndexes[i].name);
    return names;
}

const QString kQuotedFlagsIndex = QStringLiteral("ix_contacts_quoted_flags");
const QString kListWindow = QStringLiteral("Building the contact list indexes.");
const QString kSatelliteStage = QStringLiteral("checking the satellite fields");

} // namespace

class TestStartupQuit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void quitSignalInterruptsTheRunningStatement_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("statement"); // the one the signal comes in
        QTest::addColumn<QString>("stage");
        QTest::addColumn<QString>("window"); // the progress window's log line
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        const QStringList search{QLatin1String(ContactsSchema::kSearchTable),
                                 QLatin1String(ContactsSchema::kSearchTermsTable)};
        const QString counts = QLatin1String(ContactsSchema::kFlagCountsTable);
        // One statement each: the index it was building is not there.
        QTest::newRow("SIGTERM in a list index")
            << int(SIGTERM) << QString::fromStdString(ContactsSchema::CreateListIndex(ContactsSchema::kListIndexes[1]))
            << kSatelliteStage << kListWindow << QStringList{kQuotedFlagsIndex} + listIndexes(0, 1)
            << listIndexes(1) + search + QStringList{counts};
        QTest::newRow("SIGINT in the status letters' clean-up index")
            << int(SIGINT) << QString::fromLatin1(ContactsSchema::kCreateQuotedFlagsIndex)
            << QStringLiteral("checking the POTA fields") << QStringLiteral("Building the log's indexes.")
            << QStringList() << QStringList{kQuotedFlagsIndex} + listIndexes(0) + search + QStringList{counts};
        QTest::newRow("SIGTERM in the folded duplicate key's index")
            << int(SIGTERM) << QString::fromStdString(ContactsSchema::CreateFoldedKeyIndex())
            << QStringLiteral("creating the duplicate index") << QStringLiteral("Building the log's indexes.")
            << QStringList{kQuotedFlagsIndex, counts} + listIndexes(0) + search
            << QStringList{ContactsSchema::kFoldedKeyIndex, ContactsSchema::kDuplicateInsertTrigger,
                           ContactsSchema::kDuplicateUpdateTrigger};
        // In a savepoint: all of it undone.
        QTest::newRow("SIGHUP in the status counts")
            << int(SIGHUP) << QString::fromStdString(ContactsSchema::CreateFlagCounts()[1]) << kSatelliteStage
            << kListWindow << QStringList{kQuotedFlagsIndex} + listIndexes(0) << search + QStringList{counts};
        QTest::newRow("SIGTERM in the search index")
            << int(SIGTERM) << QString::fromStdString(ContactsSchema::FillSearchIndexRange()) << kSatelliteStage
            << kListWindow << QStringList{kQuotedFlagsIndex, counts} + listIndexes(0) << search;
        // Its filling done, the index merged in the same savepoint.
        QTest::newRow("SIGINT in the search index's merge")
            << int(SIGINT) << QString::fromLatin1(ContactsSchema::kMergeSearchIndexStep) << kSatelliteStage
            << kListWindow << QStringList{kQuotedFlagsIndex, counts} + listIndexes(0) << search;
    }
    void quitSignalInterruptsTheRunningStatement()
    {
        QFETCH(int, signal);
        QFETCH(QString, statement);
        QFETCH(QString, stage);
        QFETCH(QString, window);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        QTemporaryDir home;
        const QString appData = home.filePath(QStringLiteral(".local/share/Orvandel"));
        const QString log = appData + QStringLiteral("/database/Orvandel.sqlite");
        QVERIFY(QDir().mkpath(QFileInfo(log).path()));
        // A log kept by an older version: its contacts and lookup indexes,
        // none of the contact list's nor the status letters' clean-up one.
        {
            SQLite::Database db(log.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            db.exec(ContactsSchema::kCreateTable);
            SQLite::Statement insert(db, testsupport::kGenerate);
            insert.bind(1, int64_t(kContacts));
            insert.bind(2, int64_t(kContacts));
            insert.exec();
            for (const char* index : {ContactsSchema::kCreateDupeKeyIndex, ContactsSchema::kCreateDateTimeIndex,
                                      ContactsSchema::kCreateLastSentIndex, ContactsSchema::kCreateUpperCallIndex})
                db.exec(index);
        }
        testsupport::writeFile(appData + QStringLiteral("/Orvandel.ovd"), "SetupVersion=1\nKeepCards=1\n");

        QProcess program;
        QProcessEnvironment env = userEnvironment(home.path());
        env.insert(QStringLiteral("ORVANDEL_QUIT_AT_SQL"), statement);
        env.insert(QStringLiteral("ORVANDEL_QUIT_SIGNAL"), QString::number(signal));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(home.path());
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(ORV_PROGRAM), {});
        QVERIFY2(program.waitForStarted(testsupport::kProgramDeadlineMs), qPrintable(program.errorString()));
        QVERIFY(testsupport::FinishWithin(program, "orvandel after the quit signal"));
        const QString output = QString::fromLocal8Bit(program.readAll());
        // It ran aside.
        QVERIFY2(output.contains(QStringLiteral("signal %1 during: ").arg(signal) + statement
                                 + QStringLiteral("\naside\n")),
                 qPrintable(output));
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0, qPrintable(output));

        // That statement ended the start, in its stage, with no failure
        // logged: an interrupted step is no failure, and the steps after it
        // never ran.
        const QStringList entries = testsupport::logEntries(appData);
        const QString all = entries.join(u'\n');
        QVERIFY2(entries.contains(window), qPrintable(all));
        QVERIFY2(entries.contains(QStringLiteral("Quit signal received: the start-up ended while ") + stage + u'.'),
                 qPrintable(all));
        // Only that line: the signal's own handler (closing every window)
        // never ran while the start waited for the statement.
        QVERIFY2(entries.filter(QStringLiteral("Quit signal received")).size() == 1, qPrintable(all));
        QVERIFY2(entries.filter(QStringLiteral("Could not")).isEmpty(), qPrintable(all));
        QVERIFY(!QFileInfo::exists(appData + QStringLiteral("/Orvandel.lock")));

        // The log: every contact, sound; what was built before the signal,
        // and nothing of the statement it came in nor of anything after.
        SQLite::Database db(log.toStdString(), SQLite::OPEN_READONLY);
        QCOMPARE(db.execAndGet("PRAGMA quick_check").getString(), std::string("ok"));
        QCOMPARE(db.execAndGet("SELECT COUNT(*) FROM Contacts").getInt64(), int64_t(kContacts));
        for (const QString& name : std::as_const(present))
            QVERIFY2(has(db, name), qPrintable(name + QStringLiteral(" missing")));
        for (const QString& name : std::as_const(absent))
            QVERIFY2(!has(db, name), qPrintable(name + QStringLiteral(" built")));
    }

    // With no data folder to be had (HOME a file), the start ends in its
    // error box; one quit signal while that box is up ends the program at
    // once, as it does anywhere else, showing nothing more. The box names the
    // folder and why it cannot be made.
    void oneQuitSignalEndsTheStartupErrorBox_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void oneQuitSignalEndsTheStartupErrorBox()
    {
        QFETCH(int, signal);
        QTemporaryDir dir;
        const QString home = dir.filePath(QStringLiteral("home"));
        testsupport::writeFile(home, "a file, not a folder");

        QProcess program;
        QProcessEnvironment env = userEnvironment(home);
        env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("orvboxwatch"));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(dir.path());
        program.start(QStringLiteral(ORV_PROGRAM), {});
        QVERIFY2(program.waitForStarted(testsupport::kProgramDeadlineMs), qPrintable(program.errorString()));
        const QByteArray box = testsupport::LineWithin(program, "orvandel's start-up error box");
        QVERIFY(box.startsWith("box shown: "));

        QCOMPARE(::kill(program.processId(), signal), 0);
        const bool ended = testsupport::FinishWithin(program, "orvandel after one quit signal at its error box");
        const QString after = QString::fromUtf8(program.readAllStandardOutput());
        QVERIFY2(ended, qPrintable(after));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(after, QString());
        QCOMPARE(QString::fromUtf8(box),
                 QStringLiteral("box shown: Could not locate the application data folder.\\n\\n"
                                "The application data folder is not available: ")
                     + home + QStringLiteral("/.local/share/Orvandel could not be made (") + home + QStringLiteral(": ")
                     + testsupport::systemErrorText(ENOTDIR) + QStringLiteral(")."));
    }
};

ORV_TEST_MAIN(TestStartupQuit)
#include "test_startup_quit.moc"
