// The timed file import of 100,000 records on the real event loop: the
// longest slice, the closing ones (last commit, list reload, import log,
// summary: a tick each) included, against 50 ms, the longest turn of the
// event loop meanwhile and in the 5 s after it against 100 ms, then a
// contact logged (the first commit after the import) against 100 ms, the
// longest turn while the idle merging then runs (and a contact logged
// meanwhile), the total against the slice design's floor (100,000 / 50 x
// 30 ms = 60 s), and the idle merging again after another program wrote
// 100,000 contacts (with --search, moves made in that search meanwhile).
// With --log N the records go
// into a generated log of N contacts (made once and kept in the temporary
// folder), as a start leaves it. Run by hand; two or three minutes.
//   build/bench/bench_adif_file_import [--log N] [--search TEXT]
#include "AdifBenchData.h"
#include "BenchSupport.h"
#include "GeneratedLog.h"

#include "core/modPaths.h"
#include "database/SearchMergeAside.h"
#include "database/modDBTools.h"
#include "mainwindow/ContactPositionSample.h"
#include "mainwindow/HeldMatchesUpdate.h"
#include "mainwindow/Window1.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>
#include <algorithm>
#include <ctime>

using namespace adifbench;

namespace {
constexpr int kAfterImportMs = 5000;

// The time this thread has run: a slice much longer than that waited for
// the disk or for a processor.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Whether the list has nothing left to do: a move has landed.
bool ListIdle(Window1& w)
{
    return !w.mReloadQueued && !w.mCountPending && !w.mHeldUpdate
           && !(w.mPositionSample && w.mPositionSample->reading());
}

// The idle merging for 20 s: its longest turn, and a contact logged
// (`call`) 1.5 s in, when the idle merging has begun (work aside then
// runs: a large merge, which the write stops, or the copy of the log).
// With `movesIn`, from 2 s on a move every 400 ms (the top, the middle, in
// turn), each timed until the list has nothing left to do.
struct IdleMerging {
    double longestTurnMs = 0;
    double loggedMs = 0;
    int runsAside = 0;
    bool asideWhenLogged = false;
    int moves = 0;
    int movesFindingWork = 0; // a count or a taking in of writes under way after the move
    double longestMoveMs = 0;
    double allMovesMs = 0;

    void report(const char* when) const
    {
        std::printf("  (idle merging %s: %d runs of work aside, large merges or copies of the log, in %.0f s; a "
                    "contact logged 1.5 s in%s: %.1f ms)\n",
                    when, runsAside, kIdleMs / 1000.0, asideWhenLogged ? ", work aside running" : "", loggedMs);
        adifbench::report(qPrintable(QStringLiteral("Longest turn of the event loop, idle merging %1").arg(when)),
                          longestTurnMs, "ms", 100, false);
        if (moves > 0)
            std::printf("  (moves meanwhile: %d, %d of them finding the list counting or taking in writes; landed "
                        "within %.1f ms, %.1f ms on average)\n",
                        moves, movesFindingWork, longestMoveMs, allMovesMs / moves);
    }
    static constexpr int kIdleMs = 20000;
};

IdleMerging RunIdleMerging(const QString& call, Window1* movesIn = nullptr)
{
    IdleMerging result;
    QElapsedTimer sinceMove;
    sinceMove.start();
    bool landing = false;
    bench::TurnWatch turns;
    turns.start();
    QElapsedTimer idle;
    idle.start();
    bool wasRunning = false;
    bool logged = false;
    bench::RunUntil(
        [&] {
            const bool running = mergeaside::Running();
            result.runsAside += running && !wasRunning ? 1 : 0;
            wasRunning = running;
            if (!logged && idle.elapsed() >= 1500) {
                logged = true;
                result.asideWhenLogged = running;
                QElapsedTimer write;
                write.start();
                modDBTools::InsertContact(call, QStringLiteral("2024-01-03"), QStringLiteral("12:35"),
                                          QStringLiteral("20M"), QStringLiteral("SSB"), QStringLiteral("K9CTS"), {},
                                          {}, {}, QStringLiteral("59"), QStringLiteral("59"),
                                          QStringLiteral("14.200"), {}, {}, {}, {}, {}, {}, {}, {}, {}, {});
                result.loggedMs = write.nsecsElapsed() / 1e6;
            }
            if (movesIn && landing && ListIdle(*movesIn)) {
                const double ms = sinceMove.nsecsElapsed() / 1e6;
                result.longestMoveMs = std::max(result.longestMoveMs, ms);
                result.allMovesMs += ms;
                landing = false;
            }
            if (movesIn && !landing && idle.elapsed() >= 2000 && sinceMove.elapsed() >= 400) {
                sinceMove.restart();
                movesIn->JumpToTopRow(result.moves % 2 ? movesIn->mTotalRows / 2 : 0);
                ++result.moves;
                result.movesFindingWork += movesIn->mCountPending || movesIn->mHeldUpdate ? 1 : 0;
                landing = true;
            }
            return idle.elapsed() >= IdleMerging::kIdleMs;
        },
        IdleMerging::kIdleMs + 1000);
    result.longestTurnMs = turns.stop();
    return result;
}
} // namespace

