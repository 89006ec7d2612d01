// What another program's lock and a long write-ahead log cost the window, on
// a generated log of a million contacts (made once, kept in the temporary
// folder):
// - "writer": the window idle (its idle merging running) while another
//   program (this benchmark started again) writes 100,000 contacts in one
//   transaction: the longest turn of the window's event loop during that
//   write, against 100 ms;
// - "quit": the program (this benchmark started again, the program's own
//   quit signals installed) imports 100,000 records and is sent SIGTERM
//   right after: the time from the signal to the process's exit, against
//   1,000 ms; "quit-reading" sends it while the import reads (at 90,000
//   records), "quit-ending" as soon as its reading has ended (its closing
//   steps under way). The next open of the log then counts its contacts:
//   nothing committed may be lost.
// Run by hand, a minute (writer) or two (each quit) a run:
//   build/bench/bench_lock_waits [--case writer|quit|quit-reading|quit-ending] [--log N] [--runs N]
//   (defaults: every case, a log of 1,000,000 contacts, one run each)
#include "AdifBenchData.h"
#include "BenchSupport.h"
#include "GeneratedLog.h"

#include "core/App.h"
#include "core/modPaths.h"
#include "database/modDBTools.h"
#include "mainwindow/Window1.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <csignal>
#include <cstdio>
#include <cstring>

using namespace adifbench;

namespace {

constexpr int kWritten = 100000;
constexpr int kImported = 100000;
constexpr int kLongWaitMs = 900000;

QByteArray option(int argc, char** argv, const char* name, const char* otherwise = "")
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    return otherwise;
}

// The other program: `rows` contacts in one transaction, made from the
// log's first ones under other call signs.
int OtherWriter(const QByteArray& path, int rows)
{
    QElapsedTimer clock;
    clock.start();
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    db.setBusyTimeout(60000);
    SQLite::Statement insert(db, "INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, Comment, "
                                 "My_Call) SELECT 'OT' || PriKey, ContactDate, ContactTime, Band, Mode, Comment, "
                                 "My_Call FROM Contacts ORDER BY PriKey LIMIT ?");
    insert.bind(1, rows);
    insert.exec();
    std::printf("%.1f\n", clock.nsecsElapsed() / 1e6);
    return 0;
}

QString OpenLog(qint64 contacts)
{
    const QString path = testsupport::OpenCachedLog(contacts);
    modDBTools::ApplyLiveConnectionSettings();
    App().db()->exec("PRAGMA wal_checkpoint(TRUNCATE)");
    return path;
}

bool DebugLogHolds(const char* text)
{
    QFile log(QDir(modPaths::GetAppDataFolder()).filePath(QStringLiteral("DebugLog.txt")));
    return log.open(QIODevice::ReadOnly) && log.readAll().contains(text);
}

// The window on the log, idle, while the other program writes.
int WriterCase(int argc, char** argv, qint64 contacts)
{
    bench::Session session(argc, argv);
    const QString path = OpenLog(contacts);
    Window1& w = Window1::instance();
    w.ReloadContacts();
    bench::RunUntil([&] { return !w.mCountPending; }, kLongWaitMs);
    // The idle merging's first turns (it checks every second).
    bench::RunUntil([] { return false; }, 3000);

    QProcess other;
    other.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--other-writer"), path, QStringLiteral("--rows"), QString::number(kWritten)});
    if (!other.waitForStarted(60000))
        return 1;
    bench::TurnWatch turns;
    turns.start();
    const bool ended = bench::RunUntil([&] { return other.state() == QProcess::NotRunning; }, kLongWaitMs);
    const double longest = turns.stop();
    if (!ended || other.exitCode() != 0) {
        std::printf("the other program FAILED: %s\n", other.readAllStandardError().constData());
        return 1;
    }
    std::printf("# another program wrote %d contacts in one transaction in %.0f ms\n", kWritten,
                other.readAllStandardOutput().trimmed().toDouble());
    turns.start();
    bench::RunUntil([] { return false; }, 3000);
    std::printf("# longest turn in the 3 s after it: %.1f ms; debug log: %s\n", turns.stop(),
                DebugLogHolds("Could not merge the search index") ? "\"Could not merge the search index ...\""
                                                                  : "no merge failure");
    report("Longest turn while another program writes 100,000", longest, "ms", 100, false);
    Window1::destroyInstance();
    Application::closeDb(App().takeDb());
    return 0;
}

// The program: imports, says "ready" when the signal is due, and ends as
// the program's main() does once the quit signal has ended its loop.
// When the signal is due.
enum class QuitAt { AfterImport, Reading, ReadingEnded };

const char* QuitCaseName(QuitAt at)
{
    return at == QuitAt::AfterImport ? "quit" : at == QuitAt::Reading ? "quit-reading" : "quit-ending";
}

