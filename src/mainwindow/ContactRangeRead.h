#pragma once
// A Shift range whose anchor lies on another page, made between events: the
// contacts between the anchor and the rows held are read along the sort
// index a slice at a time, each slice going on after the last (sort value,
// key) read, and the selection it makes is then built a slice at a time and
// taken whole. A write to the log meanwhile begins it again: a range is
// read from one version of the log.
#include "database/WriteStamp.h"
#include "mainwindow/ContactSelection.h"
#include "mainwindow/ContactSortValue.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <memory>

// The filtered keys that follow contact `from` in the list's order up to
// contact `to` (included when `withTo`), as far as they are read. The
// anchor is one end: `from` when it comes before the rows held, else `to`
// (`withTo`).
struct RangeKeysRead {
    qint64 from = 0;
    qint64 to = 0;
    bool withTo = false;
    QString sortExpr;
    QString where;
    QStringList args;
    dbstamp::WriteStamp stamp;
    QList<qint64> keys;
    // Where the next slice goes on from: the last contact read.
    qint64 lastKey = 0;
    ContactSortValue lastValue;
    // `to` was reached.
    bool complete = false;

    // Whether both read the same keys (the same ends, order and filter, on
    // the same log).
    bool sameRead(const RangeKeysRead& other) const
    {
        return from == other.from && to == other.to && withTo == other.withTo && sortExpr == other.sortExpr
               && where == other.where && args == other.args && stamp == other.stamp;
    }
};

// An input on a row, with the rows held as they were then.
struct ListRowInput {
    ContactSelection::Input input = ContactSelection::Input::Only;
    QList<qint64> held;
    dbstamp::WriteStamp heldStamp;
    int row = -1;
};

// The range being made.
struct RangeInProgress {
    ListRowInput input;
    // The selection it was begun on: any other change ends it.
    quint64 serial = 0;
    // Built once every key between is read.
    std::unique_ptr<ContactSelection::Change> change;
    // Begun again after writes so many times.
    int restarts = 0;
};

// What one slice may do: so many keys, so long.
class RangeSliceBudget {
public:
    RangeSliceBudget(qint64 keys, qint64 ms) : mKeys(keys), mMs(ms) { mClock.start(); }
    // Counts `keys` off; true once the slice is spent. The clock is read
    // every so many keys (it costs more than a key).
    bool spend(qint64 keys = 1)
    {
        mUsed += keys;
        if (mUsed >= mKeys)
            return true;
        if (mUsed - mLastLook < kKeysBetweenLooks)
            return false;
        mLastLook = mUsed;
        return timeUp();
    }
    bool timeUp() const { return mClock.elapsed() >= mMs; }
    // The keys the slice may take in one part, to be counted off after.
    qint64 part() const { return std::min(mKeys - mUsed, kKeysBetweenLooks); }

private:
    static constexpr qint64 kKeysBetweenLooks = 1024;
    qint64 mKeys;
    qint64 mMs;
    qint64 mUsed = 0;
    qint64 mLastLook = 0;
    QElapsedTimer mClock;
};
