#pragma once
// The desktop's opener (xdg-open) run for one file or address and watched to
// its end. Starting it is not enough to know: where nothing handles the type,
// the opener starts fine and then ends with an error code.
#include <QString>
#include <QUrl>
#include <functional>

namespace ui {

// The opener program: "xdg-open" unless set otherwise (tests set a stub; an
// empty text goes back to "xdg-open").
void SetOpenerProgram(const QString& program);
QString OpenerProgram();

// Starts the opener for url (one argument, never a shell string) and returns
// at once. done runs once, from the event loop, when the opener has ended:
// with "" when it took the file or address, else with the reason.
void RunOpener(const QUrl& url, std::function<void(const QString& failure)> done);

// The reason told for an opener that ended with a code other than 0.
QString OpenerExitReason(const QString& program, int exitCode);

} // namespace ui
