#pragma once
// Small facilities that differ between desktop systems: the locale's
// date-time text used by the debug log and the lock file, the name of the
// running system, the developer's diagnostic output, a fixed-pitch face, and
// the web views' sandbox for the root user.
#include <QDateTime>
#include <QFont>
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

// Whether such a request has come (set by the signal itself, before the event
// loop hears of it): long work that holds the loop, such as the start-up's
// upgrades of a large log, ends at it. endIfQuitRequested throws QuitSignal
// then. forgetQuitRequest is for tests that go on after a quit.
bool quitRequested();
void endIfQuitRequested();
void forgetQuitRequest();
// What the signal handler marks, for tests that play a signal's arrival.
void noteQuitRequest();

// A font whose face is fixed pitch whatever the machine has installed:
// `preferred` when it is installed and fixed pitch, else the desktop's fixed
// font when its face truly is fixed pitch (fontconfig's "monospace" may
// resolve to a proportional face), else the first installed fixed-pitch
// family. Only when none is installed is the desktop's fixed font returned
// as it is.
QFont fixedPitchFont(const QString& preferred = {});

// The web views' engine ends the whole process when it is started by the
// root user with its sandbox on; for a root process the sandbox protects
// nothing. Run before the application object exists: for root it switches
// the sandbox off through the engine's environment and returns true.
bool prepareWebEngineSandbox();
// True when prepareWebEngineSandbox switched the sandbox off in this run.
bool webEngineSandboxOff();

} // namespace platform
