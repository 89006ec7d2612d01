// The start-up on a generated log: a first (cold) start that still builds
// the indexes, then warm starts as an operator sees them every day, with the
// log unchanged since the last start and with one contact changed. Prints
// one line per operation, "name<TAB>median ms<TAB>limit ms", so runs at
// different sizes can be compared. With --log, first starts on copies of a
// log made elsewhere (by an older version, which left indexes to build):
// the time to the main window and the longest the event loop went without
// a turn while the upgrades built their indexes. Run by hand:
//   build/bench/bench_startup [--contacts N]   (default 100,000)
//   build/bench/bench_startup --log FILE [--runs N]   (default 3 runs)
#include "BenchSupport.h"
#include "StartBench.h"
#include "TestMain.h"

#include "core/App.h"
#include "core/Secrets.h"
#include "core/modPaths.h"
#include "database/ContactsSchema.h"
#include "mainwindow/Window1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QPointer>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <algorithm>
#include <cstdio>

namespace {

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

struct Run {
    QMap<int, double> stageMs; // stage number -> time
    QMap<int, QString> stageText;
    double windowMs = 0;       // Event_Opening, the window shown and painted
    double backupMs = 0;       // until the startup backup has ended
    double residentMb = 0;
    double longestGapMs = 0;   // without an event-loop turn, during the upgrades
    int longestGapStage = 0;   // the stage it ended in
    double longestBuildGapMs = 0; // the same while an index was built
};

// The upgrades that build indexes: from "checking the Contacts schema" to
// the start of "creating the startup database backup".
constexpr int kFirstUpgradeStage = 15;
constexpr int kBackupStage = 20;

// The longest time between two turns of the event loop, told by a timer
// that asks for one every few milliseconds (the start and the end of the
// watch count as turns): over the whole watch, and while an index was
// built (the same progress window showing at both turns).
class TurnWatch {
public:
    TurnWatch()
    {
        mTick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&mTick, &QTimer::timeout, [this] { turn(); });
    }
    void start()
    {
        mClock.start();
        mLast = 0;
        mTick.start(5);
    }
    void stop()
    {
        if (!mTick.isActive())
            return;
        turn();
        mTick.stop();
    }
    double longestMs() const { return mLongest / 1e6; }
    // Where the longest one ended, from the start of the watch.
    double longestEndedMs() const { return mLongestEnd / 1e6; }
    double longestWhileBuildingMs() const { return mLongestBuilding / 1e6; }

private:
    static QProgressDialog* progressWindow()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<QProgressDialog*>(w); window && window->isVisible())
                return window;
        }
        return nullptr;
    }
    void turn()
    {
        const qint64 now = mClock.nsecsElapsed();
        if (now - mLast > mLongest) {
            mLongest = now - mLast;
            mLongestEnd = now;
        }
        QProgressDialog* window = progressWindow();
        if (window && window == mWindowBefore)
            mLongestBuilding = std::max(mLongestBuilding, now - mLast);
        mWindowBefore = window;
        mLast = now;
    }
    QTimer mTick;
    QElapsedTimer mClock;
    qint64 mLast = 0;
    qint64 mLongest = 0;
    qint64 mLongestEnd = 0;
    qint64 mLongestBuilding = 0;
    QPointer<QProgressDialog> mWindowBefore;
};

