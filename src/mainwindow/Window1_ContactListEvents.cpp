// The contact list's clicks, keys, selection changes and row colours.
#include "mainwindow/Window1.h"

#include "core/modLog.h"
#include "core/modSettings.h"
#include "mainwindow/ContactListGuard.h"
#include "mainwindow/ContactListModel.h"
#include "mainwindow/ContactListView.h"

#include <QPainter>
#include <QPushButton>
#include <QTimer>

using ContactListGuard::Guarded;

namespace {

bool IsNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

} // namespace

void Window1::lbContacts_SelectionChanged()
{
    Guarded(QStringLiteral("Selection"), [&] {
        modLog::Write(QStringLiteral("Moving between rows.."));
        if (mSearchInProgress || mBatchRunning || mSuppressSelectionWork || mChangingSelectionPage
            || mIsLoading)
            return;
        const int selected = lbContacts->selectedRowCount();
        if (mAllMatchingSelected && selected != lbContacts->rowCount())
            mAllMatchingSelected = false;
        CaptureVisibleContactSelection();
        if (selected > 1) {
            UpdateProcessStatus();
            return;
        }
        btnSendEmail->setText(QStringLiteral("Send"));
        if (selected == 1
            && !lbContacts->cellText(lbContacts->selectedRowIndex(), 1).trimmed().isEmpty())
            RestartLookupTimer();
        UpdateProcessStatus();
    });
}

void Window1::lbContacts_InputHandled()
{
    Guarded(QStringLiteral("Selection"), [&] {
        if (mSearchInProgress || mBatchRunning || mSuppressSelectionWork || mChangingSelectionPage || mIsLoading)
            return;
        CaptureVisibleContactSelection();
        UpdateProcessStatus();
    });
}

bool Window1::lbContacts_KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    bool used = false;
    Guarded(QStringLiteral("Selection"), [&] {
        if ((modifiers & Qt::ControlModifier) && key == Qt::Key_A) {
            SelectAllGridRows();
            used = true;
            return;
        }
        if (!IsNavigationKey(key))
            return;
        // The list moves among the rows it holds: read before a write, they
        // may show a contact since deleted.
        RefreshStaleHeldRows();
        // A plain move selects one row, as a plain click does, so it also
        // starts a new selection across pages: keys kept from pages out of
        // sight must not ride along into a batch send.
        if (!(modifiers & (Qt::ShiftModifier | Qt::ControlModifier))) {
            mAllMatchingSelected = false;
            mSelectedContactPKs.clear();
        }
        tmrUpdateSelection->setSingleShot(true);
        tmrUpdateSelection->setInterval(1);
        tmrUpdateSelection->start();
    });
    return used;
}

void Window1::tmrUpdateSelection_Action()
{
    Guarded(QStringLiteral("Selection"), [&] {
        const int row = lbContacts->selectedRowIndex();
        if (row >= 0)
            UpdateContactFromRow(row);
    });
}

bool Window1::lbContacts_CellPressed(int row, int column, int, int)
{
    bool handled = false;
    Guarded(QStringLiteral("Selection"), [&] {
        if (row < 0)
            return;
        if (column != ContactListModel::kFirstTaggedColumn) {
            UpdateContactFromRow(row);
            return;
        }
        // The Status cell opens the flag dialog instead of selecting the row.
        handled = true;
        if (mQSOFlagDialogOpen)
            return;
        mPendingQSOFlagRow = row;
        tmrShowQSOFlag->setSingleShot(true);
        tmrShowQSOFlag->start();
    });
    return handled;
}

bool Window1::lbContacts_MouseDown(int, int, Qt::KeyboardModifiers modifiers)
{
    if (mChangingSelectionPage || mIsLoading)
        return true;
    const bool wasAllSelected = mAllMatchingSelected;
    mAllMatchingSelected = false;
    if (wasAllSelected || !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier)))
        mSelectedContactPKs.clear();
    return false;
}

bool Window1::lbContacts_PaintCellText(QPainter& g, int row, int column, const QRect& textRect)
{
    if (row < 0)
        return false;
    const QString sent = lbContacts->cellTag(row, 7).trimmed().toUpper();
    const QString rcvd = lbContacts->cellTag(row, 8).trimmed().toUpper();
    const bool isSent = sent == QLatin1String("Y");
    const bool isRcvd = rcvd == QLatin1String("Y");
    if (!isSent && !isRcvd)
        return false;
    const QColor colour = isSent && isRcvd ? modSettings::SentAndRcvdColor
                          : isSent         ? modSettings::ConfirmSentColor
                                           : modSettings::ConfirmReceivedColor;
    // Every cell of a confirmed row is drawn in the colour; only the text,
    // never the background.
    g.setPen(colour);
    const QString text = lbContacts->cellText(row, column);
    g.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               g.fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
    return true;
}
