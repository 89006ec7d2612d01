#pragma once
// Small facilities that differ between desktop systems: the locale's
// date-time text used by the debug log and the lock file, the name of the
// running system, and the developer's diagnostic output.
#include <QDateTime>
#include <QString>
#include <functional>

namespace platform {

// The local date and time in the user's locale, date and time with seconds
// (the "medium" styles; QLocale has none of its own).
QString mediumDateTime(const QDateTime& when = QDateTime::currentDateTime());

// The running system's name for log banners ("Linux", "FreeBSD", ...).
QString systemName();

// One line for an attached debugger or a terminal; never shown to the user.
void debuggerOutput(const QString& line);

// The system's requests to end the program (SIGTERM at log-out or from
// `kill`, SIGINT, SIGHUP) call `quit` on the user-interface thread instead
// of killing the program, so that its closing still runs.
void onQuitRequest(std::function<void()> quit);

} // namespace platform
