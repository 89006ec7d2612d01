#include "mainwindow/ContactSelection.h"

#include <algorithm>
#include <limits>

namespace {

// The keys that name a contact (a row not read yet names none).
QList<qint64> ContactKeys(QList<qint64> keys)
{
    keys.removeIf([](qint64 key) { return key <= 0; });
    return keys;
}

} // namespace

void ContactSelection::become(const ContactKeySet& keys, bool every)
{
    const bool same = every == mEvery && (every || keys.sameKeys(mKeys));
    if (!same) {
        mKeys = every ? ContactKeySet() : keys;
        mEvery = every;
    }
    if (!every)
        mNoLongerMatching.clear();
    // Any change but a range's is what the next range goes with.
    mBase = state();
    ++mSerial;
    if (!same)
        Q_EMIT changed();
}

ContactKeySet ContactSelection::KeySetOf(const QList<qint64>& keys)
{
    ContactKeySet set;
    for (const qint64 key : ContactKeys(keys))
        set.insert(key);
    return set;
}

void ContactSelection::selectOnly(qint64 key)
{
    mAnchor = key;
    become(KeySetOf({key}), false);
}

void ContactSelection::selectExactly(const QList<qint64>& keys) { become(KeySetOf(keys), false); }

void ContactSelection::add(const QList<qint64>& keys)
{
    if (mEvery)
        return;
    ContactKeySet next = mKeys;
    for (const qint64 key : ContactKeys(keys))
        next.insert(key);
    become(next, false);
}

void ContactSelection::remove(const std::vector<qint64>& keys)
{
    ContactKeySet next = mKeys;
    for (const qint64 key : keys)
        next.remove(key);
    become(next, mEvery);
}

void ContactSelection::setAnchor(qint64 key)
{
    mAnchor = key;
    mBase = state();
    ++mSerial;
}

bool ContactSelection::contains(qint64 key) const
{
    if (key <= 0)
        return false;
    return mEvery ? !std::binary_search(mNoLongerMatching.cbegin(), mNoLongerMatching.cend(), key) : mKeys.contains(key);
}

void ContactSelection::selectEvery() { become({}, true); }

void ContactSelection::setNoLongerMatching(std::vector<qint64> keys)
{
    mNoLongerMatching = mEvery ? std::move(keys) : std::vector<qint64>{};
}

void ContactSelection::clear()
{
    mAnchor = 0;
    become({}, false);
}

bool ContactSelection::apply(Input input, const QList<qint64>& held, int row, const Keep& keep)
{
    Change change = begin(input, held, row, 0, held.size(), keep);
    change.step(std::numeric_limits<qsizetype>::max());
    return take(change);
}

ContactSelection::Change ContactSelection::begin(Input input, const QList<qint64>& stretch, qsizetype row,
                                                 qsizetype heldFirst, qsizetype heldCount, const Keep& keep) const
{
    Change c;
    c.mSerial = mSerial;
    if (row < 0 || row >= stretch.size() || stretch[row] <= 0) {
        c.mNone = true;
        c.mPart = Change::Part::Whole;
        return c;
    }
    c.mKey = stretch[row];
    const bool ranged = input == Input::Range || input == Input::RemoveRange;
    // A range runs from the anchor's row; not held, from this row alone.
    const qsizetype anchorRow = ranged && mAnchor > 0 ? stretch.indexOf(mAnchor) : -1;
    c.mFromAnchor = anchorRow >= 0;
    c.mFirst = anchorRow < 0 ? row : std::min(anchorRow, row);
    c.mLast = anchorRow < 0 ? row : std::max(anchorRow, row);
    // What the input starts from: nothing for a plain input, the selection
    // as the anchor found it for a range, else the selection now; every
    // match there is the rows of the stretch that show it.
    c.mStart = input == Input::Only ? State{} : ranged ? mBase : state();
    c.mTakesOut = input == Input::RemoveRange
                  || (input == Input::Toggle && (c.mStart.every || c.mStart.keys.contains(c.mKey)));
    c.mStretch = stretch;
    c.mHeldFirst = std::clamp<qsizetype>(heldFirst, 0, stretch.size());
    c.mHeldEnd = std::clamp<qsizetype>(heldFirst + heldCount, c.mHeldFirst, stretch.size());
    if (keep) {
        // Asked once, about the rows held that would join.
        std::vector<qint64> asked;
        for (qsizetype i = c.mHeldFirst; i < c.mHeldEnd; ++i) {
            if (stretch[i] > 0 && (c.mStart.every || (!c.mTakesOut && i >= c.mFirst && i <= c.mLast)))
                asked.push_back(stretch[i]);
        }
        c.mKept = asked.empty() ? asked : keep(asked);
        std::sort(c.mKept.begin(), c.mKept.end());
        c.mKeeps = true;
    }
    c.mNext.reserve(c.mStart.keys.size() + (c.mStart.every ? stretch.size() : c.mLast - c.mFirst + 1));
    c.mBaseAt = c.mStart.keys.cbegin();
    return c;
}

bool ContactSelection::Change::allowed(qsizetype index) const
{
    return !mKeeps || index < mHeldFirst || index >= mHeldEnd
           || std::binary_search(mKept.cbegin(), mKept.cend(), mStretch[index]);
}

bool ContactSelection::Change::step(qsizetype count)
{
    while (count > 0 && mPart != Part::Whole) {
        switch (mPart) {
        case Part::Base:
            if (!mNext.copyFrom(mStart.keys, mBaseAt, count))
                break;
            mPart = mStart.every ? Part::Shown : Part::Rows;
            mAt = mStart.every ? 0 : mFirst;
            break;
        case Part::Shown:
            // Leaving every match, the rows that show it stay selected.
            for (; mAt < mStretch.size() && count > 0; ++mAt, --count) {
                if (mStretch[mAt] <= 0)
                    continue;
                if (allowed(mAt))
                    mNext.insert(mStretch[mAt]);
                else
                    mRefused = true;
            }
            if (mAt == mStretch.size()) {
                mPart = Part::Rows;
                mAt = mFirst;
            }
            break;
        case Part::Rows:
            for (; mAt <= mLast && count > 0; ++mAt, --count) {
                const qint64 k = mStretch[mAt];
                if (k <= 0)
                    continue;
                if (mTakesOut) {
                    mNext.remove(k);
                } else if (allowed(mAt)) {
                    mNext.insert(k);
                    ++mJoined;
                } else {
                    mRefused = true;
                }
            }
            if (mAt > mLast)
                mPart = Part::Whole;
            break;
        case Part::Whole:
            break;
        }
    }
    return whole();
}

bool ContactSelection::take(Change& change)
{
    if (change.mNone || change.mSerial != mSerial || !change.whole())
        return false;
    // Nothing of it may join: the selection stays as it was.
    if (!change.mTakesOut && change.mJoined == 0)
        return true;
    const State anchored = mBase;
    become(change.mNext, false);
    // A range from the anchor leaves it, and what it goes with, as they were.
    if (change.mFromAnchor)
        mBase = anchored;
    else
        mAnchor = change.mKey;
    return change.mRefused;
}
