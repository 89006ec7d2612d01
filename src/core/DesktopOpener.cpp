#include "core/DesktopOpener.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace ui {
namespace {

const QString kDefaultOpener = QStringLiteral("xdg-open");
QString gOpener;

QString shownName(const QString& program) { return QFileInfo(program).fileName(); }

} // namespace

void SetOpenerProgram(const QString& program) { gOpener = program; }

QString OpenerProgram() { return gOpener.isEmpty() ? kDefaultOpener : gOpener; }

QString OpenerExitReason(const QString& program, int exitCode)
{
    QString what;
    switch (exitCode) { // the codes xdg-open documents
    case 1:
        what = QStringLiteral("The desktop's opener did not understand the request");
        break;
    case 2:
        what = QStringLiteral("The file does not exist");
        break;
    case 3:
        what = QStringLiteral("No program on this desktop is set to open it");
        break;
    case 4:
        what = QStringLiteral("The program for it failed to open it");
        break;
    default:
        what = QStringLiteral("The desktop's opener failed");
        break;
    }
    return what + QStringLiteral(" (%1 exit code %2).").arg(shownName(program)).arg(exitCode);
}

void RunOpener(const QUrl& url, std::function<void(const QString& failure)> done)
{
    const QString program = OpenerProgram();
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    // The opener may run the viewer itself, and the viewer may outlive this
    // program: no pipe of ours may hold it up or end it.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    const auto report = [process, done = std::move(done)](const QString& failure) {
        process->deleteLater();
        if (done)
            done(failure);
    };
    // A process that never started gives no finished signal, one that ran
    // gives no FailedToStart: each ending is reported once.
    QObject::connect(process, &QProcess::finished, process, [report, program](int code, QProcess::ExitStatus status) {
        if (status == QProcess::CrashExit)
            report(QStringLiteral("The desktop's opener %1 stopped unexpectedly.").arg(shownName(program)));
        else
            report(code == 0 ? QString() : OpenerExitReason(program, code));
    });
    // Queued: a start that fails at once must not show its box inside start().
    QObject::connect(
        process, &QProcess::errorOccurred, process,
        [report, program](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                report(QStringLiteral("The desktop's opener %1 could not be started; is the xdg-utils package installed?")
                           .arg(shownName(program)));
        },
        Qt::QueuedConnection);
    process->start();
}

} // namespace ui
