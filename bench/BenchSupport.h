#pragma once
// Shared by the benchmarks: the program's application object with private
// per-user folders, generated contacts and a simple stopwatch.
#include "../tests/database/ContactsFixture.h"
#include "TestMain.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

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

} // namespace bench
