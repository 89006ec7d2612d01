#pragma once
// Another program beside the one under test (log_outsider.py, a process of
// its own): it reads and writes the log through connections of its own,
// and asks the kernel whether this process still holds SQLite's shared lock
// on the log's file. Every open connection to a log in WAL mode holds that
// lock; a descriptor this process opened on the file by path and closed
// again drops it, and the next program to close its connection then
// deletes the write-ahead log this one still writes into. Checking the
// lock after an operation catches any such open, whatever made it.
#include "Deadlines.h"

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

struct OutsiderRun {
    bool ok = false;  // ran and ended with status 0
    QStringList lines; // what it printed, a line each
    QString failure;  // why not ok
};

inline OutsiderRun RunLogOutsider(const QStringList& arguments)
{
    OutsiderRun run;
    QProcess outsider;
    outsider.start(QStringLiteral("python3"),
                   QStringList{qEnvironmentVariable("ORVANDEL_SOURCE_DIR") + "/tests/support/log_outsider.py"}
                       + arguments);
    if (!outsider.waitForStarted(kProgramDeadlineMs)) {
        run.failure = QStringLiteral("python3 did not start: ") + outsider.errorString();
        return run;
    }
    outsider.closeWriteChannel();
    if (!FinishWithin(outsider, "log_outsider.py")) {
        run.failure = QStringLiteral("log_outsider.py did not end");
        return run;
    }
    const QString out = QString::fromUtf8(outsider.readAllStandardOutput());
    run.lines = out.split(u'\n', Qt::SkipEmptyParts);
    run.ok = outsider.exitStatus() == QProcess::NormalExit && outsider.exitCode() == 0;
    if (!run.ok)
        run.failure = QStringLiteral("log_outsider.py ended with %1: %2")
                          .arg(outsider.exitCode())
                          .arg(QString::fromUtf8(outsider.readAllStandardError()).trimmed());
    return run;
}

// The rows another program's connection reads (columns joined by tabs); it
// opens the log, reads and closes its connection again. A failure is the
// one line "failed: " and why.
inline QStringList OutsideRead(const QString& database, const QString& sql)
{
    const OutsiderRun run = RunLogOutsider({QStringLiteral("sql"), database, sql});
    return run.ok ? run.lines : QStringList{QStringLiteral("failed: ") + run.failure};
}

// Another program's write (committed at once); false, with a warning, when
// it fails.
inline bool OutsideWrite(const QString& database, const QString& sql)
{
    const OutsiderRun run = RunLogOutsider({QStringLiteral("sql"), database, sql});
    if (!run.ok)
        qWarning("another program's write failed: %s", qPrintable(run.failure));
    return run.ok;
}

// Who holds SQLite's shared lock on the database file, as another process
// sees it: "held" (process `pid`, by default this one), "free" (nobody),
// "other <pid>", or "failed: " and why.
inline QString SharedLockOf(const QString& database, qint64 pid = QCoreApplication::applicationPid())
{
    const OutsiderRun run = RunLogOutsider({QStringLiteral("lock"), database, QString::number(pid)});
    if (!run.ok)
        return QStringLiteral("failed: ") + run.failure;
    return run.lines.value(0);
}

} // namespace testsupport
