// Stand-ins for services whose subsystems have not landed yet. Each owner
// moves its function into its own folder when it builds the real one.
#include "mainwindow/Window1.h"

#include "core/App.h"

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
QString Window1::GetQSOCardsFolder() { return {}; }
void Window1::ClearManagedQSOCardsFolder() {}
void Window1::RefreshCard() {}
QString Window1::CleanSpecialChars(const QString& text) const { return text; }
