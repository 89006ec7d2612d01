#include "core/Platform.h"

#include "core/Errors.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLocale>
#include <QSocketNotifier>
#include <QSysInfo>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

// The short date format with a four-digit year, and the short time format
// with seconds: close to the medium styles of other systems. Worked out once
// (every debug-log line is stamped with them).
struct MediumFormats {
    QLocale locale = QLocale::system();
    QString date;
    QString time;

    MediumFormats()
    {
        date = locale.dateFormat(QLocale::ShortFormat);
        if (!date.contains(QLatin1String("yyyy")))
            date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        time = locale.timeFormat(QLocale::ShortFormat);
        if (!time.contains(QLatin1Char('s'))) {
            const int minutes = time.indexOf(QLatin1String("mm"));
            if (minutes >= 0)
                time.insert(minutes + 2, QLatin1String(":ss"));
        }
    }
};

} // namespace

QString mediumDateTime(const QDateTime& when)
{
    static const MediumFormats formats;
    return formats.locale.toString(when.date(), formats.date) + QLatin1Char(' ')
           + formats.locale.toString(when.time(), formats.time);
}

QString systemName()
{
    QString name = QSysInfo::kernelType();
    if (name.isEmpty())
        return QStringLiteral("Unknown");
    name[0] = name[0].toUpper();
    return name;
}

namespace {

int gSignalPipe[2] = {-1, -1};
// Set by the handler itself: work that holds the event loop sees it at once.
volatile std::sig_atomic_t gQuitRequested = 0;

void signalHandler(int)
{
    gQuitRequested = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[0], &byte, 1);
}

} // namespace

bool quitRequested() { return gQuitRequested != 0; }

void forgetQuitRequest() { gQuitRequested = 0; }

void noteQuitRequest() { gQuitRequested = 1; }

void endIfQuitRequested()
{
    if (quitRequested())
        throw QuitSignal{};
}

void onQuitRequest(std::function<void()> quit)
{
    if (gSignalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(gSignalPipe[1], QSocketNotifier::Read,
                                         QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [quit = std::move(quit)] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(gSignalPipe[1], &byte, 1);
        quit();
    });
    struct sigaction action {};
    action.sa_handler = signalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

void debuggerOutput(const QString& line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

namespace {

// The face that is drawn for the family, not only the one asked for.
bool drawsFixedPitch(const QString& family)
{
    if (family.isEmpty() || !QFontDatabase::isFixedPitch(family))
        return false;
    const QFontInfo drawn{QFont(family)};
    // A family the database lists twice is named with its foundry in brackets.
    const QString bare = family.section(QStringLiteral(" ["), 0, 0);
    return drawn.fixedPitch() && drawn.family().compare(bare, Qt::CaseInsensitive) == 0;
}

QString fixedPitchFamily(const QString& preferred)
{
    if (drawsFixedPitch(preferred))
        return preferred;
    const QString desktop = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
    if (drawsFixedPitch(desktop))
        return desktop;
    // Debian's own fixed face first (installed with the program), then any.
    if (drawsFixedPitch(QStringLiteral("DejaVu Sans Mono")))
        return QStringLiteral("DejaVu Sans Mono");
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families) {
        if (!QFontDatabase::isPrivateFamily(family) && drawsFixedPitch(family))
            return family;
    }
    return {};
}

bool gSandboxOff = false;

} // namespace

QFont fixedPitchFont(const QString& preferred)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QString family = fixedPitchFamily(preferred);
    if (!family.isEmpty())
        font.setFamily(family);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

bool prepareWebEngineSandbox()
{
    if (::getuid() != 0 && ::geteuid() != 0)
        return false;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    gSandboxOff = true;
    return true;
}

bool webEngineSandboxOff() { return gSandboxOff; }

} // namespace platform
