// Stand-ins for services whose subsystems have not landed yet. Each owner
// moves its function into its own folder when it builds the real one.
#include "mainwindow/Window1.h"

#include "core/Ui.h"
#include "pota/modPOTA.h"
#include "pota/wndPOTALogger.h"

void Window1::InitQRZClient() {}
void Window1::tmrLookupTimer_Action() {}
void Window1::NewQRZUserRecord() {}
void Window1::StartWSJTListener() {}
void Window1::StopWSJTListener() {}
void Window1::canWSJTStatus_Paint(QPainter&) {}
void Window1::tmrWSJTStatus_Action() {}
void Window1::btnPOTA_Pressed() {}
void Window1::HideQRZDetails() {}
void Window1::ClearCurrentQRZRecord() {}
void Window1::ShowADIFDBEditor(qint64, bool) { NotImplemented(QStringLiteral("ADIF DB Editor")); }
QWidget* Window1::CreateStandardLogger() { NotImplemented(QStringLiteral("Logger")); return nullptr; }
void Window1::OpenZIZEdudazTest() {}
void Window1::OpenZIZEdudazLive() {}
void Window1::ToggleQRZResults() {}
// The batch's lookup: until the lookup subsystem drives it, a batch stops at
// its first contact as after any other lookup failure.
void Window1::StartQRZLookupForBatch(const QString&)
{
    if (sBatchLookupForTests) {
        sBatchLookupForTests(*this);
        return;
    }
    BatchLookupFailed(QStringLiteral("The callsign lookup is not available in this build."));
}
void Window1::RestartWSJTListener() {}
void Window1::StartLogger() {}
void Window1::StartPOTAAnalysis() {}
void Window1::UpdatePOTAParksDatabase() {}
void Window1::MapADIFFile(const QString&) {}
bool Window1::MapSelectedQSOs() { return false; }

void modPOTA::EnsureInitialParkList() {}


// The POTA logger (built with the POTA logger).
void wndPOTALogger::UpdatePOTACount() {}