Run runOnce(const QString& database, bool changeOne)
{
    if (changeOne) {
        SQLite::Database db(database.toStdString(), SQLite::OPEN_READWRITE);
        db.exec("UPDATE Contacts SET Comment = Comment || '.' WHERE PriKey = (SELECT MAX(PriKey) FROM Contacts)");
        // A backup is named by the second it is taken in: start in a new one.
        QThread::msleep(1000 - QTime::currentTime().msec() + 5);
    }
    Run run;
    QList<QPair<int, qint64>> marks;
    QElapsedTimer clock;
    clock.start();
    TurnWatch turns;
    qint64 watchFrom = 0;
    App().stageHook = [&](int stage, const QString& text) {
        marks << qMakePair(stage, clock.nsecsElapsed());
        run.stageText[stage] = text;
        if (stage == kFirstUpgradeStage) {
            turns.start();
            watchFrom = clock.nsecsElapsed();
        }
        else if (stage == kBackupStage)
            turns.stop();
    };
    const bool started = App().Event_Opening();
    marks << qMakePair(0, clock.nsecsElapsed());
    App().stageHook = nullptr;
    turns.stop();
    run.longestGapMs = turns.longestMs();
    run.longestBuildGapMs = turns.longestWhileBuildingMs();
    const qint64 gapEnd = watchFrom + qint64(turns.longestEndedMs() * 1e6);
    for (const auto& [stage, at] : marks) {
        if (stage >= kFirstUpgradeStage && at < gapEnd)
            run.longestGapStage = stage;
    }
    bench::ShowMainWindow(started);
    run.windowMs = clock.nsecsElapsed() / 1e6;
    run.residentMb = residentMb();
    for (int i = 0; i + 1 < marks.size(); ++i)
        run.stageMs[marks[i].first] = (marks[i + 1].second - marks[i].second) / 1e6;
    bench::RunUntil([] { return !App().StartupBackupRunning(); }, 600000);
    run.backupMs = clock.nsecsElapsed() / 1e6;

    bench::EndStart();
    return run;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

void line(const QString& name, double ms, double limit)
{
    std::printf("%s\t%.1f\t%.0f\n", qPrintable(name), ms, limit);
}

// First starts, each on a fresh copy of `log`.
int firstStartsOn(const QString& log, const QString& database, int runs)
{
    QList<double> window, gaps, wholeGaps;
    for (int i = 0; i < runs; ++i) {
        QDir().mkpath(QFileInfo(database).path());
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(database + suffix);
        if (!QFile::copy(log, database)) {
            std::printf("could not copy %s\n", qPrintable(log));
            return 1;
        }
        const Run run = runOnce(database, false);
        double upgradesMs = 0;
        for (int stage = kFirstUpgradeStage; stage < kBackupStage; ++stage)
            upgradesMs += run.stageMs.value(stage);
        QStringList stages;
        for (int stage = kFirstUpgradeStage; stage < kBackupStage; ++stage)
            stages << QStringLiteral("%1: %2").arg(stage).arg(run.stageMs.value(stage), 0, 'f', 0);
        std::printf("# first start %d: window after %.0f ms, the upgrades %.0f ms (stage: ms %s); longest "
                    "without an event-loop turn while an index was built %.0f ms, during the upgrades as a "
                    "whole %.0f ms (ending in stage %d)\n",
                    i + 1, run.windowMs, upgradesMs, qPrintable(stages.join(QStringLiteral(", "))),
                    run.longestBuildGapMs, run.longestGapMs, run.longestGapStage);
        window << run.windowMs;
        gaps << run.longestBuildGapMs;
        wholeGaps << run.longestGapMs;
    }
    std::printf("first start to the main window\t%.1f\t-\n", median(window));
    line(QStringLiteral("longest without an event-loop turn while an index was built"), median(gaps), 100);
    std::printf("longest without an event-loop turn during the upgrades as a whole\t%.1f\t-\n", median(wholeGaps));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int count = 100000;
    int runs = 3;
    QString log;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--contacts")
            count = QByteArray(argv[i + 1]).toInt();
        else if (QByteArray(argv[i]) == "--runs")
            runs = QByteArray(argv[i + 1]).toInt();
        else if (QByteArray(argv[i]) == "--log")
            log = QFileInfo(QString::fromLocal8Bit(argv[i + 1])).absoluteFilePath();
    }
    bench::Session session(argc, argv);
    session.seam.warnUnexpected = true;
    const bench::StartSettings start;
    const QString& database = start.database;
    if (!log.isEmpty())
        return firstStartsOn(log, database, runs);
    QElapsedTimer made;
    made.start();
    bench::MakeLogOfDays(database, count);
    std::printf("# %d contacts generated in %.0f ms, %.0f MB\n", count, made.nsecsElapsed() / 1e6,
                QFileInfo(database).size() / 1048576.0);

    const Run cold = runOnce(database, false);
    std::printf("# cold start: window after %.0f ms, backup done after %.0f ms\n", cold.windowMs, cold.backupMs);

    QList<Run> unchanged, changed;
    for (int i = 0; i < 5; ++i) {
        unchanged << runOnce(database, false);
        // Growing from run to run would show memory kept after a close.
        std::printf("# warm start %d: resident %.1f MB\n", i + 1, unchanged.constLast().residentMb);
    }
    for (int i = 0; i < 3; ++i)
        changed << runOnce(database, true);

    // Per stage, on the warm starts with an unchanged log.
    for (auto it = unchanged[0].stageText.cbegin(); it != unchanged[0].stageText.cend(); ++it) {
        QList<double> times;
        for (const Run& r : unchanged)
            times << r.stageMs.value(it.key());
        line(QStringLiteral("stage %1 %2").arg(it.key(), 2, 10, QLatin1Char('0')).arg(it.value()), median(times),
             it.key() == 20 ? 20 : 150);
    }
    const auto medianOf = [](const QList<Run>& runs, double Run::*field) {
        QList<double> values;
        for (const Run& r : runs)
            values << r.*field;
        return median(values);
    };
    line(QStringLiteral("warm start to the main window, log unchanged"), medianOf(unchanged, &Run::windowMs), 1000);
    line(QStringLiteral("warm start to the main window, one contact changed"), medianOf(changed, &Run::windowMs), 1000);
    line(QStringLiteral("startup backup ended (beside the window), log unchanged"),
         medianOf(unchanged, &Run::backupMs), 3000);
    line(QStringLiteral("startup backup ended (beside the window), one contact changed"),
         medianOf(changed, &Run::backupMs), 15000);
    std::printf("resident memory after the start, MB\t%.1f\t150\n", medianOf(unchanged, &Run::residentMb));
    return 0;
}
