// Scrolling the contact list: the external scroll bar spans the whole
// filtered log while the list holds one page (or the pages appended to it).
#include "mainwindow/Window1.h"

#include "core/App.h"
#include "mainwindow/ContactListGuard.h"
#include "mainwindow/ContactListModel.h"
#include "mainwindow/ContactListView.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <limits>

using ContactListGuard::Guarded;

namespace {

qint64 PageStartOf(qint64 row, qint64 pageSize) { return pageSize > 0 ? row / pageSize * pageSize : 0; }

} // namespace

int Window1::VisibleRowCount()
{
    int h = lbContacts->defaultRowHeight();
    if (h < 1)
        h = 18;
    const int height = lbContacts->height();
    if (height < 4 * h)
        return 15;
    int n = height / h;
    if (!lbContacts->horizontalHeader()->isHidden())
        --n;
    return qMax(n, 5);
}

void Window1::ClampScrollPosition()
{
    const int maxPos = qMax(0, lbContacts->rowCount() - VisibleRowCount());
    const int pos = lbContacts->scrollPosition();
    if (pos > maxPos)
        lbContacts->setScrollPosition(maxPos);
    else if (pos < 0)
        lbContacts->setScrollPosition(0);
}

void Window1::SetScrollBarValue(qint64 value)
{
    const QScopedValueRollback programChange(mSuppressScrollSync, true);
    sbContacts->setValue(int(value));
}

qint64 Window1::LastTopRow() { return qMax<qint64>(0, mTotalRows - qMax(VisibleRowCount(), 1)); }

Window1::PageSpan Window1::PageShowing(qint64 top)
{
    const qint64 start = PageStartOf(top, mPageSize);
    return {start, qMax(mPageSize, top + VisibleRowCount() - start)};
}

void Window1::SwitchToPage(qint64 start, qint64 count)
{
    lbContacts->removeAllRows();
    mPageOffset = start;
    mHasMore = true;
    mIsLoading = false;
    LoadNextPage(count);
}

void Window1::AppendFollowingPage()
{
    // Far down, it waits for the count running aside like any far read
    // (counted anew first when the log changed).
    RecountIfLogChanged();
    if (CountRunsAside() && (mHeldStart + lbContacts->rowCount() > mNearRows || mFarCandidatesPending))
        return;
    const qint64 previousOffset = mPageOffset;
    mPageOffset = mHeldStart + lbContacts->rowCount();
    if (!LoadNextPage())
        mPageOffset = previousOffset;
}

void Window1::HoldRowsThrough(qint64 end)
{
    // A view that starts near the end of a page reaches into the next one;
    // without its rows the last contacts could never be shown at the top
    // positions the bar allows.
    if (mHasMore && !mIsLoading && lbContacts->rowCount() > 0
        && end > mHeldStart + lbContacts->rowCount())
        AppendFollowingPage();
}

bool Window1::HeldRowsStale()
{
    return lbContacts->rowCount() > 0 && App().db() && dbstamp::Of(*App().db()) != mHeldStamp;
}

void Window1::RefreshStaleHeldRows()
{
    if (mIsLoading || !HeldRowsStale())
        return;
    // The row the keys move from stays current where it is read again; one
    // since deleted leaves its place current.
    const QModelIndex current = lbContacts->currentIndex();
    const qint64 currentKey = current.isValid() ? lbContacts->rowTag(current.row()) : 0;
    const qint64 currentPlace = current.isValid() ? mHeldStart + current.row() : -1;
    JumpToTopRow(mHeldStart + lbContacts->scrollPosition());
    int row = currentKey > 0 ? lbContacts->contactModel()->findKey(currentKey) : -1;
    if (row < 0 && currentPlace >= 0 && lbContacts->rowCount() > 0)
        row = int(std::clamp<qint64>(currentPlace - mHeldStart, 0, lbContacts->rowCount() - 1));
    if (row >= 0)
        lbContacts->selectionModel()->setCurrentIndex(lbContacts->model()->index(row, current.column()),
                                                      QItemSelectionModel::NoUpdate);
}

void Window1::sbContacts_ValueChanged()
{
    Guarded(QStringLiteral("Scrolling"), [&] {
        if (mSuppressScrollSync || mIsLoading)
            return;
        // Taken before anything is counted anew, which sets the bar's range.
        JumpToTopRow(sbContacts->value());
    });
}

