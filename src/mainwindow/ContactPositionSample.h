#pragma once
// Placing a contact in the list's order without counting every row before
// it: a sparse sample holds the sort value and key of every spacing-th
// filtered contact in ascending order together with its place, so a contact
// is placed by counting only the rows between it and the nearest sample
// point below it, and a page is read from that point with a short OFFSET.
// Of a search's matches held in memory it holds every key in order instead:
// they may lie far apart in the sort index, where a page read from the
// nearest point would still pass every contact between its rows; a page is
// then read by its own keys, and the keys of a select-all are the sample.
// The sample is read in steps of bounded time (between events) and holds
// only while the database is exactly as it was when the reading began: any
// write, on this connection or another, makes it stale, and callers then
// count and page exactly as before; a sample of every match is brought up
// to date from the contacts written instead (outside the key's order it
// keeps each key's sort value to put them back by).
#include "database/WriteStamp.h"
#include "mainwindow/ContactSortValue.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <vector>

namespace SQLite {
class Database;
class Statement;
}

class ContactPositionSample {
public:
    // What the sample is of: the first sort term's column (the key breaks
    // ties) and the filter, as the list reads them; for a filter that tests
    // the keys a search matched, which set of them (matchset::CurrentSerial):
    // such a sample holds every key.
    struct Source {
        QString column;
        QString where;
        QStringList args;
        quint64 matchSet = 0;
        bool operator==(const Source& other) const = default;
    };

    explicit ContactPositionSample(qint64 spacing) : mSpacing(spacing > 0 ? spacing : 1) {}

    // Begins reading the sample of `source` anew.
    void start(SQLite::Database& db, const Source& source);
    // Reads on for about `budgetMs`. A write since the start restarts the
    // reading (a few times; then it stops); an open transaction stops it.
    // Returns whether the sample is complete.
    bool step(SQLite::Database& db, int budgetMs);
    bool reading() const { return mReading; }
    const Source& source() const { return mSource; }
    // Whether a complete sample of `source` describes `db` as it is now.
    bool holds(SQLite::Database& db, const Source& source) const;
    // The number of contacts the sample was read over.
    qint64 total() const { return mTotal; }
    qint64 points() const { return mEvery ? qint64(mKeys.size()) : qint64(mPoints.size()); }
    // Whether it holds every contact's key (a sample of held matches).
    bool everyKey() const { return mEvery; }
    // Whether a sample of every key in the order of `column` keeps each
    // key's sort value beside it (outside the key's order: there the key
    // is the value).
    static bool KeepsSortValues(const QString& column);
    // Whether this one does (a complete or partial sample of every key).
    bool holdsValues() const;
    // The place (from 0) in ascending order of the contact with sort value
    // `value` and key `key`, which the filter must keep; only while holds().
    qint64 ascendingPlace(SQLite::Database& db, const ContactSortValue& value, qint64 key) const;
    // The place of `key` in ascending order, -1 when the sample does not
    // hold it (everyKey(), only while holds()).
    qint64 placeOfKey(qint64 key) const;
    // The keys of every contact in ascending order (everyKey(), only while holds()).
    const std::vector<qint64>& keys() const { return mKeys; }
    // Becomes the complete sample of `source` (which holds every key) from
    // the keys of one walk in ascending order and, outside the key's order,
    // their sort values, read on the log as `stamp`.
    void adopt(const Source& source, const dbstamp::WriteStamp& stamp, std::vector<qint64> ascendingKeys,
               ContactSortValues values);

    // Brings a complete sample of every key up to date after writes, when it
    // is the sample of `before` read on the log at `heldAt`: the contacts
    // written (`written`, ascending) leave it, and those of them the filter
    // keeps now (`matching`, ascending, held by `after`; outside the key's
    // order with their sort values as they are now, `matchingValues`) come
    // back at their places among the rest (the writes left theirs as they
    // were), merged in by their keys or their values: no look-up in the log
    // and no walk of its order. It then describes `after` on the log at
    // `now`. False, leaving it as it was, where it is no such sample.
    bool patch(const Source& before, const dbstamp::WriteStamp& heldAt, const Source& after,
               const dbstamp::WriteStamp& now, const std::vector<qint64>& written,
               const std::vector<qint64>& matching, const std::vector<ContactSortValue>& matchingValues);

    // One run of the ascending order read for a page: the rows at or after
    // a sample point that `condition` keeps ("?" for the point's sort value
    // if `bindsValue`, then for its key if `bindsKey`), `limit` of them
    // after skipping `offset`.
    struct PageRange {
        QString condition;
        bool bindsValue = false;
        bool bindsKey = false;
        ContactSortValue value;
        qint64 key = 0;
        qint64 limit = 0;
        qint64 offset = 0;

        // Binds the point from `index` on; returns the next free index.
        int bind(SQLite::Statement& q, int index) const;
    };
    // How to read the `limit` contacts from ascending place `first` on:
    // their keys (everyKey()), or the ranges (in ascending order, at most
    // two) that hold them, read from the nearest sample point below; neither
    // when no point lies at or below `first`. Only while holds().
    struct Page {
        std::vector<PageRange> ranges;
        std::vector<qint64> keys;
        bool empty() const { return ranges.empty() && keys.empty(); }
    };
    Page page(SQLite::Database& db, qint64 first, qint64 limit) const;

private:
    struct Point {
        ContactSortValue value;
        qint64 key = 0;
        qint64 place = 0;
    };
    bool readNextPoint(SQLite::Database& db);
    // Reads keys on, in one statement per part of the order left, until
    // `budgetMs` have passed on `elapsed` (looked at every spacing-th key,
    // and, walking to held matches, inside SQLite too: the next match may
    // lie past most of a large log); false at the end.
    bool readKeys(SQLite::Database& db, const QElapsedTimer& elapsed, int budgetMs);
    // After a walk to held matches was stopped between two of them: the
    // walk goes on after the last contact it tested, a match that stop kept
    // from coming out included.
    void walkedTo(SQLite::Database& db, qint64 lastTested);
    std::vector<PageRange> pageRanges(SQLite::Database& db, qint64 first, qint64 limit) const;

    qint64 mSpacing;
    Source mSource;
    dbstamp::WriteStamp mStamp;
    std::vector<Point> mPoints;
    // Every key, when mEvery, with its sort value outside the key's order.
    bool mEvery = false;
    std::vector<qint64> mKeys;
    ContactSortValues mValues;
    // What the last patch left, to build the next in.
    std::vector<qint64> mSpareKeys;
    ContactSortValues mSpareValues;
    ContactSortValue mLastValue;
    // Where the walk of the order has got: the sort value above and the key
    // of the last contact passed (the last one read, or tested before a stop).
    qint64 mLastKey = 0;
    bool mWalked = false;
    qint64 mTotal = 0;
    bool mReading = false;
    bool mComplete = false;
    int mRestarts = 0;
    static constexpr int kMaxRestarts = 3;
};
