#include "mainwindow/ContactSelection.h"

#include <algorithm>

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
    if (row < 0 || row >= held.size() || held[row] <= 0)
        return false;
    const qint64 key = held[row];
    const bool ranged = input == Input::Range || input == Input::RemoveRange;
    // A range runs from the anchor's row; not held, from this row alone.
    const qsizetype anchorRow = ranged && mAnchor > 0 ? held.indexOf(mAnchor) : -1;
    const qsizetype first = anchorRow < 0 ? row : std::min<qsizetype>(anchorRow, row);
    const qsizetype last = anchorRow < 0 ? row : std::max<qsizetype>(anchorRow, row);
    const QList<qint64> rows = ContactKeys(held.mid(first, last - first + 1));
    // Of `candidates`, in their order, those `keep` lets join.
    const auto kept = [&](const QList<qint64>& candidates) {
        if (!keep)
            return candidates;
        std::vector<qint64> allowed = keep(std::vector<qint64>(candidates.cbegin(), candidates.cend()));
        std::sort(allowed.begin(), allowed.end());
        QList<qint64> out;
        for (const qint64 k : candidates) {
            if (std::binary_search(allowed.cbegin(), allowed.cend(), k))
                out << k;
        }
        return out;
    };
    // What the input starts from: nothing for a plain input, the selection
    // as the anchor found it for a range, else the selection now; every
    // match there is the rows held that show it.
    const State start = input == Input::Only ? State{} : ranged ? mBase : state();
    ContactKeySet next = start.keys;
    bool refused = false;
    if (start.every) {
        const QList<qint64> shown = ContactKeys(held);
        const QList<qint64> base = kept(shown);
        next = KeySetOf(base);
        refused = base.size() < shown.size();
    }
    const bool takesOut =
        input == Input::RemoveRange || (input == Input::Toggle && (start.every || start.keys.contains(key)));
    QList<qint64> joining;
    if (takesOut) {
        for (const qint64 k : rows)
            next.remove(k);
    } else {
        joining = kept(rows);
        refused = refused || joining.size() < rows.size();
        // Nothing of it may join: the selection stays as it was.
        if (joining.isEmpty())
            return true;
        for (const qint64 k : joining)
            next.insert(k);
    }
    const State anchored = mBase;
    become(next, false);
    // A range from the anchor leaves it, and what it goes with, as they were.
    if (ranged && anchorRow >= 0)
        mBase = anchored;
    else
        mAnchor = key;
    return refused;
}