void Window1::JumpToTopRow(qint64 row)
{
    if (mIsLoading)
        return;
    // The last row is that of the log as it is now; while it is counted
    // again, the total known before stands, unless a far move waits for a
    // count that reads the search index's keys.
    RecountIfLogChanged(true);
    if (row > mNearRows)
        FinishCheapCount();
    // A move onto the last screen known is a move to the end: while the
    // list is counted that end may still move. A row past it (aimed in the
    // list as another program left it) is made again once the count or the
    // write's taking in has ended, clamped to the end then.
    const bool toEnd = row >= LastTopRow() && row < LastTopRow() + VisibleRowCount();
    const qint64 aimed = std::max<qint64>(row, 0);
    row = std::clamp<qint64>(row, 0, LastTopRow());
    const bool reads = row < mHeldStart || row >= mHeldStart + lbContacts->rowCount() || HeldRowsStale();
    if (!reads) {
        DropMoveAfterCount();
    } else if (WaitsForCount(PageShowing(row).start, [this, aimed, toEnd] {
                   JumpToTopRow(toEnd ? std::numeric_limits<qint64>::max() : aimed);
               })) {
        SetScrollBarValue(row);
        return;
    }
    // A row among the rows held only scrolls the list, unless they were
    // read before a write; any other row loads its page, and the next one
    // with it when the screen reaches into it (read far from an end, each
    // page would pass the same rows again).
    for (int pass = 0; pass < 2; ++pass) {
        const PageSpan page = PageShowing(row);
        if (row < mHeldStart || row >= mHeldStart + lbContacts->rowCount())
            SwitchToPage(page.start, page.count);
        else if (HeldRowsStale())
            ReplaceHeldRows(page.start, page.count);
        // The page read may have met the end before a running count did:
        // the list shows that end (its page when the row lies before).
        const qint64 atEnd = std::clamp<qint64>(row, 0, LastTopRow());
        if (atEnd == row)
            break;
        row = atEnd;
    }
    HoldRowsThrough(row + VisibleRowCount());
    const qint64 p = qMax<qint64>(0, row - mHeldStart);
    if (lbContacts->rowCount() == 0)
        return;
    lbContacts->setScrollPosition(int(qMin<qint64>(p, lbContacts->rowCount() - 1)));
    SetScrollBarValue(row);
}

void Window1::SyncExternalScrollBar()
{
    if (mSuppressScrollSync)
        return;
    const qint64 v = std::clamp<qint64>(lbContacts->scrollPosition() + mHeldStart,
                                        sbContacts->minimum(), qMax(sbContacts->minimum(), sbContacts->maximum()));
    SetScrollBarValue(v);
}

bool Window1::lbContacts_MouseWheel(int, int, int, int deltaY)
{
    bool consumed = false;
    Guarded(QStringLiteral("Scrolling"), [&] {
        if (mIsLoading) {
            consumed = true;
            return;
        }
        // Every branch below that reads rows waits for matches brought up
        // to date aside.
        RecountIfLogChanged(true);
        // A sideways wheel or swipe scrolls the columns, never the pages.
        const int rows = lbContacts->rowCount();
        if (rows == 0 || deltaY == 0)
            return;
        const bool up = deltaY < 0;
        const int visible = qMax(VisibleRowCount(), 1);
        const int top = lbContacts->scrollPosition();
        const qint64 absolute = top + mHeldStart;
        if (up && top <= 0 && absolute > 0) {
            JumpToTopRow(qMax<qint64>(0, absolute - mPageSize));
            consumed = true;
        } else if (!up && top >= rows - visible && rows + mHeldStart < mTotalRows) {
            const qint64 next = mHeldStart + rows;
            const qint64 last = qMax<qint64>(0, PageStartOf(mTotalRows - 1, mPageSize));
            consumed = true;
            if (!LoadContactPagePreservingSelection(qMin(next, last)))
                return;
            lbContacts->setScrollPosition(0);
            QTimer::singleShot(1, this, [this] {
                Guarded(QStringLiteral("Scrolling"), [&] { SyncExternalScrollBar(); });
            });
        } else if (HeldRowsStale()) {
            // The list scrolls by its own step, among rows read after the write.
            JumpToTopRow(absolute);
        }
    });
    return consumed;
}

void Window1::lbContacts_MouseUp(int, int)
{
    QTimer::singleShot(1, this, [this] {
        Guarded(QStringLiteral("Loading more contacts"), [&] { CheckLazyLoad(); });
    });
}

void Window1::CheckLazyLoad()
{
    if (!mAllowScrollLoad || mIsLoading || !mHasMore)
        return;
    if (lbContacts->rowCount() == 0)
        return;
    // Rows read before a write may have moved: the page that follows them
    // could repeat one or leave one out.
    RefreshStaleHeldRows();
    const int rows = lbContacts->rowCount();
    if (rows == 0 || !mHasMore)
        return;
    if (lbContacts->scrollPosition() + VisibleRowCount() < rows - 35)
        return;
    // Append the page that follows the rows held; the rows held stay.
    AppendFollowingPage();
    SyncExternalScrollBar();
}
