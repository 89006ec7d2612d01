// The selection kept across pages, select-all, and the services that tell
// the rest of the program what is selected.
#include "mainwindow/Window1.h"

#include "core/App.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "database/ContactsSchema.h"
#include "database/WriteScope.h"
#include "database/ListIndexes.h"
#include "database/RawStatement.h"
#include "mainwindow/ConRightPanel.h"
#include "mainwindow/ContactListGuard.h"
#include "mainwindow/ContactListModel.h"
#include "mainwindow/ContactListQuery.h"
#include "mainwindow/ContactListView.h"
#include "mainwindow/CurrentContact.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTimer>
#include <QVBoxLayout>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// Ascending runs of keys merged into one ascending list, run pairs at a time.
void MergeAscendingRuns(QList<qint64>& keys)
{
    std::vector<qsizetype> starts{0};
    for (qsizetype i = 1; i < keys.size(); ++i) {
        if (keys[i] < keys[i - 1])
            starts.push_back(i);
    }
    while (starts.size() > 1) {
        std::vector<qsizetype> merged;
        for (size_t r = 0; r < starts.size(); r += 2) {
            merged.push_back(starts[r]);
            if (r + 1 < starts.size()) {
                const qsizetype end = r + 2 < starts.size() ? starts[r + 2] : keys.size();
                std::inplace_merge(keys.begin() + starts[r], keys.begin() + starts[r + 1], keys.begin() + end);
            }
        }
        starts = std::move(merged);
    }
}

} // namespace

ContactSelection& Window1::Selection() const { return lbContacts->selection(); }

bool Window1::LoadContactPagePreservingSelection(qint64 start)
{
    if (mIsLoading)
        return true;
    // Counted anew first when the log changed: the page may then wait for it.
    ContactListGuard::Guarded(QStringLiteral("Counting contacts"), [&] { RecountIfLogChanged(true); });
    if (WaitsForCount(start, [this, start] { LoadContactPagePreservingSelection(start); }))
        return false;
    // The current contact's row may leave the screen: its lookup goes.
    tmrLookupTimer->stop();
    mHasQRZData = false;
    ConRightPanel1->SetHasQRZData(false);
    ClearCurrentQRZRecord();
    NewQRZUserRecord();
    ConRightPanel1->lblUserEmail->clear();
    HideQRZDetails();
    ReplaceHeldRows(start);
    UpdateProcessStatus();
    return true;
}

void Window1::ReplaceHeldRows(qint64 start, qint64 count)
{
    const bool saved = mSuppressSelectionWork;
    mChangingSelectionPage = true;
    mSuppressSelectionWork = true;
    auto restore = qScopeGuard([&] {
        mSuppressSelectionWork = saved;
        mChangingSelectionPage = false;
    });
    lbContacts->removeAllRows();
    mPageOffset = start;
    mHasMore = true;
    LoadNextPage(count);
}

void Window1::SelectionFollowsMatches()
{
    // Matches brought up to date aside are followed once they are.
    if (!App().db() || mHeldUpdate)
        return;
    if (mTotalRows == 0 && (!mCountPending || mCountFloorExact)) {
        ShowNoMatches();
        return;
    }
    if (Selection().every()) {
        // Every match of the log as it is now: "Selected:" and the count a
        // batch is sized by tell the keys it is handed. Counted aside, the
        // line says it counts and what needs the number waits for it.
        if (!CountRunsAside())
            CountTotalAtOnce();
        ShowHeldRowsNoLongerMatching();
        return;
    }
    if (Selection().isEmpty())
        return;
    const QList<qint64> keys = Selection().keys();
    const std::vector<qint64> gone = NoLongerMatchingOf({keys.cbegin(), keys.cend()});
    if (gone.empty())
        return;
    {
        // Their rows, held from before the write, no longer show selected.
        const QScopedValueRollback programChange(mSuppressSelectionWork, true);
        Selection().remove(gone);
    }
    // A Shift range being made goes on from the selection as it follows
    // the log (begun again: the log changed).
    if (mRange)
        mRange->serial = Selection().serial();
    UpdateProcessStatus();
}

void Window1::ShowHeldRowsNoLongerMatching()
{
    // Rows read before a write elsewhere may show contacts the search no
    // longer keeps: as no batch takes them, none shows selected.
    if (!Selection().every())
        return;
    std::vector<qint64> gone;
    if (HeldRowsStale()) {
        std::vector<qint64> held;
        for (const qint64 key : lbContacts->heldKeys()) {
            if (key > 0) // a row not read yet names no contact
                held.push_back(key);
        }
        gone = NoLongerMatchingOf(std::move(held));
    }
    Selection().setNoLongerMatching(std::move(gone));
    lbContacts->viewport()->update();
}

