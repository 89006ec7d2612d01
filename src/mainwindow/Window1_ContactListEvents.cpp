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

// Over the list while contacts a click or key would have selected stay out.
const QString kRefusedSelectionNote =
    QStringLiteral("Contacts that no longer match the search were not selected: "
                   "the rows shown were read before the log last changed.");
// Over the list while a Shift range across pages is being made.
const QString kRangeNote = QStringLiteral("Selecting the contacts of the range.");
const QString kInputsAfterRangeNote = QStringLiteral("The clicks and keys made meanwhile follow once it is selected.");

} // namespace

void Window1::lbContacts_SelectionChanged()
{
    Guarded(QStringLiteral("Selection"), [&] {
        modLog::Write(QStringLiteral("Moving between rows.."));
        if (SelectionWorkHeld())
            return;
        // The selection counted, not the rows painted selected: a row
        // Ctrl+clicked far from the others is one of two.
        const qint64 selected = SelectedCountShown();
        if (selected > 1) {
            UpdateProcessStatus();
            return;
        }
        btnSendEmail->setText(QStringLiteral("Send"));
        // No lookup for a row that shows no call sign.
        const int row = lbContacts->selectedRowIndex();
        if (selected == 1 && (row < 0 || !lbContacts->cellText(row, 1).trimmed().isEmpty()))
            RestartLookupTimer();
        UpdateProcessStatus();
    });
}

bool Window1::SelectionWorkHeld() const
{
    return mSearchInProgress || mBatchRunning || mSuppressSelectionWork || mChangingSelectionPage || mIsLoading;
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
        if (!ContactListView::cursorActionOf(key))
            return;
        // The list moves among the rows it holds: read before a write, they
        // may show a contact since deleted.
        RefreshStaleHeldRows();
        // Ctrl alone moves the keyboard's row, not the current contact.
        if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::ShiftModifier))
            return;
        tmrUpdateSelection->setSingleShot(true);
        tmrUpdateSelection->setInterval(1);
        tmrUpdateSelection->start();
    });
    return used;
}

void Window1::lbContacts_CurrentMoved(int row, Qt::KeyboardModifiers modifiers)
{
    Guarded(QStringLiteral("Selection"), [&] {
        if (SelectionWorkHeld())
            return;
        // Shift ranges from the anchor; Ctrl moves the keyboard's row alone,
        // from which a Shift range then runs.
        if (modifiers & Qt::ShiftModifier)
            SelectByInput(ContactSelection::Input::Range, row);
        else if (modifiers & Qt::ControlModifier)
            WhenRangeMade([this, key = lbContacts->rowTag(row)] { Selection().setAnchor(key); });
        else
            // A plain move selects one row, as a plain click does: keys kept
            // from pages out of sight must not ride along into a batch send.
            SelectByInput(ContactSelection::Input::Only, row);
    });
}

void Window1::lbContacts_SpacePressed(int row, Qt::KeyboardModifiers modifiers)
{
    Guarded(QStringLiteral("Selection"), [&] {
        if (!SelectionWorkHeld())
            SelectByInput(modifiers & Qt::ControlModifier ? ContactSelection::Input::Toggle
                                                          : ContactSelection::Input::Add,
                          row);
    });
}

void Window1::tmrUpdateSelection_Action()
{
    Guarded(QStringLiteral("Selection"), [&] {
        // The row keyed is the current contact, as a row clicked is, unless
        // it could not join the selection: once a range it ends is whole.
        if (mRange) {
            tmrUpdateSelection->start();
            return;
        }
        const int row = lbContacts->currentRow();
        if (row >= 0 && Selection().contains(lbContacts->rowTag(row)))
            UpdateContactFromRow(row);
    });
}

bool Window1::lbContacts_CellPressed(int row, int column, int, int)
{
    bool handled = false;
    Guarded(QStringLiteral("Selection"), [&] {
        if (row < 0 || column != ContactListModel::kFirstTaggedColumn)
            return;
        // The Status cell opens the flag dialog instead of selecting the row.
        handled = true;
        if (mQSOFlagDialogOpen)
            return;
        mPendingQSOFlagRow = row;
        mPendingQSOFlagKey = lbContacts->contactModel()->rowTag(row);
        tmrShowQSOFlag->setSingleShot(true);
        tmrShowQSOFlag->start();
    });
    return handled;
}

bool Window1::lbContacts_MouseDown(int, int, Qt::KeyboardModifiers)
{
    return mChangingSelectionPage || mIsLoading;
}

bool Window1::lbContacts_RowPressed(int row, Qt::KeyboardModifiers modifiers)
{
    bool drags = false;
    Guarded(QStringLiteral("Selection"), [&] {
        if (SelectionWorkHeld())
            return;
        const bool shift = modifiers & Qt::ShiftModifier;
        const bool ctrl = modifiers & Qt::ControlModifier;
        if (row < 0) {
            // Below the last row a plain click selects nothing.
            if (!shift && !ctrl)
                Selection().clear();
            return;
        }
        using Input = ContactSelection::Input;
        const bool refused = SelectByInput(shift ? Input::Range : ctrl ? Input::Toggle : Input::Only, row);
        // The row clicked is the current contact, unless it could not join;
        // a drag then runs on from it.
        drags = !refused || Selection().contains(lbContacts->rowTag(row));
        if (drags)
            UpdateContactFromRow(row);
    });
    return drags;
}

void Window1::lbContacts_RowDragged(int row, Qt::KeyboardModifiers modifiers)
{
    Guarded(QStringLiteral("Selection"), [&] {
        if (SelectionWorkHeld())
            return;
        // From the row pressed (the anchor) to the row reached; with Ctrl
        // those rows follow the row pressed, in or out of the selection.
        using Input = ContactSelection::Input;
        const bool leaves = (modifiers & Qt::ControlModifier) && !Selection().contains(Selection().anchor());
        SelectByInput(leaves ? Input::RemoveRange : Input::Range, row);
    });
}

bool Window1::SelectByInput(ContactSelection::Input input, int row)
{
    ListRowInput in{input, lbContacts->heldKeys(), mHeldStamp, row};
    using Input = ContactSelection::Input;
    const bool ranged = input == Input::Range || input == Input::RemoveRange;
    // While a range is being made: a plain input ends it (that contact
    // alone); another range from the anchor replaces it; any other input
    // builds on it, and is made once it is whole, in turn.
    if (mRange && input == Input::Only)
        DropRange();
    if (mRange && !(ranged && mAfterRange.isEmpty())) {
        WhenRangeMade([this, in] { MakeRowInput(in); });
        return false;
    }
    mRange.reset();
    return MakeRowInput(in);
}

void Window1::NoteRefusedSelection(bool refused)
{
    mSelectionRefused = refused;
    ShowListNote();
}

void Window1::ShowListNote()
{
    QStringList note;
    if (mMoveAfterCount)
        note << QStringLiteral("Counting the matching contacts: the list goes there once they are counted.");
    if (mSelectionRefused)
        note << kRefusedSelectionNote;
    if (mRange)
        note << (mAfterRange.isEmpty() ? kRangeNote : kRangeNote + QStringLiteral(" ") + kInputsAfterRangeNote);
    lbContacts->setNote(note.join(u'\n'));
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
