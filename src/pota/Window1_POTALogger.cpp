// The main window's way into the POTA logger: the "POTA" button and the
// menu command "Logger".
#include "mainwindow/Window1.h"

#include "core/Errors.h"
#include "core/Ui.h"
#include "pota/modPOTA.h"
#include "pota/wndPOTALogger.h"

void Window1::btnPOTA_Pressed() { StartLogger(); }

void Window1::StartLogger()
{
    if (wndPOTALogger* open = modPOTA::CurrentLogger) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    auto* logger = new wndPOTALogger();
    try {
        logger->Event_Opening();
    } catch (const std::exception& e) {
        delete logger;
        ui::Message(QStringLiteral("Could not open the POTA Logger:\n") + errorText(e), this);
        return;
    }
    logger->show();
}