void Window1::ShowNoMatches()
{
    {
        const QScopedValueRollback programChange(mSuppressSelectionWork, true);
        lbContacts->removeAllRows();
    }
    mPageOffset = 0;
    mHeldStart = 0;
    mHasMore = false;
    {
        const QScopedValueRollback programChange(mSuppressSelectionWork, true);
        Selection().clear();
    }
    ResetUIForNoContacts();
    UpdateProcessStatus();
}

void Window1::SelectAllGridRows()
{
    // A write not noticed yet: the selection follows the log first (with no
    // row held, nothing else reads it). Rows read before a write may show a
    // contact since deleted as selected: they are read again, selected like
    // every row. While the list counts or settles aside that waits for it,
    // as a move does: read now along the list's order, a sparse search's
    // first page could test most of a large log (a move already waiting
    // reads its rows anyway).
    RecountIfLogChanged(true);
    if (!SettlesAside())
        RefreshStaleHeldRows();
    else if (HeldRowsStale() && !mMoveAfterCount)
        WaitForCount([this] { RefreshStaleHeldRows(); });
    if (lbContacts->rowCount() == 0)
        return;
    // "Selected:" tells every match, also while they are still counted: a
    // count on the window's thread is finished at once; while one runs
    // aside the line says it counts, and what needs the number or the keys
    // waits for it.
    if (!SettlesAside())
        ContactListGuard::Guarded(QStringLiteral("Counting contacts"), [&] { CountTotalAtOnce(); });
    {
        mSuppressSelectionWork = true;
        auto done = qScopeGuard([&] { mSuppressSelectionWork = false; });
        Selection().selectEvery();
    }
    ShowHeldRowsNoLongerMatching();
    UpdateProcessStatus();
}

std::optional<QList<qint64>> Window1::SelectedKeysChecked()
{
    // A Shift range being made is waited for: never part of it.
    if (!WaitForRange())
        return std::nullopt;
    QList<qint64> keys;
    try {
        // A write not noticed yet: contacts that no longer match leave the
        // selection first (every match: waited for below).
        RecountIfLogChanged(Selection().every());
        if (!Selection().every())
            return Selection().keys();
        if (!App().db())
            return keys;
        // Every contact the filter keeps now, written after select-all or
        // not: while they are counted aside, once they are counted.
        if (!WaitForCountAside())
            return std::nullopt;
        // The list may have been reloaded meanwhile.
        if (!Selection().every())
            return SelectedKeysChecked();
        FinishCheapCount();
        SQLite::Database& db = *App().db();
        const auto [where, args] = PlanFilter(qMax<qint64>(mTotalRows, 1));
        const bool ascending = ContactListQuery::SortAscending(mSortExpr);
        // Held matches: once the sample holds every one in order, those are
        // the keys; else the walk below reads them and becomes that sample.
        const bool heldOrder = mMatchesHeld && SampleServesList();
        const ContactPositionSample::Source source = SampleSource(where, args);
        if (heldOrder && mPositionSample && mPositionSample->everyKey() && mPositionSample->holds(db, source)) {
            const std::vector<qint64>& held = mPositionSample->keys();
            return ascending ? QList<qint64>(held.cbegin(), held.cend()) : QList<qint64>(held.crbegin(), held.crend());
        }
        const dbstamp::WriteStamp walked = dbstamp::Of(db);
        // In the key's order the status index holds every key in a few
        // sorted runs, and is far shorter to read than the contacts.
        const bool byStatus = !mFilter.search && ContactListQuery::SortColumn(mSortExpr) == QLatin1String("PriKey")
                              && listindexes::HasListIndex(*App().db(), ContactsSchema::kStatusListIndex);
        // Outside the key's order the walk that becomes the sample reads
        // each key's sort value beside it.
        const QString column = ContactListQuery::SortColumn(mSortExpr);
        const bool withValues = heldOrder && !byStatus && ContactPositionSample::KeepsSortValues(column);
        // A select-all may hand out a million keys: read without a column
        // object per key.
        const QString sql = byStatus ? ContactListQuery::KeysByStatusSql(where)
                                     : ContactListQuery::KeysSql(where, mSortExpr, withValues ? column : QString());
        dbraw::Statement q(db, sql.toUtf8().constData());
        ContactListQuery::BindFilter(q, args);
        keys.reserve(qMax<qint64>(mTotalRows, 0));
        ContactSortValues values;
        if (withValues)
            values.reserve(size_t(qMax<qint64>(mTotalRows, 0)));
        while (q.step()) {
            keys.append(q.int64(0));
            if (withValues)
                values.append(ContactSortValue::read(q, 1));
        }
        if (byStatus) {
            MergeAscendingRuns(keys);
            if (!ascending)
                std::reverse(keys.begin(), keys.end());
        }
        if (heldOrder && !byStatus && dbstamp::Of(db) == walked) {
            if (!mPositionSample)
                mPositionSample = std::make_unique<ContactPositionSample>(mPositionSampleSpacing);
            mPositionSample->adopt(source, walked,
                                   ascending ? std::vector<qint64>(keys.cbegin(), keys.cend())
                                             : std::vector<qint64>(keys.crbegin(), keys.crend()),
                                   ascending ? std::move(values) : values.reversed());
        }
    } catch (const DbError& e) {
        // Part of a selection must never be acted on as if it were all of it.
        const QString text = QStringLiteral("Could not build full selection: ") + errorText(e);
        modLog::Write(text, true);
        ui::Message(text);
        return std::nullopt;
    }
    return keys;
}

