// A quit signal while the startup backup of a large log runs: how long the
// program's end waits for the backup, the signal coming while the database
// is hashed, while it is copied, once the copy is complete (while it is
// flushed to the disk or checked), and while the start removes the copy an
// earlier quit left (as large as the log, on the disk). Busy
// processes on every core stand for a loaded machine (the backup runs
// behind the window, at a lower priority). Prints one line per case,
// "name<TAB>median ms<TAB>limit ms". Run by hand:
//   build/bench/bench_startup_quit [--mb N] [--load N] [--runs N] [--only hash|copy|complete|leftover]
//   (defaults: a log of 1,500 MB, one busy process per core, 3 runs, every case)
#include "BenchSupport.h"
#include "StartBench.h"

#include "core/App.h"
#include "core/Platform.h"
#include "core/StartupBackupJob.h"
#include "core/modSettings.h"
#include "database/ContactsSchema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A log of about `mb` megabytes: contacts with a long value in a column
// no index reads (a card file's name), so the first start builds its
// indexes quickly.
void makeLargeLog(const QString& path, int mb)
{
    QFile::remove(path);
    QDir().mkpath(QFileInfo(path).path());
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(ContactsSchema::kCreateTable);
    const qint64 rows = qint64(mb) * 1024 * 1024 / 2048;
    SQLite::Statement insert(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                 "INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, My_Call, "
                                 "QSOFlags, QSL_Sent, QSL_Rcvd, My_Sig_Info, Sig_Info, Comment, "
                                 "LastCardSentFile) "
                                 "SELECT 'W' || (i % 9973) || 'XYZ', date('2010-01-01', '+' || (i / 40) || ' days'), "
                                 "printf('%02d:%02d', (i % 40) * 30 / 60, (i % 40) * 30 % 60 + i % 30), "
                                 "'20M', 'FT8', 'K1ABC', '', '', '', '', '', 'tnx fer the QSO, 73', "
                                 "hex(randomblob(750)) FROM n");
    insert.bind(1, int64_t(rows));
    insert.exec();
}

// The file the backup is writing, if any: the temporary copy beside the
// backup's final name.
qint64 copySoFar(const QString& folder)
{
    qint64 size = -1;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        if (!startupbackup::IsStartupBackupName(f.fileName()) && !f.fileName().endsWith("-journal"))
            size = std::max(size, f.size());
    return size;
}

struct Busy {
    explicit Busy(int processes)
    {
        for (int i = 0; i < processes; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                for (;;)
                    __asm__ __volatile__("");
            }
            if (pid > 0)
                pids.push_back(pid);
        }
    }
    ~Busy()
    {
        for (const pid_t pid : pids) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    std::vector<pid_t> pids;
};

enum class Phase { Hash, Copy, Complete, Leftover };

// A copy an earlier quit left in the backup folder, as large as the log and
// on the disk (the next start comes later).
QString makeLeftover(const QString& folder, qint64 size)
{
    const QString path = QDir(folder).filePath("StartupBackup_Orvandel_20250101_000000.sqlite.Ab3dE9");
    QFile::remove(path);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const QByteArray chunk(1 << 20, 'x');
    for (qint64 written = 0; fd >= 0 && written < size; written += chunk.size())
        if (::write(fd, chunk.constData(), size_t(chunk.size())) != chunk.size())
            break;
    if (fd < 0 || ::fdatasync(fd) != 0) {
        std::printf("leftover could not be written\n");
        std::exit(1);
    }
    ::close(fd);
    return path;
}

