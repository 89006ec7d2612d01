#pragma once
// Shared by the benchmarks: the program's application object with private
// per-user folders, generated contacts and a simple stopwatch.
#include "../tests/database/ContactsFixture.h"
#include "TestMain.h"

#include <QElapsedTimer>
#include <cstdio>

namespace bench {

inline double Seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

inline bool Report(const char* what, double value, double limit, const char* unit)
{
    const bool ok = value < limit;
    std::printf("%-44s %10.3f %s (limit %.3f) %s\n", what, value, unit, limit, ok ? "ok" : "TOO SLOW");
    return ok;
}

} // namespace bench
