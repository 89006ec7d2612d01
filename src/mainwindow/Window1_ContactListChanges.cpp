// The same list after writes: a search's held matches, and the sample of
// their order, brought up to date from the change log (the contacts written
// since they were read, each looked at as it is now) instead of counting
// the whole log again. Many contacts spread over the log are looked at by
// readers of their own, aside while a move waits for them.
#include "mainwindow/Window1.h"

#include "core/App.h"
#include "core/Errors.h"
#include "core/modLog.h"
#include "database/DbFiles.h"
#include "database/ChangeLog.h"
#include "database/ContactsSchema.h"
#include "database/ListIndexes.h"
#include "database/MatchSet.h"
#include "database/RawStatement.h"
#include "mainwindow/ContactListGuard.h"
#include "mainwindow/ContactListQuery.h"

#include <QTimer>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <iterator>

namespace {

// Readers of their own failed: the window's connection looks at the contacts.
void LogLookedAtHere(const QString& failure)
{
    modLog::Write(QStringLiteral("Looking at the contacts written aside failed: ") + failure
                      + QStringLiteral("; looked at here instead"),
                  true);
}

} // namespace

std::optional<changelog::Written> Window1::WrittenSince(const dbstamp::WriteStamp& since,
                                                       const std::optional<changelog::Place>& position)
{
    SQLite::Database* db = App().db();
    if (!db || !position || since.generation != App().dbGeneration())
        return std::nullopt;
    // As far as the change log reaches: the contacts written are read by
    // key ranges, each at most once, so looking at them costs no more than
    // testing every contact once, and far less than the count in slices and
    // the walk of the order that reading anew would take.
    return changelog::Since(*db, *position, ContactsSchema::kChangeLogKept);
}

QString Window1::MatchingSql(bool withValues) const
{
    // The filter as LIKE reads it: what the search index's form stands in for.
    const QString columns = withValues ? QStringLiteral("PriKey, ") + ContactListQuery::SortColumn(mSortExpr)
                                       : QStringLiteral("PriKey");
    return ContactListQuery::KeyRunSql(columns, mBuiltFilter.where);
}

int Window1::WrittenReaders(const std::vector<qint64>& keys, bool spreadOnly)
{
    // Contacts lying in many ranges of keys (a bulk edit spread over the
    // log: a seek each) are looked at by readers of their own at once; a
    // block inserted together is one range, read here while it is short (an
    // import's 40,000 take a tenth of a second and more: shared out too).
    const size_t perReader = std::max<size_t>(mWrittenKeysPerReader, 1);
    const size_t runs = keys.size() < 2 * perReader ? 0 : matchset::KeyRunCount(keys);
    const size_t shares = spreadOnly ? runs / perReader
                                     : std::max(runs / perReader, keys.size() / std::max<size_t>(mWrittenKeysHere, 1));
    const int readers = int(std::min(size_t(std::max(mWrittenReaders, 1)), shares));
    return readers > 1 && CanCountAside() ? readers : 1;
}

std::vector<qint64> Window1::MatchingNow(const std::vector<qint64>& keys, std::vector<ContactSortValue>* sortValues)
{
    // Each reader's snapshot comes after the change log was read: a contact
    // written meanwhile is looked at again at the next read, as it is now.
    const int readers = WrittenReaders(keys);
    if (readers > 1) {
        try {
            const bool withValues = sortValues != nullptr;
            WrittenMatches found = ReadWrittenMatches(dbfiles::DatabaseFileOf(App().db()), MatchingSql(withValues),
                                                      mBuiltFilter.args, keys, readers, withValues);
            if (sortValues)
                std::move(found.values.begin(), found.values.end(), std::back_inserter(*sortValues));
            return std::move(found.keys);
        } catch (const std::exception& e) {
            LogLookedAtHere(errorText(e));
        }
    }
    return MatchingHere(keys, sortValues);
}

std::vector<qint64> Window1::MatchingNowOf(std::vector<qint64> keys)
{
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return MatchingNow(keys);
}

std::vector<qint64> Window1::NoLongerMatchingOf(std::vector<qint64> keys)
{
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    const std::vector<qint64> matching = MatchingNow(keys);
    std::vector<qint64> gone;
    std::set_difference(keys.begin(), keys.end(), matching.begin(), matching.end(), std::back_inserter(gone));
    return gone;
}

std::vector<qint64> Window1::MatchingHere(const std::vector<qint64>& keys, std::vector<ContactSortValue>* sortValues)
{
    std::vector<qint64> matching;
    matchset::ForEachKeyRun(*App().db(), MatchingSql(sortValues != nullptr), mBuiltFilter.args, keys,
                            [&](const dbraw::Statement& row) {
                                matching.push_back(row.int64(0));
                                if (sortValues)
                                    sortValues->push_back(ContactSortValue::read(row, 1));
                            });
    return matching;
}

