// The same list after writes: a search's held matches, and the sample of
// their order, brought up to date from the change log (the contacts written
// since they were read, each looked at as it is now) instead of counting
// the whole log again. A sample that many written contacts would have to be
// placed in is read anew between events.
#include "mainwindow/Window1.h"

#include "core/App.h"
#include "core/Errors.h"
#include "core/modLog.h"
#include "database/DbFiles.h"
#include "database/KeyRunReaders.h"
#include "database/ChangeLog.h"
#include "database/ContactsSchema.h"
#include "database/ListIndexes.h"
#include "database/MatchSet.h"
#include "database/RawStatement.h"
#include "mainwindow/ContactListQuery.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <iterator>
#include <thread>

namespace {

// Contacts to look at by key (each in a range of its own) that keep one
// reader busy long enough to be worth a thread (about 10 ms), and how many
// readers at most.
constexpr size_t kKeysPerReader = 2048;
constexpr size_t kMatchingReaders = 4;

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

std::vector<qint64> Window1::MatchingNow(const std::vector<qint64>& keys, std::vector<ContactSortValue>* sortValues)
{
    // The filter as LIKE reads it: what the search index's form stands in for.
    const QString columns = sortValues ? QStringLiteral("PriKey, ") + ContactListQuery::SortColumn(mSortExpr)
                                       : QStringLiteral("PriKey");
    const QString sql = ContactListQuery::KeyRunSql(columns, mBuiltFilter.where);
    SQLite::Database& db = *App().db();
    std::vector<qint64> matching;
    const auto take = [&](const dbraw::Statement& row, std::vector<qint64>& into, std::vector<ContactSortValue>* values) {
        into.push_back(row.int64(0));
        if (values)
            values->push_back(ContactSortValue::read(row, 1));
    };
    // Contacts lying in many ranges of keys (a bulk edit spread over the
    // log: a seek each) are looked at by readers of their own at once; a
    // block inserted together is one range, quickly read here. Each
    // reader's snapshot comes after the change log was read: a contact
    // written meanwhile is looked at again at the next read, as it is now.
    const size_t runs = keys.size() < 2 * kKeysPerReader ? 0 : matchset::KeyRunCount(keys);
    const int readers = int(std::min({kMatchingReaders, size_t(std::max(1u, std::thread::hardware_concurrency())),
                                      runs / kKeysPerReader}));
    if (readers > 1 && CanCountAside()) {
        try {
            const size_t shares = matchset::AsideShares(keys.size(), readers);
            std::vector<std::vector<qint64>> found(shares);
            std::vector<std::vector<ContactSortValue>> values(shares);
            matchset::ReadKeyRunsAside(dbfiles::DatabaseFileOf(&db), sql, mBuiltFilter.args, keys, readers,
                                       [&](size_t share, const dbraw::Statement& row) {
                                           take(row, found[share], sortValues ? &values[share] : nullptr);
                                       });
            for (size_t share = 0; share < shares; ++share) {
                matching.insert(matching.end(), found[share].begin(), found[share].end());
                if (sortValues)
                    std::move(values[share].begin(), values[share].end(), std::back_inserter(*sortValues));
            }
            return matching;
        } catch (const std::exception& e) {
            modLog::Write(QStringLiteral("Looking at the contacts written aside failed: ") + errorText(e)
                              + QStringLiteral("; looked at here instead"),
                          true);
        }
    }
    matchset::ForEachKeyRun(db, sql, mBuiltFilter.args, keys,
                            [&](const dbraw::Statement& row) { take(row, matching, sortValues); });
    return matching;
}

bool Window1::UpdateHeldMatches()
{
    SQLite::Database& db = *App().db();
    // Taken before the change log is read: a write in between is looked at
    // again at the next read, never missed.
    const dbstamp::WriteStamp now = dbstamp::Of(db);
    if (now == mListStamp)
        return true;
    const std::optional<changelog::Written> written = WrittenSince(mListStamp, mListChanges);
    if (!written)
        return false;
    // Outside the key's order a sample of every match puts those written
    // back in by their sort values.
    std::vector<ContactSortValue> values;
    const bool byValue = mPositionSample && mPositionSample->holdsValues();
    const std::vector<qint64> matching = MatchingNow(written->keys, byValue ? &values : nullptr);
    const ContactPositionSample::Source before = SampleSource(mFilter.indexedWhere, mFilter.indexedArgs);
    const dbstamp::WriteStamp heldAt = mListStamp;
    matchset::PatchCurrent(written->keys, matching);
    mListStamp = now;
    mListChanges = written->position;
    SQLite::Statement all(db, ContactListQuery::TableCountSql(listindexes::HasFlagCounts(db)).toStdString());
    mTableRows = all.executeStep() ? all.getColumn(0).getInt64() : 0;
    mTotalRows = matchset::Current().size();
    mSearchCandidates = mTotalRows;
    const ContactPositionSample::Source after = SampleSource(mFilter.indexedWhere, mFilter.indexedArgs);
    const bool samplePatched = mPositionSample
                               && mPositionSample->patch(before, heldAt, after, now, written->keys, matching, values);
    if (!samplePatched && SampleServesList())
        StartPositionSample(after);
    return true;
}

bool Window1::KeepHeldMatches()
{
    if (!mMatchesHeld || mCountPending || !App().db() || !UpdateHeldMatches())
        return false;
    // Matches are the same in any order; where they lie in it is not.
    if (mFarMatchPlacesSort != mSortExpr)
        mFarMatchPlaces.clear();
    SQLite::Database& db = *App().db();
    const ContactPositionSample::Source source = SampleSource(mFilter.indexedWhere, mFilter.indexedArgs);
    if (SampleServesList() && !(mPositionSample && mPositionSample->holds(db, source)))
        StartPositionSample(source);
    return true;
}
