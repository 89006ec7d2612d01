#pragma once
// How long tests wait for what other programs, peers and threads bring
// about: long enough for a machine loaded by other builds, well under Qt
// Test's 300 s for one test function. A wait on a program a test starts
// (a peer, a tool, the program itself) kills it at the deadline and fails
// with a warning that says which program and why, so a test fails instead
// of hanging and the next test still runs.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QTest>
#include <QtGlobal>
#include <functional>

namespace testsupport {

// A program that does one job and ends (openssl, a script, a converter).
inline constexpr int kProgramDeadlineMs = 60000;
// A peer's first line (its port, its address): python and its imports
// start slowly on a busy machine.
inline constexpr int kPeerStartDeadlineMs = 120000;
// The whole program under test, whose own watchdog gives up after 150 s.
inline constexpr int kProgramRunDeadlineMs = 180000;
// A reply, a datagram, a message or a result that a peer or a worker
// thread brings about (QTRY_*_WITH_TIMEOUT): a wait that succeeds ends as
// soon as the condition holds, so only a failing test waits this long.
inline constexpr int kPeerWaitMs = 60000;

// Kills the program and waits for it to go (a kill cannot be ignored).
inline void KillProgram(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished(10000);
}

// Waits until the program has ended; at the deadline kills it and fails.
inline bool FinishWithin(QProcess& process, const char* what, int ms = kProgramDeadlineMs)
{
    if (process.waitForFinished(ms) || process.state() == QProcess::NotRunning)
        return true;
    qWarning("%s did not end within %d s: killed", what, ms / 1000);
    KillProgram(process);
    return false;
}

// The next whole line the program prints (without its line end); empty
// when it ends without one, or when none comes by the deadline (then it is
// killed).
inline QByteArray LineWithin(QProcess& process, const char* what, int ms = kPeerStartDeadlineMs)
{
    const QDeadlineTimer deadline(ms);
    while (!process.canReadLine()) {
        if (process.state() == QProcess::NotRunning) {
            qWarning("%s ended (exit code %d) without printing its line", what, process.exitCode());
            return {};
        }
        if (deadline.hasExpired()) {
            qWarning("%s printed no line within %d s: killed", what, ms / 1000);
            KillProgram(process);
            return {};
        }
        process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 1000)));
    }
    return process.readLine().trimmed();
}

// Runs `slice` (one slice of a job the test drives by hand, as its timer
// would) until `reached` holds. False, with a warning naming `what` and
// what `seen` tells of the job, when `ended` says the job stopped short of
// it, when it does not hold within `ms`, or at once when the test failed
// inside `slice`: a job that stops early or never ends fails the test
// instead of hanging it.
inline bool RunSlicesUntil(const char* what, const std::function<bool()>& reached,
                           const std::function<void()>& slice, const std::function<QString()>& seen,
                           const std::function<bool()>& ended = {}, int ms = kPeerWaitMs)
{
    const QDeadlineTimer deadline(ms);
    while (!reached()) {
        const bool stopped = ended && ended();
        if (stopped || deadline.hasExpired()) {
            qWarning("Waited for %s: %s; %s", what, stopped ? "the job stopped short of it" : "not within the deadline",
                     qPrintable(seen()));
            return false;
        }
        slice();
        if (QTest::currentTestFailed())
            return false;
    }
    return true;
}

// Runs `step` until it returns true (a job that says when it is done).
inline bool RunStepsToEnd(const char* what, const std::function<bool()>& step)
{
    bool done = false;
    int steps = 0;
    return RunSlicesUntil(
        what, [&] { return done; },
        [&] {
            done = step();
            ++steps;
        },
        [&] { return QString::number(steps) + QStringLiteral(" steps taken"); });
}

} // namespace testsupport
