#pragma once
// Shared by the benchmarks: the start every one makes (the program's
// application object with private per-user folders and the recording seam),
// generated contacts and a simple stopwatch.
#include "../tests/database/ContactsFixture.h"
#include "RecordingSeam.h"
#include "TestMain.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

// What every benchmark starts with: a screen of its own (offscreen unless
// one is chosen), private per-user folders, the program's application object,
// and the recording seam: anything modal is recorded, never waited for.
class Session {
public:
    Session(int& argc, char** argv) : mFolders(home.path()), app(argc, argv) {}

    QTemporaryDir home; // the per-user folders, and room for files

private:
    struct Folders {
        explicit Folders(const QString& path)
        {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            testsupport::isolateUserFolders(path);
        }
    } mFolders;

public:
    Application app;
    testsupport::RecordingSeam seam;
};

// The times of `runs` runs of work in milliseconds, sorted.
inline std::vector<double> TimesMs(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times;
}

// The median of `runs` runs of work in milliseconds.
inline double MedianMs(int runs, const std::function<void()>& work)
{
    const std::vector<double> times = TimesMs(runs, work);
    return times[times.size() / 2];
}

// Runs the event loop until done() holds or timeoutMs pass, checking every
// few milliseconds; true when done() holds. Unlike QTest's waits it never
// sleeps the thread, which a web view's browser side shares with us, so
// pages load as fast as in the running program.
inline bool RunUntil(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer tick;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    tick.start(2);
    loop.exec();
    return done();
}

inline double Seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

inline bool Report(const char* what, double value, double limit, const char* unit)
{
    const bool ok = value < limit;
    std::printf("%-44s %10.3f %s (limit %.3f) %s\n", what, value, unit, limit, ok ? "ok" : "TOO SLOW");
    return ok;
}

// Runs work once and reports its time against the limit; true when within it.
inline bool Measure(const QString& name, double limitMs, const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return Report(qPrintable(name), double(timer.nsecsElapsed()) / 1e6, limitMs, "ms");
}

// Watches the turns of the event loop: a timer due every millisecond notes
// the longest time between two of its calls, which is the longest stretch
// the window's thread did not answer (a millisecond more than that).
class TurnWatch {
public:
    TurnWatch()
    {
        mTimer.setTimerType(Qt::PreciseTimer);
        mTimer.setInterval(1);
        QObject::connect(&mTimer, &QTimer::timeout, [this] {
            mLongest = std::max(mLongest, mSince.nsecsElapsed() / 1e6);
            mSince.restart();
        });
    }
    void start()
    {
        mLongest = 0;
        mSince.start();
        mTimer.start();
    }
    // The longest turn since start(), the one running now included.
    double stop()
    {
        mTimer.stop();
        return std::max(mLongest, mSince.nsecsElapsed() / 1e6);
    }

private:
    QTimer mTimer;
    QElapsedTimer mSince;
    double mLongest = 0;
};

} // namespace bench
