// The contact list's page loading, filter, count and sort order.
#include "mainwindow/Window1.h"

#include "core/App.h"
#include "core/Errors.h"
#include "core/Platform.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "core/modSettings.h"
#include "database/ListIndexes.h"
#include "mainwindow/ContactListGuard.h"
#include "mainwindow/ContactListModel.h"
#include "mainwindow/ContactListQuery.h"
#include "mainwindow/ContactListView.h"
#include "mainwindow/ContactPlaceEstimate.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace ContactListGuard {

void Report(const QString& action, const std::exception& error) { ReportFailure(action, errorText(error)); }

void ReportFailure(const QString& action, const QString& failure)
{
    if (platform::quitRequested()) {
        modLog::Write(action + QStringLiteral(" stopped by the quit signal: ") + failure, true);
        return;
    }
    modLog::Write(action + QStringLiteral(" failed: ") + failure, true);
    ui::Message(action + QStringLiteral(" failed:\n") + failure);
}

} // namespace ContactListGuard

namespace {

// Result columns of the page query, in the order of its SELECT list.
enum PageColumn {
    cPriKey, cCallsign, cContactDate, cContactTime, cBand, cMode, cQSOFlags, cQSL_Sent, cQSL_Rcvd,
    cRST_Sent, cRST_Rcvd, cFrequency, cPower, cComment, cYourPark, cTheirPark, cYourGrid,
    cTheirGrid, cLastCardSentFile, cLastCardSentTimestamp, cSatName
};

QByteArrayView columnText(SQLite::Statement& q, int column)
{
    const SQLite::Column c = q.getColumn(column);
    return QByteArrayView(c.getText(), c.getBytes());
}

} // namespace

void Window1::ConnectContactList()
{
    // The bar follows the list when it scrolls inside the rows held (wheel,
    // keys); the page moves set the bar themselves.
    connect(lbContacts->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!mIsLoading && !mChangingSelectionPage)
            SyncExternalScrollBar();
    });
    // Nothing reads the file through a connection of its own while it is
    // closed, moved or replaced.
    connect(&App(), &Application::dbReleasing, this, [this] { StopCountAside(); });
    // A merge step may take a tenth of a second or more after a large
    // write: none while the list counts aside and settles (a move waiting
    // for it, the sample of the matches it held being read). The file
    // import merges in its own steps, and leaves the write-ahead log for
    // its end: none between its batches either.
    mIdleMergeTimer = listindexes::StartIdleMerging(
        this, [this] { return mImpInProgress || SettlesAside() || mMoveAfterCount || HeldSampleReading(); });
}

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

void Window1::SetupColumns()
{
    lbContacts->contactModel()->setHeadings(ContactListQuery::Headings());
    lbContacts->horizontalHeader()->setVisible(true);
}

void Window1::AutoSizeListBoxColumns(ContactListView* list)
{
    QFont bold = list->font();
    bold.setBold(true);
    const QFontMetricsF headingMetrics(bold);
    const QFontMetricsF cellMetrics(list->font());
    const bool header = !list->horizontalHeader()->isHidden();
    const QStringList headings = list->contactModel()->headings();
    const int columns = list->contactModel()->columnCount();
    for (int j = 0; j < columns; ++j) {
        int width = 0;
        if (header)
            width = int(headingMetrics.horizontalAdvance(headings.value(j))) + 22;
        for (int r = 0; r < list->rowCount(); ++r) {
            const QString text = list->cellText(r, j);
            if (!text.isEmpty())
                width = qMax(width, int(cellMetrics.horizontalAdvance(text)) + 16);
        }
        list->setColumnWidth(j, width);
    }
}

void Window1::FitKeyColumnToLargestKey()
{
    // The first page usually holds the smallest keys; later pages must not
    // show theirs cut.
    SQLite::Statement q(*App().db(), "SELECT MAX(PriKey) FROM Contacts");
    if (!q.executeStep() || q.getColumn(0).isNull())
        return;
    const QString largest = QString::number(q.getColumn(0).getInt64());
    const int width = int(QFontMetricsF(lbContacts->font()).horizontalAdvance(largest)) + 16;
    if (width > lbContacts->columnWidth(0))
        lbContacts->setColumnWidth(0, width);
}

