#include "core/App.h"
#include "mainwindow/Window1.h"

int main(int argc, char** argv)
{
    Application app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Orvandel"));
    app.InstallQuitSignals();

    int exitCode = 0;
    // A quit signal during the start-up leaves no loop to run.
    if (app.Event_Opening() && !app.mQuitting) {
        Window1& window = Window1::instance();
        if (!window.isVisible())
            window.show();
        exitCode = app.exec();
    } else if (Window1* window = Window1::existing()) {
        // A start-up that quits after the main window opened closes it first.
        window->close();
    }
    app.Event_Closing();
    return exitCode;
}
