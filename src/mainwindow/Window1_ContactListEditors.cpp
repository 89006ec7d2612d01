// Opening the windows that edit contacts: the standard logger from the Log
// button, the record editor on a contact and the bulk editor on the
// selection.
#include "mainwindow/Window1.h"
#include "mainwindow/DialogPlacement.h"

#include "core/Ui.h"
#include "mainwindow/ContactListGuard.h"
#include "mainwindow/ContactListView.h"
#include "recordeditor/ContactStore.h"

void Window1::btnEditRecord_Pressed()
{
    ContactListGuard::Guarded(QStringLiteral("Opening the logger"), [&] {
        // One logger at a time: a second press brings it to the front.
        if (mStandardLogger) {
            mStandardLogger->show();
            mStandardLogger->raise();
            mStandardLogger->activateWindow();
            return;
        }
        mStandardLogger = CreateStandardLogger();
        if (mStandardLogger)
            mStandardLogger->show();
    });
}

void Window1::OpenADIFEditor()
{
    if (lbContacts->rowCount() == 0) {
        ui::Message(QStringLiteral("There is no record to edit."));
        return;
    }
    // The current contact, whose card is shown, wherever its row is; the
    // selection stays as it is.
    const qint64 key = CurrentContactKey();
    if (key < 1) {
        ui::Message(QStringLiteral("Please select a record to edit."));
        return;
    }
    if (!recordeditor::ContactStore::ReadFlags(key)) {
        ui::Message(QStringLiteral("Unable to locate record ") + QString::number(key));
        return;
    }
    if (const int row = ContactRow(); row >= 0) {
        lbContacts->setScrollPosition(row);
        SyncExternalScrollBar();
    }
    ShowADIFDBEditor(key, false);
}

void Window1::OpenADIFEditor(qint64 priKey, bool refreshDuplicateReview)
{
    if (priKey > 0 && !LoadPageContainingPK(priKey)) {
        ui::Message(QStringLiteral("Unable to locate record ") + QString::number(priKey));
        return;
    }
    ShowADIFDBEditor(priKey, refreshDuplicateReview);
}

void Window1::OpenEditSelectedQSOs()
{
    const std::optional<QList<qint64>> keys = SelectedKeysChecked();
    if (!keys)
        return;
    if (keys->size() < 2) {
        ui::Message(QStringLiteral("Please select two or more QSOs."));
        return;
    }
    ShowEditSelectedQSOs(*keys);
}

void Window1::CenterOverMainWindow(QWidget* window) const { dialogs::CentreOverMainWindow(*window); }
