/*
 * Runs one external program through QProcess and turns its end into a single signal, then into
 * text for the user. Start() creates the run, publishes it in sRunning and wires both process
 * signals to end(); the first to arrive counts, as mEnded turns later ones away. end() withdraws
 * the run from sRunning, collects the output's tail and queues the signal together with the run's
 * deletion. ReportOf() words the outcome.
 */
#include "logbooks/TQSLRun.h"


#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace logbooks {

// A QPointer goes null by itself when the run is deleted, so Running() cannot hand out a dangling
// pointer.
QPointer<TQSLRun> TQSLRun::sRunning;

TQSLRun* TQSLRun::Start(const QString& program, const QStringList& arguments, const QString& outputFile)
{
    auto* run = new TQSLRun();
    run->mOutputFile = outputFile;
    // Set before the process starts: a start that fails at once reaches end(), which has to find
    // this entry to clear it.
    sRunning = run;
    auto* process = new QProcess(run);
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::MergedChannels);
    if (outputFile.isEmpty()) {
        process->setStandardOutputFile(QProcess::nullDevice());
    } else {
        QFile::remove(outputFile); // a link at the name is not written through
        process->setStandardOutputFile(outputFile, QIODevice::Truncate);
    }
    connect(process, &QProcess::finished, run, [run](int exitCode, QProcess::ExitStatus status) {
        Outcome outcome;
        outcome.crashed = status == QProcess::CrashExit;
        // The exit code has no meaning after a crash, so 0 is stored and crashed alone makes
        // succeeded() false.
        outcome.exitCode = outcome.crashed ? 0 : exitCode;
        run->end(outcome);
    });
    // QProcess emits no finished() when the start itself fails, so that case is reported from
    // here.
    connect(process, &QProcess::errorOccurred, run, [run, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // a crash is reported by finished
        Outcome outcome;
        outcome.started = false;
        outcome.error = process->errorString();
        if (outcome.error.isEmpty())
            outcome.error = QStringLiteral("The program could not be started.");
        run->end(outcome);
    });
    process->start();
    return run;
}

TQSLRun* TQSLRun::Running() { return sRunning.data(); }

void TQSLRun::end(Outcome outcome)
{
    if (mEnded)
        return;
    mEnded = true;
    // A later Start() may have registered another run, which must stay registered.
    if (sRunning == this)
        sRunning = nullptr;
    if (outcome.started)
        outcome.lastLines = LastLines(mOutputFile);
    // Queued: the start may fail inside Start(), before anyone listens.
    QMetaObject::invokeMethod(
        this,
        [this, outcome] {
            Q_EMIT finished(outcome);
            deleteLater();
        },
        Qt::QueuedConnection);
}

QStringList TQSLRun::LastLines(const QString& outputFile)
{
    QFile file(outputFile);
    if (outputFile.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    // In a file of 20000 bytes reading begins at byte 3616, so the first line taken may be a
    // fragment.
    constexpr qint64 kTail = 16 * 1024;
    if (file.size() > kTail)
        file.seek(file.size() - kTail);
    static const QRegularExpression lineEnd(QStringLiteral("[\r\n]+"));
    QStringList lines;
    for (const QString& line : QString::fromUtf8(file.read(kTail)).split(lineEnd)) {
        const QString text = line.trimmed();
        if (!text.isEmpty())
            lines << text.left(kMaxLineChars);
    }
    // Of 10 lines, mid(2) keeps the last 8; with 5 lines the start is held at 0.
    return lines.mid(qMax<qsizetype>(0, lines.size() - kLastLines));
}

TQSLReport ReportOf(const TQSLRun::Outcome& outcome)
{
    if (!outcome.started)
        return {QStringLiteral("TQSL could not be started."), QStringLiteral("Could not start TQSL:\n") + outcome.error};
    if (outcome.succeeded())
        return {QStringLiteral("TQSL finished the upload to LoTW."), {}};
    const QString ending = outcome.crashed
                               ? QStringLiteral("TQSL stopped unexpectedly, without an exit code")
                               : QStringLiteral("TQSL ended with exit code %1").arg(outcome.exitCode);
    QString message = ending + QStringLiteral(": the contacts may not have reached LoTW. Nothing was marked; "
                                              "they are offered again until a LoTW report lists them.");
    if (!outcome.lastLines.isEmpty())
        message += QStringLiteral("\n\nLast lines from TQSL:\n") + outcome.lastLines.join(QLatin1Char('\n'));
    return {ending + QStringLiteral(": the upload did not finish."), message};
}

} // namespace logbooks
