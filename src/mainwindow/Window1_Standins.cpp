// Stand-ins for services whose subsystems have not landed yet. Each owner
// moves its function into its own folder when it builds the real one.
#include "mainwindow/Window1.h"

#include "core/Ui.h"
#include "core/modLog.h"
#include "mainwindow/ConRightPanel.h"
#include "pota/modPOTA.h"

void Window1::MapADIFFile(const QString&) {}
bool Window1::MapSelectedQSOs() { return false; }