int main(int argc, char** argv)
{
    qint64 logContacts = 0;
    QString search;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--log")
            logContacts = QByteArray(argv[i + 1]).toLongLong();
        else if (QByteArray(argv[i]) == "--search")
            search = QString::fromLocal8Bit(argv[i + 1]);
    }
    bench::Session session(argc, argv);
    QTemporaryDir work;

    const int count = 100000;
    const QString path = work.filePath(QStringLiteral("big.adi"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(fileText(generateRecords(count))) < 0)
            return 1;
    }
    if (logContacts > 0) {
        testsupport::OpenCachedLog(logContacts);
        modDBTools::ApplyLiveConnectionSettings();
        App().db()->exec("PRAGMA wal_checkpoint(TRUNCATE)");
    } else {
        createContactsDb(work.filePath(QStringLiteral("bench.sqlite")));
    }
    std::printf("  into a log of %lld contacts\n", logContacts);
    Window1& w = Window1::instance();
    w.ReloadContacts();
    bench::RunUntil([&] { return !w.mCountPending; }, 600000);

    // Time every slice: the timer drives this wrapper instead of the window.
    QObject::disconnect(w.tmrImport, &QTimer::timeout, nullptr, nullptr);
    QList<QPair<double, qint64>> slices; // duration in ms, records handed over by then
    QList<double> closing;               // the ticks of the closing steps, the first one ending the reading
    qint64 commitsBefore = 0;
    QObject::connect(w.tmrImport, &QTimer::timeout, &w, [&] {
        QElapsedTimer slice;
        slice.start();
        const double cpuBefore = ThreadCpuMs();
        w.tmrImport_Action();
        const double ms = slice.nsecsElapsed() / 1e6;
        const double cpuMs = ThreadCpuMs() - cpuBefore;
        if (w.mImpInProgress && w.mImpClosingStep == 0) {
            slices << qMakePair(ms, w.mImpProcessed);
            const qint64 commits = w.mImpProcessed / 2000;
            if (ms > 50)
                std::printf("  slice of %.1f ms (%.1f ms of it on the CPU) at %lld records%s\n", ms, cpuMs,
                            w.mImpProcessed, commits != commitsBefore ? " (the batch's 2,000th record in it)" : "");
            commitsBefore = commits;
        } else {
            closing << ms;
        }
        if (!w.mImpInProgress)
            session.app.quit();
    });

    bench::TurnWatch turns;
    QElapsedTimer total;
    total.start();
    w.StartADIFImport(path);
    const qint64 startMs = total.elapsed();
    turns.start();
    session.app.exec();
    const double longestTurn = turns.stop();
    const double totalMs = total.elapsed();
    // The turns right after it: the first writes then (the idle merging's)
    // find the import's whole write-ahead log unsaved to the file.
    const qint64 walAfter =
        QFileInfo(QString::fromStdString(App().db()->getFilename()) + QStringLiteral("-wal")).size();
    turns.start();
    bench::RunUntil([] { return false; }, kAfterImportMs);
    const double longestTurnAfter = turns.stop();
    // A logger's contact then: the first commit that may save the log.
    QElapsedTimer firstWrite;
    firstWrite.start();
    modDBTools::InsertContact(QStringLiteral("N0AFTR"), QStringLiteral("2024-01-02"), QStringLiteral("12:34"),
                              QStringLiteral("20M"), QStringLiteral("SSB"), QStringLiteral("K9CTS"), {}, {}, {},
                              QStringLiteral("59"), QStringLiteral("59"), QStringLiteral("14.200"), {}, {}, {},
                              {}, {}, {}, {}, {}, {}, {});
    const double firstWriteMs = firstWrite.nsecsElapsed() / 1e6;

    const IdleMerging afterImport = RunIdleMerging(QStringLiteral("N0IDLE"));

    std::printf("  (%lld slices; start with the counting pass %lld ms; %s)\n",
                qint64(slices.size() + closing.size()), startMs,
                qPrintable(session.seam.lastMessage().section(u'\n', 2).replace(u'\n', QStringLiteral(", "))));
    QList<double> durations;
    for (const auto& [ms, processed] : slices) {
        durations << ms;
        if (ms > 15 && ms <= 50)
            std::printf("  slice over 15 ms: %.1f ms at %lld records\n", ms, processed);
    }
    std::sort(durations.begin(), durations.end());
    QStringList closingText;
    for (double ms : closing)
        closingText << QString::number(ms, 'f', 1);
    std::printf("  slices: median %.2f ms, 99th percentile %.2f ms; closing steps %s ms\n",
                durations[durations.size() / 2], durations[durations.size() * 99 / 100],
                qPrintable(closingText.join(QStringLiteral(", "))));
    report("Longest import slice, the closing ones included",
           qMax(durations.last(), *std::max_element(closing.cbegin(), closing.cend())), "ms", 50, false);
    report("Longest turn of the event loop during the import", longestTurn, "ms", 100, false);
    std::printf("  (write-ahead log at the import's end: %.1f MB)\n", walAfter / 1048576.0);
    report("Longest turn of the event loop in the 5 s after it", longestTurnAfter, "ms", 100, false);
    report("A contact logged after it", firstWriteMs, "ms", 100, false);
    afterImport.report("after the import");
    const double floorMs = count / 50.0 * 30;
    report("Whole import against the slice floor", totalMs / floorMs * 100, "% of floor", 110, false);

    // Another program then writes 100,000 contacts in one transaction (its
    // search index entries unmerged: the log's index merges only when the
    // program asks), and the window's idle merging takes them in. With
    // --search TEXT, that search is shown and moved in meanwhile.
    if (!search.isEmpty()) {
        w.ApplySearchFilter(search);
        bench::RunUntil([&] { return ListIdle(w); }, 600000);
        std::printf("  (search \"%s\": %lld matches)\n", qPrintable(search), qint64(w.mTotalRows));
    }
    {
        SQLite::Database other(App().db()->getFilename(), SQLite::OPEN_READWRITE);
        other.setBusyTimeout(60000);
        QElapsedTimer written;
        written.start();
        other.exec("INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, Comment, My_Call) "
                   "SELECT 'OT' || PriKey, ContactDate, ContactTime, Band, Mode, Comment, My_Call FROM Contacts "
                   "ORDER BY PriKey LIMIT 100000");
        std::printf("  (another program wrote 100,000 contacts in %.1f s)\n", written.elapsed() / 1000.0);
    }
    RunIdleMerging(QStringLiteral("N0OTHR"), search.isEmpty() ? nullptr : &w).report("after another program's 100,000");

    // Two parts of the closing step, timed again after the run: the list's
    // reload and the import log's commit (a write that waits for the disk).
    {
        QElapsedTimer part;
        part.start();
        w.ReloadContacts();
        const double reloadMs = part.nsecsElapsed() / 1e6;
        QFile log(QDir(modPaths::GetAppDataFolder()).filePath(QStringLiteral("LastImportLog.csv")));
        const QByteArray bytes = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
        log.close();
        part.restart();
        QSaveFile again(log.fileName());
        if (again.open(QIODevice::WriteOnly) && again.write(bytes) == bytes.size())
            again.commit();
        std::printf("  (closing parts again: list reload %.1f ms, import log commit %.1f ms for %lld bytes)\n",
                    reloadMs, part.nsecsElapsed() / 1e6, qint64(bytes.size()));
    }
    // What the indexes cost on disk: the whole file, and the contact
    // list's sort and search indexes in it.
    {
        App().db()->exec("PRAGMA wal_checkpoint(TRUNCATE)");
        SQLite::Statement sizes(*App().db(),
                                "SELECT SUM(pgsize), SUM(CASE WHEN name LIKE 'ix\\_list\\_%' ESCAPE '\\' "
                                "OR name LIKE 'ContactsSearch%' THEN pgsize ELSE 0 END) FROM dbstat");
        if (sizes.executeStep())
            std::printf("  database %.1f MB after the import, of which the contact list's indexes %.1f MB\n",
                        sizes.getColumn(0).getInt64() / 1048576.0, sizes.getColumn(1).getInt64() / 1048576.0);
    }
    Window1::destroyInstance();
    App().takeDb();
    return 0;
}
