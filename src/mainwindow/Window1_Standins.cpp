// Stand-ins for services whose subsystems have not landed yet. Each owner
// moves its function into its own folder when it builds the real one.
#include "mainwindow/Window1.h"

#include "core/Ui.h"
#include "database/NeighbourDeclarations.h"

QString Window1::CleanSpecialChars(const QString& text) const { return text; }
void Window1::DoLayout() {}
void Window1::ApplySettingsToUI() {}
void Window1::ShowFlashStatus(const QString&) {}
void Window1::PumpUI() {}
QString Window1::QSOFlagToStatusText(const QString& flags) const { return flags; }
void Window1::InitQRZClient() {}
void Window1::tmrLookupTimer_Action() {}
void Window1::StartWSJTListener() {}
void Window1::StopWSJTListener() {}
void Window1::tmrFlashStatus_Action() {}
void Window1::tmrLayout_Action() {}
void Window1::tmrShowQSOFlag_Action() {}
void Window1::tmrWSJTStatus_Action() {}
void Window1::btnSendEmail_Pressed() {}
void Window1::btnPOTA_Pressed() {}
void Window1::NotImplemented(const QString& feature)
{
    ui::Message(feature + QStringLiteral(" is not implemented yet."));
}
void Window1::ShowEditSelectedQSOs(const QList<qint64>&) { NotImplemented(QStringLiteral("Edit Selected QSOs")); }
void Window1::HideQRZDetails() {}
void Window1::ClearCurrentQRZRecord() {}
void Window1::NewQRZUserRecord() {}
void Window1::ShowADIFDBEditor(qint64, bool) { NotImplemented(QStringLiteral("ADIF DB Editor")); }
QWidget* Window1::CreateStandardLogger() { NotImplemented(QStringLiteral("Logger")); return nullptr; }

// The file locations window (application core).
wndFileLocations::wndFileLocations(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("File Locations"));
}
void wndFileLocations::SetPaths(const QString&, const QString&, const QString&) {}
