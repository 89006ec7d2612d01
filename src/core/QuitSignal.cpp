// The end of the program at the system's request (SIGTERM at log-out or from
// `kill`, SIGINT, SIGHUP): no window may keep it running.
#include "core/App.h"

#include "core/Errors.h"
#include "core/Platform.h"
#include "core/modLog.h"
#include "mainwindow/Window1.h"

#include <QWidget>

void Application::InstallQuitSignals()
{
    platform::onQuitRequest([this] { QuitOnSignal(); });
}

namespace {

// A window that still refuses goes all the same.
void closeOrHide(QWidget* window)
{
    if (!window->close())
        window->hide();
}

void closeEveryWindow()
{
    Window1* main = Window1::existing();
    if (main)
        main->EndWorkForQuit();
    // The other windows first (a modal one ends its loop as it closes),
    // the main window last: its closing saves the settings.
    for (int left = 1000; left > 0; --left) {
        QWidget* next = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w != main) {
                next = w;
                break;
            }
        }
        if (!next)
            break;
        closeOrHide(next);
    }
    if (main && main->isVisible())
        closeOrHide(main);
}

} // namespace

void Application::QuitOnSignal()
{
    if (!mQuitting) {
        mQuitting = true;
        // Nothing on the way may keep the program from ending: a log that
        // can't be written (the data folder gone), a window that fails to
        // close.
        modLog::TryWrite(QStringLiteral("Quit signal received: closing every window."), true);
        try {
            closeEveryWindow();
        } catch (const std::exception& e) {
            modLog::TryWrite(QStringLiteral("Closing the windows at the quit signal failed: ") + errorText(e), true);
        } catch (...) {
        }
    }
    // Every event loop ends, nested ones (a dialog's) included.
    QCoreApplication::exit(0);
}