QList<qint64> Window1::SelectedPriKeys() { return SelectedKeysChecked().value_or(QList<qint64>()); }

// How many contacts are selected, without reading a select-all's keys: that
// selection holds every match, whose count is exact once known (waited for
// while they are counted aside).
std::optional<qint64> Window1::SelectedContactCountChecked()
{
    if (!WaitForRange())
        return std::nullopt;
    bool waited = true;
    ContactListGuard::Guarded(QStringLiteral("Counting contacts"), [&] {
        RecountIfLogChanged(Selection().every());
        if (Selection().every())
            waited = WaitForCountAside();
    });
    if (!waited)
        return std::nullopt;
    return SelectedCountShown();
}

qint64 Window1::SelectedContactCount() { return SelectedContactCountChecked().value_or(0); }

bool Window1::WaitForCountAside()
{
    if (!SettlesAside())
        return true;
    // No event loop may run inside a write: the total is counted here.
    if (dbwrite::ScopeOpen()) {
        CountTotalAtOnce();
        return true;
    }
    const bool counted = WaitInBox(
        QStringLiteral("Counting contacts"),
        [this] { return QStringLiteral("Counting the matching contacts: %1 found so far.").arg(MatchesFoundSoFar()); },
        // Then the sample of the matches held: the keys are read from it.
        [this] { return !SettlesAside() && !HeldSampleReading(); });
    // A move that waited for the count (the rows shown read again) is made
    // now, before what asked reads the list.
    if (counted)
        RunMoveAfterCount();
    return counted;
}

bool Window1::WaitInBox(const QString& title, const std::function<QString()>& tell,
                        const std::function<bool()>& settled)
{
    QDialog box(this);
    box.setWindowTitle(title);
    auto* text = new QLabel(tell(), &box);
    auto* stop = new QPushButton(QStringLiteral("Cancel"), &box);
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(text);
    layout->addWidget(stop, 0, Qt::AlignRight);
    QObject::connect(stop, &QPushButton::clicked, &box, &QDialog::reject);
    auto* poll = new QTimer(&box);
    poll->setInterval(50);
    QObject::connect(poll, &QTimer::timeout, &box, [&] {
        if (settled())
            box.accept();
        else
            text->setText(tell());
    });
    poll->start();
    return ui::seam().exec(box) == QDialog::Accepted && settled() && !App().mQuitting;
}

qint64 Window1::SelectedCountShown() const { return Selection().every() ? mTotalRows : Selection().keyCount(); }

qint64 Window1::CurrentContactKey() const
{
    if (mBatchRunning)
        return mBatchQueue.value(mBatchCurrentIndex);
    return qMax<qint64>(PriKey, 0);
}

int Window1::ContactRow() const
{
    const qint64 key = CurrentContactKey();
    return key > 0 && lbContacts ? lbContacts->contactModel()->findKey(key) : -1;
}

QString Window1::CurrentCallsign() const
{
    const int row = ContactRow();
    if (row >= 0)
        return lbContacts->cellText(row, 1).trimmed().toUpper();
    // Outside a batch the card holds the current contact's values.
    return HasCurrentContact() && !mBatchRunning ? GlobalVariables::Callsign.trimmed().toUpper() : QString();
}

QList<qint64> Window1::SelectedHeldKeys()
{
    // A Shift range being made is waited for; stopped, none is taken.
    if (!WaitForRange())
        return {};
    // A write noticed here is the list's to count too: "Records:" and the
    // selection follow it, not only the keys handed out.
    RecountIfLogChanged();
    QList<qint64> keys;
    for (const qint64 key : lbContacts->heldKeys()) {
        if (Selection().contains(key))
            keys << key;
    }
    // Rows read before a write: each contact as the search has it now.
    if (keys.isEmpty() || !HeldRowsStale())
        return keys;
    const std::vector<qint64> matching = MatchingNowOf({keys.cbegin(), keys.cend()});
    keys.removeIf([&](qint64 key) { return !std::binary_search(matching.cbegin(), matching.cend(), key); });
    return keys;
}

