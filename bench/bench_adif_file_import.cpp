// The timed file import of 100,000 records on the real event loop: the
// longest slice, the closing ones (last commit, list reload, import log,
// summary: a tick each) included, against 50 ms, the longest turn of the
// event loop meanwhile and in the 5 s after it against 100 ms, then a
// contact logged (the first commit after the import) against 100 ms, the
// longest turn while the idle merging then runs its large merges aside (and
// a contact logged while one runs), and the total against the slice
// design's floor (100,000 / 50 x 30 ms = 60 s).
// With --log N the records go
// into a generated log of N contacts (made once and kept in the temporary
// folder), as a start leaves it. Run by hand; a minute or two.
//   build/bench/bench_adif_file_import [--log N]
#include "AdifBenchData.h"
#include "BenchSupport.h"
#include "GeneratedLog.h"

#include "core/modPaths.h"
#include "database/SearchMergeAside.h"
#include "database/SearchSegments.h"
#include "database/modDBTools.h"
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
} // namespace

int main(int argc, char** argv)
{
    qint64 logContacts = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--log")
            logContacts = QByteArray(argv[i + 1]).toLongLong();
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

    // The idle merging then, until no large merge of the search index is
    // due or running (two minutes at most): its large merges run aside; a
    // contact logged while one runs stops it and is written.
    turns.start();
    QElapsedTimer idle;
    idle.start();
    int mergesAside = 0;
    bool wasRunning = false;
    double loggedDuringMergeMs = -1;
    qint64 lastDueCheck = -1000;
    const bool ended = bench::RunUntil(
        [&] {
            const bool running = mergeaside::Running();
            mergesAside += running && !wasRunning ? 1 : 0;
            wasRunning = running;
            if (running && loggedDuringMergeMs < 0) {
                QElapsedTimer write;
                write.start();
                modDBTools::InsertContact(QStringLiteral("N0IDLE"), QStringLiteral("2024-01-03"),
                                          QStringLiteral("12:35"), QStringLiteral("20M"), QStringLiteral("SSB"),
                                          QStringLiteral("K9CTS"), {}, {}, {}, QStringLiteral("59"),
                                          QStringLiteral("59"), QStringLiteral("14.200"), {}, {}, {}, {}, {}, {}, {},
                                          {}, {}, {});
                loggedDuringMergeMs = write.nsecsElapsed() / 1e6;
                return false;
            }
            if (running || idle.elapsed() < 3000 || idle.elapsed() - lastDueCheck < 100)
                return false;
            lastDueCheck = idle.elapsed();
            return !searchsegments::LargeMergeDue(*App().db(), mergeaside::kLargeMergePages);
        },
        120000);
    const double longestTurnIdle = turns.stop();
    const double idleMs = idle.elapsed();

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
    std::printf("  (idle merging after it: %d large merges aside in %.1f s%s; a contact logged while one ran: %s)\n",
                mergesAside, idleMs / 1000.0, ended ? "" : ", still due when the bench stopped",
                loggedDuringMergeMs < 0 ? "none ran" : qPrintable(QString::number(loggedDuringMergeMs, 'f', 1) + " ms"));
    report("Longest turn of the event loop while the idle merging ran", longestTurnIdle, "ms", 100, false);
    const double floorMs = count / 50.0 * 30;
    report("Whole import against the slice floor", totalMs / floorMs * 100, "% of floor", 110, false);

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
