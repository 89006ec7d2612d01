// The flag dialog opened from a Status-cell press, and the one-row apply
// that the dialog and the Cards menu's set and clear commands use. What is
// flagged is the current contact (the dialog's contact made current first),
// and whether it needs it comes from its flags as stored; the rows shown
// only follow.
#include "mainwindow/Window1.h"

#include "core/modLog.h"
#include "core/Ui.h"
#include "mainwindow/ContactListGuard.h"
#include "mainwindow/ContactListModel.h"
#include "mainwindow/ContactListView.h"
#include "status/wndQSOFlag.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QScopeGuard>
#include <algorithm>

namespace {

constexpr int kStatusColumn = 6;

} // namespace

qint64 Window1::PendingQSOFlagContact() const
{
    // A press records its contact; a pending row set without one stands
    // for the contact on it now.
    return mPendingQSOFlagKey > 0 ? mPendingQSOFlagKey : lbContacts->contactModel()->rowTag(mPendingQSOFlagRow);
}

void Window1::tmrShowQSOFlag_Action()
{
    ContactListGuard::Guarded(QStringLiteral("Flag dialog"), [&] {
        if (mQSOFlagDialogOpen || mPendingQSOFlagRow < 0)
            return;
        // The contact pressed, by its key: the rows may have been read again
        // since the press (a write elsewhere), and again while the dialog
        // is up.
        const qint64 key = PendingQSOFlagContact();
        const int row = key > 0 ? lbContacts->contactModel()->findKey(key) : -1;
        if (row < 0) {
            mPendingQSOFlagRow = -1;
            mPendingQSOFlagKey = 0;
            return;
        }
        mQSOFlagDialogOpen = true;
        const auto idle = qScopeGuard([this] {
            mPendingQSOFlagRow = -1;
            mPendingQSOFlagKey = 0;
            mQSOFlagDialogOpen = false;
        });
        const QString flag = StatusTextToQSOFlag(StoredStatusText(key));
        SelectHeldRow(row, false);
        lbContacts->viewport()->update();
        QCoreApplication::processEvents();

        wndQSOFlag dialog(flag, this);
        ui::seam().exec(dialog);
        if (dialog.SelectedFlag.compare(flag, Qt::CaseInsensitive) != 0)
            ApplyQSOFlagToContact(key, dialog.SelectedFlag);
        // The contact's row now; after a removal under "Exclude Sent", the
        // next contact's, which took its place.
        const int now = lbContacts->contactModel()->findKey(key);
        UpdateContactFromRow(now >= 0 ? now : lbContacts->currentRow());
    });
}

void Window1::ApplyQSOFlagToContact(qint64 key, const QString& flag)
{
    // Made the selection alone and the current contact, then flagged as the
    // flag command flags it: if the search still keeps it. A contact no
    // longer among the rows held is left as it is.
    const int row = key > 0 ? lbContacts->contactModel()->findKey(key) : -1;
    if (row < 0)
        return;
    SelectHeldRow(row, false);
    // Its row read before another program's write may show it still.
    if (HeldRowsStale() && MatchingNowOf({key}).empty())
        return;
    ApplyQSOFlagToCurrentRow(flag);
}

void Window1::ApplyQSOFlagToCurrentRow(const QString& flag)
{
    // The current contact, whose card is shown, wherever its row is;
    // decided by its flags as stored: its row may have been read before
    // another program changed them.
    const qint64 key = CurrentContactKey();
    if (key <= 0)
        return;
    const QString wanted = QSOFlagToStatusText(flag);
    if (StoredStatusText(key).compare(wanted, Qt::CaseInsensitive) == 0)
        return;
    modLog::Debug(QStringLiteral("Updating record"));
    UpdateQSOFlag(key, flag); // reports its own failure; the row follows regardless
    // Not among the rows held (a far move): the card alone follows.
    const int row = ContactRow();
    const bool redrawn = row >= 0 && ShowQSOFlagOnRow(row, key, flag);
    modLog::Debug(QStringLiteral("Updating record complete"));
    if (!redrawn)
        RefreshCard();
    // The write noticed at once: the count and "Records:" follow it.
    RecountIfLogChanged();
}

bool Window1::ShowQSOFlagOnRow(int row, qint64 key, const QString& flag)
{
    if (chkExclude->isChecked() && !flag.isEmpty()) {
        // The contact has left the filtered list: its neighbour takes its place.
        lbContacts->removeRow(row);
        if (lbContacts->rowCount() == 0) {
            SelectFirstRowIfAny();
            return false;
        }
        SelectHeldRow(std::min(row, lbContacts->rowCount() - 1), false); // makes it current, its card drawn
        return true;
    }
    lbContacts->setCellText(row, kStatusColumn, QSOFlagToStatusText(flag));
    if (key != PriKey)
        return false;
    UpdateContactFromRow(row); // the current contact: its card shows the flag
    return true;
}
