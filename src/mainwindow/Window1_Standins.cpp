// Stand-ins for services whose subsystems have not landed yet. Each owner
// moves its function into its own folder when it builds the real one.
#include "mainwindow/Window1.h"

#include "core/Ui.h"
#include "core/modLog.h"
#include "mainwindow/ConRightPanel.h"
#include "pota/modPOTA.h"
#include "pota/wndPOTALogger.h"

void Window1::btnPOTA_Pressed() { NotImplemented(QStringLiteral("POTA Logger")); }
void Window1::StartLogger() {}
void Window1::StartPOTAAnalysis() {}

// The POTA logger (built with the POTA logger).
void wndPOTALogger::UpdatePOTACount() {}