// A start on the log while it removes such a leftover, the quit mark set as
// soon as the removal is seen under way (the name gone, or the file
// shorter); the time from the mark until the program's end has waited for
// the start and the backup, or a negative value when the removal was missed.
double quitDuringLeftoverRemoval(const QString& folder, qint64 size)
{
    platform::forgetQuitRequest();
    const QByteArray leftover = QFile::encodeName(makeLeftover(folder, size));
    using Clock = std::chrono::steady_clock;
    std::atomic_bool marked{false}, done{false};
    std::atomic<Clock::rep> markedAt{0};
    std::thread watch([&] {
        while (!done) {
            struct stat st {};
            if (::stat(leftover.constData(), &st) != 0 || st.st_size < size) {
                markedAt = Clock::now().time_since_epoch().count();
                platform::noteQuitRequest();
                marked = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    App().Event_Opening(); // ended by the mark, or done before it
    bench::RunUntil([&] { return marked.load(); }, 600000);
    done = true;
    watch.join();
    QElapsedTimer closing;
    closing.start();
    App().Event_Closing();
    const double ms = (Clock::now().time_since_epoch().count() - markedAt.load()) / 1e6;
    std::printf("#   of which the closing's wait: %.1f ms\n", closing.nsecsElapsed() / 1e6);
    Window1::destroyInstance();
    Application::closeDb(App().takeDb());
    platform::forgetQuitRequest();
    ::unlink(leftover.constData());
    return marked ? ms : -1;
}

// One start on the log, the quit mark set once the backup is in `phase`;
// the time from the mark until the program's end has waited for the
// backup, or a negative value when the phase was missed.
double quitDuring(Phase phase, const QString& folder, qint64 databaseSize)
{
    platform::forgetQuitRequest();
    // The part an earlier run's quit left is not the copy to watch.
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        if (!folder.isEmpty() && !startupbackup::IsStartupBackupName(f.fileName()))
            QFile::remove(f.filePath());
    if (!App().Event_Opening()) {
        std::printf("start FAILED\n");
        std::exit(1);
    }
    bool reached = false;
    switch (phase) {
    case Phase::Hash:
        // The hash comes first and reads the whole file: well inside it.
        QThread::msleep(100);
        reached = App().StartupBackupRunning() && copySoFar(folder) < 0;
        break;
    case Phase::Copy:
        reached = bench::RunUntil([&] { return copySoFar(folder) > databaseSize / 3; }, 600000)
                  && copySoFar(folder) < databaseSize;
        break;
    case Phase::Complete:
        reached = bench::RunUntil([&] { return copySoFar(folder) >= databaseSize; }, 600000);
        QThread::msleep(50);
        reached = reached && App().StartupBackupRunning();
        break;
    }
    QElapsedTimer clock;
    clock.start();
    platform::noteQuitRequest();
    App().Event_Closing();
    const double ms = clock.nsecsElapsed() / 1e6;
    Window1::destroyInstance();
    Application::closeDb(App().takeDb());
    platform::forgetQuitRequest();
    return reached ? ms : -1;
}

} // namespace

int main(int argc, char** argv)
{
    int mb = 1500, load = int(QThread::idealThreadCount()), runs = 3;
    QByteArray only; // "hash", "copy" or "complete": that case alone
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--mb")
            mb = QByteArray(argv[i + 1]).toInt();
        else if (arg == "--load")
            load = QByteArray(argv[i + 1]).toInt();
        else if (arg == "--runs")
            runs = QByteArray(argv[i + 1]).toInt();
        else if (arg == "--only")
            only = argv[i + 1];
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bench::Session session(argc, argv);
    session.seam.warnUnexpected = true;
    const bench::StartSettings start;
    const QString& database = start.database;
    QElapsedTimer made;
    made.start();
    makeLargeLog(database, mb);
    const qint64 size = QFileInfo(database).size();
    std::printf("# %s\n", qPrintable(database));
    std::printf("# %.0f MB generated in %.0f ms\n", size / 1048576.0, made.nsecsElapsed() / 1e6);
    // A first start builds the log's indexes; it is not measured.
    quitDuring(Phase::Hash, {}, size);
    const QString folder = QDir(modSettings::DefaultBULoc).filePath("Database");
    const qint64 live = QFileInfo(database).size();
    std::printf("# %d busy processes, %d cores\n", load, QThread::idealThreadCount());

    const Busy busy(load);
    const auto row = [&](const char* name, Phase phase) {
        static const char* const phases[] = {"hash", "copy", "complete", "leftover"};
        if (!only.isEmpty() && only != phases[int(phase)])
            return;
        QList<double> times;
        for (int r = 0; r < runs; ++r) {
            const double ms = phase == Phase::Leftover ? quitDuringLeftoverRemoval(folder, live)
                                                       : quitDuring(phase, folder, live);
            std::printf("# %s, run %d: %.1f ms\n", name, r + 1, ms);
            if (ms >= 0)
                times << ms;
        }
        std::sort(times.begin(), times.end());
        std::printf("quit signal %s: the end's wait for the backup\t%.1f\t1000\n", name,
                    times.isEmpty() ? -1.0 : times[times.size() / 2]);
        std::fflush(stdout);
    };
    row("while the database is hashed", Phase::Hash);
    row("while it is copied", Phase::Copy);
    row("once the copy is complete", Phase::Complete);
    row("while an earlier quit's copy is removed", Phase::Leftover);
    return 0;
}
