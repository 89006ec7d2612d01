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
    if (scrollToIt)
        lbContacts->setScrollPosition(row);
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
    lbContacts->removeAllRows();
    mPageOffset = 0;
    mHasMore = true;
    while (mHasMore) {
        const int before = lbContacts->rowCount();
        // A load that reads nothing (no connection, a load running, an
        // error already reported) ends the walk instead of spinning on.
        if (!LoadNextPage() || lbContacts->rowCount() == before)
            return false;
        // Earlier rows were searched already; only the new page can hold it.
        const int row = lbContacts->contactModel()->findKey(priKey, before);
        if (row >= 0) {
            SelectHeldRow(row, true);
            return true;
        }
        mPageOffset += mPageSize;
    }
    return false;
}

void Window1::RefreshContactsAndSelect(qint64 priKey)
{
    if (!App().db() || mIsLoading)
        return;
    try {
        SQLite::Statement q(*App().db(),
                            ContactListQuery::CountSql(mWhereClause, QStringLiteral("RowCount"))
                                .toStdString());
        ContactListQuery::BindFilter(q, mWhereArgs);
        if (!q.executeStep())
            return;
        mTotalRows = q.getColumn("RowCount").getInt64();
    } catch (const std::exception& e) {
        ui::Message(QStringLiteral("RefreshContactsAndSelect failed:\n") + errorText(e));
        return;
    }
    SetScrollBarRange();
    if (mTotalRows < 1) {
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
    if (mPageOffset >= mTotalRows)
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
