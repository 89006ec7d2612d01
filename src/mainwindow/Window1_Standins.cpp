// Stand-ins for services whose subsystems have not landed yet. Each owner
// moves its function into its own folder when it builds the real one.
#include "mainwindow/Window1.h"

#include "core/Ui.h"
#include "core/modLog.h"
#include "mainwindow/ConRightPanel.h"
#include "pota/modPOTA.h"
#include "pota/wndPOTALogger.h"

void Window1::btnSendEmail_Pressed() {}
void Window1::btnPOTA_Pressed() { NotImplemented(QStringLiteral("POTA Logger")); }
void Window1::StartLogger() {}
void Window1::StartPOTAAnalysis() {}
void Window1::UpdatePOTAParksDatabase() {}
void Window1::MapADIFFile(const QString&) {}
bool Window1::MapSelectedQSOs() { return false; }
void Window1::HandleSendEmailAction() {}
void Window1::RunOneTimeTestEmail() {}
void Window1::RunManualEmailEntry() {}
void Window1::SendLogFile() {}

// The card sender's batch hooks that the lookup completion calls (built with
// card e-mail). No batch runs yet: nothing is sent, and the abort does what
// it does outside a batch.
bool Window1::SendCurrentEmail(bool) { return false; }
void Window1::QueueNextBatchRecord() {}
void Window1::AbortBatchSend(const QString& reason)
{
    modLog::TryWrite(reason, true);
    mBatchRunning = false;
    mBatchWaitingForQRZ = false;
    mBatchCurrentIndex = 0;
    mQRZLookupPK = 0;
    mQRZLookupCall.clear();
    ConRightPanel1->SetProcessStatus(reason);
}

void modPOTA::EnsureInitialParkList() {}


// The POTA logger (built with the POTA logger).
void wndPOTALogger::UpdatePOTACount() {}