int QuitChild(int argc, char** argv, qint64 contacts, QuitAt at)
{
    bench::Session session(argc, argv);
    session.home.setAutoRemove(false); // removed by the parent, after the exit
    session.app.InstallQuitSignals();
    const QString path = OpenLog(contacts);
    std::printf("log %s\n", qPrintable(path));
    const QString file = session.home.filePath(QStringLiteral("import.adi"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(fileText(generateRecords(kImported))) < 0)
            return 1;
    }
    Window1& w = Window1::instance();
    w.show();
    w.ReloadContacts();
    bench::RunUntil([&] { return !w.mCountPending; }, kLongWaitMs);
    w.StartADIFImport(file);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const bool due = at == QuitAt::AfterImport ? !w.mImpInProgress
                         : at == QuitAt::Reading   ? w.mImpProcessed >= kImported * 9 / 10 && w.mImpClosingStep == 0
                                                   : w.mImpClosingStep > 0;
        if (due) {
            watch.stop();
            std::printf("ready\n");
            std::fflush(stdout);
        }
    });
    watch.start(1);
    const int code = session.app.exec();
    App().Event_Closing();
    return code;
}

// Starts the program, waits for its "ready", signals it and times its exit.
double QuitRun(qint64 contacts, QuitAt at)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--quit-child"), QString::fromLatin1(QuitCaseName(at)),
                 QStringLiteral("--log"), QString::number(contacts)});
    if (!child.waitForStarted(60000))
        return -1;
    QString log;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (!child.canReadLine() && !child.waitForReadyRead(1000)) {
            if (child.state() == QProcess::NotRunning || waited.elapsed() > kLongWaitMs)
                return -1;
            continue;
        }
        const QByteArray line = child.readLine().trimmed();
        if (line.startsWith("log "))
            log = QString::fromLocal8Bit(line.mid(4));
        if (line == "ready")
            break;
    }
    const qint64 walAtSignal = QFileInfo(log + QStringLiteral("-wal")).size();
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(child.processId()), SIGTERM);
    const bool ended = child.waitForFinished(kLongWaitMs);
    const double ms = clock.nsecsElapsed() / 1e6;
    const qint64 walLeft = QFileInfo(log + QStringLiteral("-wal")).size();
    // The next open: its first read takes in what the log left.
    QElapsedTimer next;
    next.start();
    qint64 count = -1;
    double firstReadMs = 0;
    {
        SQLite::Database db(log.toStdString(), SQLite::OPEN_READWRITE);
        db.exec("SELECT COUNT(*) FROM sqlite_master");
        firstReadMs = next.nsecsElapsed() / 1e6;
        count = db.execAndGet("SELECT COUNT(*) FROM Contacts").getInt64();
    }
    std::printf("#   write-ahead log %.0f MB at the signal, %.0f MB left; exit code %d; next open: first read "
                "%.0f ms, %lld contacts\n",
                walAtSignal / 1048576.0, walLeft / 1048576.0, ended ? child.exitCode() : -1, firstReadMs, count);
    // The program's home: .../.local/share/Orvandel/contacts.sqlite
    QDir home(QFileInfo(log).absolutePath());
    for (int up = 0; up < 3; ++up)
        home.cdUp();
    if (home.path().startsWith(QDir::tempPath()))
        home.removeRecursively();
    return ended ? ms : -1;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const qint64 contacts = option(argc, argv, "--log", "1000000").toLongLong();
    if (!option(argc, argv, "--other-writer").isEmpty())
        return OtherWriter(option(argc, argv, "--other-writer"), option(argc, argv, "--rows").toInt());
    if (!option(argc, argv, "--writer-run").isEmpty())
        return WriterCase(argc, argv, contacts);
    const QByteArray child = option(argc, argv, "--quit-child");
    for (const QuitAt at : {QuitAt::AfterImport, QuitAt::Reading, QuitAt::ReadingEnded})
        if (child == QuitCaseName(at))
            return QuitChild(argc, argv, contacts, at);

    // Each run is a program of its own, started afresh.
    QCoreApplication app(argc, argv);
    const QByteArray only = option(argc, argv, "--case");
    const int runs = qMax(1, option(argc, argv, "--runs", "1").toInt());
    for (int r = 0; r < runs; ++r) {
        if (only.isEmpty() || only == "writer") {
            QProcess run;
            run.setProcessChannelMode(QProcess::ForwardedChannels);
            run.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--writer-run"), QStringLiteral("1"), QStringLiteral("--log"),
                       QString::number(contacts)});
            run.waitForFinished(-1);
        }
        for (const QuitAt at : {QuitAt::AfterImport, QuitAt::Reading, QuitAt::ReadingEnded}) {
            if (!only.isEmpty() && only != QuitCaseName(at))
                continue;
            report(at == QuitAt::AfterImport ? "Quit signal right after importing 100,000, to exit"
                   : at == QuitAt::Reading   ? "Quit signal while importing (at 90,000), to exit"
                                             : "Quit signal as the import's reading ends, to exit",
                   QuitRun(contacts, at), "ms", 1000, false);
        }
    }
    return 0;
}
