#include "core/App.h"
#include "core/Platform.h"
#include "mainwindow/Window1.h"

int main(int argc, char** argv)
{
    Application app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Orvandel"));
    platform::onQuitRequest([] {
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    });

    int exitCode = 0;
    if (app.Event_Opening()) {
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
