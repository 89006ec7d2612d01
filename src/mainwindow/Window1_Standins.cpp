// Stand-ins for services whose subsystems have not landed yet. Each owner
// moves its function into its own folder when it builds the real one.
#include "mainwindow/Window1.h"

#include "core/App.h"
#include "database/NeighbourDeclarations.h"

void Window1::StartInitialLoad()
{
    if (App().db())
        ReloadContacts();
}

void Window1::ReloadContacts()
{
    ResetAndLoadFirstPage();
    UpdateProcessStatus();
    UpdateImportCheckpoint();
}

void Window1::ResetAndLoadFirstPage() {}
void Window1::UpdateProcessStatus() {}
void Window1::UpdateImportCheckpoint() {}
QString Window1::CleanSpecialChars(const QString& text) const { return text; }
void Window1::DoLayout() {}
void Window1::ApplySettingsToUI() {}
void Window1::ShowFlashStatus(const QString&) {}
void Window1::PumpUI() {}
void Window1::ApplySavedSort() {}
void Window1::SetupColumns() {}
void Window1::UpdateContactFromRow(int) {}
qint64 Window1::SelectedPriKey() { return 0; }
QList<qint64> Window1::SelectedPriKeys() { return {}; }
void Window1::RefreshContactsAndSelect(qint64) { ReloadContacts(); }
QString Window1::QSOFlagToStatusText(const QString& flags) const { return flags; }
void Window1::InitQRZClient() {}
void Window1::tmrLookupTimer_Action() {}
void Window1::StartWSJTListener() {}
void Window1::StopWSJTListener() {}
void Window1::tmrFlashStatus_Action() {}
void Window1::tmrLayout_Action() {}
void Window1::tmrUpdateSelection_Action() {}
void Window1::tmrSearchDebounce_Action() {}
void Window1::sbContacts_ValueChanged() {}
void Window1::sfSearch_TextChanged() {}
void Window1::sfSearch_Pressed() {}
void Window1::chkExclude_ValueChanged() {}
void Window1::btnEditRecord_Pressed() {}
void Window1::tmrShowQSOFlag_Action() {}
void Window1::tmrWSJTStatus_Action() {}
void Window1::btnSendEmail_Pressed() {}
void Window1::btnPOTA_Pressed() {}

// The file locations window (application core).
wndFileLocations::wndFileLocations(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("File Locations"));
}
void wndFileLocations::SetPaths(const QString&, const QString&, const QString&) {}
