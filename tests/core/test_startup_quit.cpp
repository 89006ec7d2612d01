// A quit signal while the real program starts on a large log ends it in
// the start's longest stage, the build of the contact list's indexes: the
// program ends at once and normally, its lock file goes, and the log is as
// it was (what the build had begun is undone; the next start builds it).
#include "Deadlines.h"
#include "GeneratedLog.h"
#include "TestFiles.h"
#include "TestMain.h"

#include "database/ContactsSchema.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <csignal>

namespace {

// Enough contacts that building their list and search indexes takes seconds.
constexpr qint64 kContacts = 150000;

QProcessEnvironment userEnvironment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("QT_QPA_GENERIC_PLUGINS"));
    return env;
}

QStringList objects(SQLite::Database& db, const char* type)
{
    QStringList names;
    SQLite::Statement q(db, "SELECT name FROM sqlite_schema WHERE type = ? ORDER BY name");
    q.bind(1, type);
    while (q.executeStep())
        names << QString::fromStdString(q.getColumn(0).getString());
    return names;
}

} // namespace

class TestStartupQuit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void quitSignalEndsTheIndexBuild_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void quitSignalEndsTheIndexBuild()
    {
        QFETCH(int, signal);
        QTemporaryDir home;
        const QString appData = home.filePath(QStringLiteral(".local/share/Orvandel"));
        const QString log = appData + QStringLiteral("/database/Orvandel.sqlite");
        QVERIFY(QDir().mkpath(QFileInfo(log).path()));
        // A log kept by an older version: its contacts and lookup indexes,
        // none of the contact list's.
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
        program.setProcessEnvironment(userEnvironment(home.path()));
        program.setWorkingDirectory(home.path());
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(ORV_PROGRAM), {});
        QVERIFY2(program.waitForStarted(testsupport::kProgramDeadlineMs), qPrintable(program.errorString()));

        // In the stage once its progress window says so.
        const QString building = QStringLiteral("Building the contact list indexes.");
        const bool inStage = QTest::qWaitFor(
            [&] {
                return testsupport::logEntries(appData).contains(building)
                       || program.state() == QProcess::NotRunning;
            },
            testsupport::kProgramRunDeadlineMs);
        if (!inStage || program.state() == QProcess::NotRunning) {
            testsupport::KillProgram(program);
            QFAIL(qPrintable(QStringLiteral("the program did not reach the index build: ")
                             + testsupport::logEntries(appData).join(u'\n')));
        }
        ::kill(pid_t(program.processId()), signal);
        QVERIFY(testsupport::FinishWithin(program, "orvandel after the quit signal"));
        const QString output = QString::fromLocal8Bit(program.readAll());
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0, qPrintable(output));

        const QStringList entries = testsupport::logEntries(appData);
        QVERIFY2(entries.contains(QStringLiteral("Quit signal received: the start-up ended while checking the "
                                                 "satellite fields.")),
                 qPrintable(entries.join(u'\n')));
        QVERIFY(!QFileInfo::exists(appData + QStringLiteral("/Orvandel.lock")));

        // The log: every contact, sound; the search index, built last, not
        // begun or undone whole (it is only ever seen complete).
        SQLite::Database db(log.toStdString(), SQLite::OPEN_READONLY);
        QCOMPARE(db.execAndGet("PRAGMA quick_check").getString(), std::string("ok"));
        QCOMPARE(db.execAndGet("SELECT COUNT(*) FROM Contacts").getInt64(), int64_t(kContacts));
        const QStringList all = objects(db, "table") + objects(db, "view") + objects(db, "trigger");
        QCOMPARE(all.filter(QStringLiteral("ContactsSearch")), QStringList());
        QVERIFY2(objects(db, "index").filter(QStringLiteral("ix_list_")).size()
                     < qsizetype(std::size(ContactsSchema::kListIndexes)),
                 qPrintable(objects(db, "index").join(u' ')));
    }
};

ORV_TEST_MAIN(TestStartupQuit)
#include "test_startup_quit.moc"