bool Window1::UpdateHeldMatches(bool settleAside)
{
    SQLite::Database& db = *App().db();
    if (mHeldUpdate) {
        // A move waits for it; any other read takes it in first.
        if (settleAside)
            return true;
        FinishHeldMatchesUpdate();
        if (!mMatchesHeld)
            return false;
    }
    // Taken before the change log is read: a write in between is looked at
    // again at the next read, never missed.
    const dbstamp::WriteStamp now = dbstamp::Of(db);
    if (now == mListStamp)
        return true;
    std::optional<changelog::Written> written = WrittenSince(mListStamp, mListChanges);
    if (!written)
        return false;
    // Outside the key's order a sample of every match puts those written
    // back in by their sort values.
    const bool byValue = mPositionSample && mPositionSample->holdsValues();
    const ContactPositionSample::Source before = SampleSource(mFilter.indexedWhere, mFilter.indexedArgs);
    const int readers = settleAside ? WrittenReaders(written->keys) : 1;
    if (readers > 1) {
        // Many contacts spread over the log (a seek each, tens of
        // milliseconds and more): looked at aside while the window answers.
        auto update = std::make_unique<HeldMatchesUpdate>();
        update->heldAt = mListStamp;
        update->now = now;
        update->before = before;
        update->reader = std::make_unique<WrittenMatchReader>(
            WrittenMatchReader::Request{dbfiles::DatabaseFileOf(&db), MatchingSql(byValue), mBuiltFilter.args,
                                        written->keys, readers, byValue},
            [this] { HeldMatchesUpdateRead(); });
        update->written = std::move(*written);
        mHeldUpdate = std::move(update);
        // The sample is read on for the matches as they are once taken in.
        if (tmrPositionSample)
            tmrPositionSample->stop();
        return true;
    }
    std::vector<ContactSortValue> values;
    const std::vector<qint64> matching = MatchingNow(written->keys, byValue ? &values : nullptr);
    // A copy: the stamp held is replaced as they are taken in.
    const dbstamp::WriteStamp heldAt = mListStamp;
    TakeInWritten(heldAt, now, before, *written, matching, values);
    return true;
}

void Window1::TakeInWritten(const dbstamp::WriteStamp& heldAt, const dbstamp::WriteStamp& now,
                            const ContactPositionSample::Source& before, const changelog::Written& written,
                            const std::vector<qint64>& matching, const std::vector<ContactSortValue>& values)
{
    SQLite::Database& db = *App().db();
    matchset::PatchCurrent(written.keys, matching);
    mListStamp = now;
    mListChanges = written.position;
    SQLite::Statement all(db, ContactListQuery::TableCountSql(listindexes::HasFlagCounts(db)).toStdString());
    mTableRows = all.executeStep() ? all.getColumn(0).getInt64() : 0;
    mTotalRows = matchset::Current().size();
    mSearchCandidates = mTotalRows;
    const ContactPositionSample::Source after = SampleSource(mFilter.indexedWhere, mFilter.indexedArgs);
    const bool samplePatched = mPositionSample
                               && mPositionSample->patch(before, heldAt, after, now, written.keys, matching, values);
    if (!samplePatched && SampleServesList())
        StartPositionSample(after);
    else if (mPositionSample && mPositionSample->reading() && tmrPositionSample)
        tmrPositionSample->start();
}

void Window1::FinishHeldMatchesUpdate()
{
    const std::unique_ptr<HeldMatchesUpdate> update = std::move(mHeldUpdate);
    if (!update)
        return;
    update->reader->wait();
    std::vector<qint64> matching;
    std::vector<ContactSortValue> values;
    const bool byValue = mPositionSample && mPositionSample->holdsValues();
    if (update->reader->succeeded()) {
        WrittenMatches found = update->reader->take();
        matching = std::move(found.keys);
        values = std::move(found.values);
    } else {
        LogLookedAtHere(update->reader->failure());
        matching = MatchingHere(update->written.keys, byValue ? &values : nullptr);
    }
    TakeInWritten(update->heldAt, update->now, update->before, update->written, matching, values);
    // A move waiting for them is made in a turn of its own: it reads its page.
    if (mMoveAfterCount)
        QTimer::singleShot(0, this, [this] { RunMoveAfterCount(); });
}

void Window1::HeldMatchesUpdateRead()
{
    if (!mHeldUpdate || !mHeldUpdate->reader->finished())
        return;
    // Told once: heard again after the page being read.
    if (mIsLoading) {
        QTimer::singleShot(1, this, [this] { HeldMatchesUpdateRead(); });
        return;
    }
    ContactListGuard::Guarded(QStringLiteral("Counting contacts"), [&] {
        FinishHeldMatchesUpdate();
        SetScrollBarRange();
        SelectionFollowsMatches();
        UpdateProcessStatus();
    });
}

void Window1::DropHeldMatchesUpdate()
{
    if (!mHeldUpdate)
        return;
    mHeldUpdate.reset();
    if (mPositionSample && mPositionSample->reading() && tmrPositionSample)
        tmrPositionSample->start();
}

bool Window1::KeepHeldMatches(bool settleAside)
{
    if (!mMatchesHeld || mCountPending || !App().db() || !UpdateHeldMatches(settleAside))
        return false;
    // Its sample is brought up to date with them.
    if (mHeldUpdate)
        return true;
    // Matches are the same in any order; where they lie in it is not.
    if (mFarMatchPlacesSort != mSortExpr)
        mFarMatchPlaces.clear();
    SQLite::Database& db = *App().db();
    const ContactPositionSample::Source source = SampleSource(mFilter.indexedWhere, mFilter.indexedArgs);
    if (SampleServesList() && !(mPositionSample && mPositionSample->holds(db, source)))
        StartPositionSample(source);
    return true;
}