bool Window1::LoadNextPage(qint64 count)
{
    const bool wasEmpty = lbContacts->rowCount() == 0;
    // While the list is counted anew, the total known before may reach past
    // the end of the log as it is now: a page found beyond that end (the
    // read has then counted the matches) shows the end that exists. Past a
    // settled count a page is empty, as asked.
    const bool totalSettled = !mCountPending && App().db() && dbstamp::Of(*App().db()) == mListStamp;
    const bool read = ReadNextPage(count);
    if (!read || totalSettled || !wasEmpty || lbContacts->rowCount() > 0 || mPageOffset == 0
        || mPageOffset < mTotalRows)
        return read;
    const PageSpan end = PageShowing(LastTopRow());
    mPageOffset = end.start;
    mHasMore = true;
    return ReadNextPage(end.count);
}

bool Window1::ReadNextPage(qint64 count)
{
    if (!App().db() || mIsLoading || !mHasMore)
        return false;
    // Rows far down wait for the count running aside (the moves that read
    // them say so); nothing tests every contact before them here.
    if (CountRunsAside() && mPageOffset > mNearRows)
        return false;
    const int scrollBefore = lbContacts->scrollPosition();
    const bool wasEmpty = lbContacts->rowCount() == 0;
    mIsLoading = true;
    mAllowScrollLoad = false;
    const qint64 pageStart = mPageOffset;
    const qint64 pageRows = count > 0 ? count : mPageSize;
    if (wasEmpty)
        mHeldStart = pageStart;

    bool read = false;
    QString failure;
    try {
        // Counted before the log changed, the far end and the plan are off.
        RecountIfLogChanged();
        if (mPageOffset > mNearRows)
            FinishCheapCount();
        if (wasEmpty) {
            mHeldStamp = dbstamp::Of(*App().db());
            // The rows read now are as the search has them.
            if (mSelectionRefused)
                NoteRefusedSelection(false);
        }
        std::vector<ContactListModel::Row> rows;
        rows.reserve(size_t(pageRows));
        // Rows read before an error stay in the list. Whatever rows come in
        // show the selection as it is (they are painted from it): a read
        // never adds to it or takes from it.
        const auto showRows = [&] { lbContacts->contactModel()->appendRows(std::move(rows)); };
        auto keepRowsRead = qScopeGuard(showRows);
        // A page in the far half is read from the far end: no large OFFSET.
        // Walked to along the sort index, the far half is that of the
        // list's order, not of the matches: the end its rows lie nearer to.
        bool reversed = !mCountPending && mPageOffset > mTotalRows / 2 && mPageOffset < mTotalRows;
        if (mWalkToFarMatches && !mFarMatchPlaces.empty() && !mCountPending && mPageOffset < mTotalRows)
            reversed = contactplace::NearerToEnd(mFarMatchPlaces, mTotalRows, mPageOffset,
                                                 qMin(pageRows, mTotalRows - mPageOffset));
        qint64 limit = pageRows;
        qint64 offset = mPageOffset;
        if (reversed) {
            limit = qMin(pageRows, mTotalRows - mPageOffset);
            offset = mTotalRows - mPageOffset - limit;
        }
        // The rows passed are those before the page, counted from the end it is read from.
        const auto [where, args] = PlanFilter(offset + limit, reversed);
        // A page far from both ends is read from the nearest point of the
        // position sample, when one holds (no large OFFSET either), or by its
        // keys when the sample holds every match.
        ContactPositionSample::Page sampled = SampledPage(where, args, limit, offset, reversed);
        std::vector<SQLite::Statement> reads;
        if (sampled.empty()) {
            const QString sql = mStreamedSearch
                                    ? ContactListQuery::StreamedPageSql(mFilter.streamedWhere, mSortExpr, reversed)
                                    : ContactListQuery::PageSql(where, mSortExpr, reversed);
            reads.emplace_back(*App().db(), sql.toStdString());
            const int next = ContactListQuery::BindFilter(
                reads.back(), mStreamedSearch ? mFilter.streamedArgs : args);
            reads.back().bind(next, int64_t(limit));
            reads.back().bind(next + 1, int64_t(offset));
        }
        // The ranges come in ascending order; each is read ascending and
        // returned in the list's order.
        const bool ascending = ContactListQuery::SortAscending(mSortExpr);
        if (!ascending)
            std::reverse(sampled.ranges.begin(), sampled.ranges.end());
        for (const auto& range : sampled.ranges) {
            reads.emplace_back(*App().db(),
                               ContactListQuery::PageSql(ContactListQuery::AndCondition(where, range.condition),
                                                         mSortExpr, !ascending)
                                   .toStdString());
            const int next = range.bind(reads.back(), ContactListQuery::BindFilter(reads.back(), args));
            reads.back().bind(next, int64_t(range.limit));
            reads.back().bind(next + 1, int64_t(range.offset));
        }
        const auto appendRow = [&](SQLite::Statement& q) {
            const qint64 key = q.getColumn(cPriKey).getInt64();
            const QByteArray keyText = QByteArray::number(key);
            const QByteArray status = QSOFlagToStatusText(QString::fromUtf8(columnText(q, cQSOFlags))).toUtf8();
            const QByteArray sentTag = columnText(q, cQSL_Sent).trimmed().toByteArray().toUpper();
            const QByteArray rcvdTag = columnText(q, cQSL_Rcvd).trimmed().toByteArray().toUpper();
            rows.push_back(ContactListModel::Row::make(
                key, {keyText, columnText(q, cCallsign), columnText(q, cContactDate), columnText(q, cContactTime),
                      columnText(q, cBand), columnText(q, cMode), status, columnText(q, cRST_Sent),
                      columnText(q, cRST_Rcvd), columnText(q, cFrequency), columnText(q, cPower),
                      columnText(q, cComment), columnText(q, cYourPark), columnText(q, cTheirPark),
                      columnText(q, cYourGrid), columnText(q, cTheirGrid), columnText(q, cLastCardSentFile),
                      columnText(q, cLastCardSentTimestamp), columnText(q, cSatName), columnText(q, cQSOFlags),
                      sentTag, rcvdTag}));
        };
        // Past the counted contacts there is nothing to read (a search that
        // matches nothing would otherwise scan the whole log a second time).
        for (SQLite::Statement& q : reads) {
            while ((mCountPending || mPageOffset < mTotalRows) && q.executeStep())
                appendRow(q);
        }
        // Read by their keys, in the list's order.
        if (!sampled.keys.empty()) {
            SQLite::Statement q(*App().db(), ContactListQuery::RowByKeySql().toStdString());
            if (!ascending)
                std::reverse(sampled.keys.begin(), sampled.keys.end());
            for (const qint64 key : sampled.keys) {
                q.reset();
                q.bind(1, int64_t(key));
                if (q.executeStep())
                    appendRow(q);
            }
        }
        const qint64 rowsRead = qint64(rows.size());
        keepRowsRead.dismiss();
        showRows();
        read = true;
        mHasMore = mCountPending ? rowsRead >= pageRows : mPageOffset + rowsRead < mTotalRows;
        // A page that ends short while the count runs holds the list's end:
        // the total is known now (counted at once when the page is empty,
        // the end lying somewhere before it).
        if (mCountPending && wasEmpty && rowsRead < pageRows) {
            if (rowsRead > 0 || pageStart == 0)
                SetTotalWhileCounting(pageStart + rowsRead);
            else if (CountRunsAside())
                WaitForCount([this] { JumpToTopRow(std::numeric_limits<qint64>::max()); });
            else
                CountTotalAtOnce();
        }
        // While the count runs, rows shown past the count so far are matches
        // too: the bar spans them (a located contact far down stands where
        // the bar does).
        if (mCountPending && lbContacts->rowCount() > 0 && mHeldStart + lbContacts->rowCount() > mTotalRows) {
            mTotalRows = mHeldStart + lbContacts->rowCount();
            SetScrollBarRange();
        }

        lbContacts->setScrollPosition(scrollBefore);
        ClampScrollPosition();
        if (wasEmpty && lbContacts->rowCount() > 0) {
            // The keys move from the first row; nothing is selected by it,
            // and a Shift range never runs from it.
            if (lbContacts->currentRow() < 0)
                lbContacts->setCurrentRow(0);
            // Matches found again after a result left empty (by a write
            // elsewhere): the display with rows comes back.
            if (mNoContactsShown)
                RefreshMainUI(false);
        }
        SetScrollBarValue(pageStart);
        if (pageStart == 0 && !mDidAutoSize) {
            AutoSizeListBoxColumns(lbContacts);
            FitKeyColumnToLargestKey();
            mDidAutoSize = true;
        }
        UpdateProcessStatus();
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    mIsLoading = false;
    mAllowScrollLoad = true;
    if (!failure.isNull())
        ContactListGuard::ReportFailure(QStringLiteral("LoadNextPage"), failure);
    return read;
}

void Window1::ResetAndLoadFirstPage()
{
    mAllowScrollLoad = false;
    {
        const bool savedSuppress = mSuppressSelectionWork;
        mSuppressSelectionWork = true;
        auto restore = qScopeGuard([&] {
            mSuppressSelectionWork = savedSuppress;
            mAllowScrollLoad = true;
        });
        Selection().clear();
        DropMoveAfterCount();
        // Builds the filter, then counts.
        RefreshContactsScrollBar();
        lbContacts->removeAllRows();
        mPageOffset = 0;
        mHasMore = true;
        mIsLoading = false;
        LoadNextPage();
    }
    if (lbContacts->rowCount() > 0)
        RefreshMainUI(true);
    else
        ResetUIForNoContacts();
    UpdateProcessStatus();
}

void Window1::RefreshContactsScrollBar()
{
    if (!App().db()) {
        mTotalRows = 0;
        return;
    }
    // Reloaded after a write (an import, a logger, WSJT-X intake, an editor),
    // the same list keeps what it knows of its matches, brought up to date
    // as a read after a write would; counted again, it keeps its last known
    // total in the bar and the status line meanwhile.
    const bool sameList = mListStamp.generation == App().dbGeneration()
                          && mBuiltFilter.exclude == chkExclude->isChecked() && mBuiltFilter.text == mSearchText;
    if (!sameList)
        BuildWhereClause();
    CountFilteredContacts(sameList);
    SetScrollBarRange();
    UpdateProcessStatus();
}

void Window1::SetScrollBarRange()
{
    const int visible = qMax(1, VisibleRowCount());
    // The bar spans the whole filtered log, one step per contact; its
    // maximum puts the last contact on the bottom visible row.
    const QScopedValueRollback programChange(mSuppressScrollSync, true);
    sbContacts->setMinimum(0);
    sbContacts->setMaximum(int(qMax<qint64>(0, mTotalRows - visible)));
    sbContacts->setPageStep(visible);
    sbContacts->setSingleStep(1);
}

void Window1::ApplySavedSort()
{
    const qint64 saved = modSettings::SortColumn;
    mSortAsc = modSettings::SortAsc;
    if (mColumnMap.isEmpty() || saved < 0 || saved >= mColumnMap.size()) {
        mSortCol = 0;
        mSortAsc = true;
    } else {
        mSortCol = int(saved);
    }
    const QString column =
        mColumnMap.isEmpty() ? ContactListQuery::ColumnMap().constFirst() : mColumnMap[mSortCol];
    mSortExpr = ContactListQuery::SortExpression(column, mSortAsc);
}
