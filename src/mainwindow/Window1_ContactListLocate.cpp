// Finding a contact in the list by its key, and the reload that keeps a
// row selected after another window changed the table.
#include "mainwindow/Window1.h"

#include "core/App.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "mainwindow/ContactListModel.h"
#include "mainwindow/ContactListQuery.h"
#include "mainwindow/ContactListView.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

void Window1::SelectHeldRow(int row, bool scrollToIt)
{
    lbContacts->setSelectedRowIndex(row);
    if (scrollToIt) {
        lbContacts->setScrollPosition(row);
        SyncExternalScrollBar();
    }
}

bool Window1::SelectRowByPriKey(qint64 priKey)
{
    const int row = lbContacts->contactModel()->findKey(priKey);
    if (row < 0)
        return false;
    if (lbContacts->selectedRowIndex() != row)
        lbContacts->setSelectedRowIndex(row);
    return true;
}

bool Window1::SelectContactByPK(qint64 priKey)
{
    if (priKey < 1)
        return false;
    const int row = lbContacts->contactModel()->findKey(priKey);
    if (row < 0)
        return false;
    SelectHeldRow(row, true);
    return true;
}

bool Window1::LoadPageContainingPK(qint64 priKey)
{
    if (priKey <= 0)
        return false;
    if (SelectContactByPK(priKey))
        return true;
    if (!App().db() || mIsLoading)
        return false;
    // The contact's place is counted through the sort index, so only its
    // page is read, however far into a large log it lies.
    qint64 position = -1;
    try {
        position = PositionOfContact(priKey);
    } catch (const DbError& e) {
        ui::Message(QStringLiteral("LoadPageContainingPK failed:\n") + errorText(e));
        return false;
    }
    if (position < 0)
        return false;  // the filter hides it
    SwitchToPage(mPageSize > 0 ? position / mPageSize * mPageSize : 0);
    HoldRowsThrough(position + VisibleRowCount());
    const int row = lbContacts->contactModel()->findKey(priKey);
    if (row < 0)
        return false;  // the page could not be read, or the table changed meanwhile
    SelectHeldRow(row, true);
    return true;
}

void Window1::RefreshContactsAndSelect(qint64 priKey)
{
    if (!App().db() || mIsLoading)
        return;
    try {
        CountFilteredContacts();
    } catch (const std::exception& e) {
        ui::Message(QStringLiteral("RefreshContactsAndSelect failed:\n") + errorText(e));
        return;
    }
    SetScrollBarRange();
    if (!mCountPending && mTotalRows < 1) {
        lbContacts->removeAllRows();
        mPageOffset = 0;
        mHasMore = false;
        // Like every reload, an empty result ends in the empty-log display,
        // with nothing left selected.
        mAllMatchingSelected = false;
        mSelectedContactPKs.clear();
        ResetUIForNoContacts();
        UpdateProcessStatus();
        return;
    }
    if (!mCountPending && mPageOffset >= mTotalRows)
        mPageOffset = mPageSize > 0 ? qMax<qint64>(0, mPageSize * ((mTotalRows - 1) / mPageSize)) : 0;
    lbContacts->removeAllRows();
    mHasMore = true;
    LoadNextPage();
    if (priKey > 0 && SelectRowByPriKey(priKey)) {
        UpdateContactFromRow(lbContacts->selectedRowIndex());
        return;
    }
    const int selected = lbContacts->selectedRowIndex();
    if (selected >= 0 && selected < lbContacts->rowCount()) {
        SelectHeldRow(selected, true);
        UpdateContactFromRow(selected);
    } else if (lbContacts->rowCount() > 0) {
        SelectHeldRow(lbContacts->lastRowIndex(), true);
        UpdateContactFromRow(lbContacts->selectedRowIndex());
    }
    UpdateProcessStatus();
}
