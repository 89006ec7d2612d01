#include "mainwindow/ContactSelection.h"

#include <algorithm>

void ContactSelection::become(const ContactKeySet& keys, bool every)
{
    const bool same = every == mEvery
                      && (every || (keys.size() == mKeys.size() && std::ranges::all_of(keys.keys(), [&](qint64 k) {
                                        return mKeys.contains(k);
                                    })));
    if (same)
        return;
    mKeys = every ? ContactKeySet() : keys;
    mEvery = every;
    Q_EMIT changed();
}

ContactKeySet ContactSelection::KeySetOf(const QList<qint64>& keys)
{
    ContactKeySet set;
    for (const qint64 key : keys) {
        if (key > 0)
            set.insert(key);
    }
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
    const qsizetype before = mKeys.size();
    for (const qint64 key : keys) {
        if (key > 0)
            mKeys.insert(key);
    }
    if (mKeys.size() != before)
        Q_EMIT changed();
}

void ContactSelection::remove(const std::vector<qint64>& keys)
{
    const qsizetype before = mKeys.size();
    for (const qint64 key : keys)
        mKeys.remove(key);
    if (mKeys.size() != before)
        Q_EMIT changed();
}

void ContactSelection::selectEvery() { become({}, true); }

void ContactSelection::clear()
{
    mAnchor = 0;
    become({}, false);
}

ContactSelection::State ContactSelection::state() const { return {mKeys.keys(), mEvery}; }

bool ContactSelection::apply(Input input, const QList<qint64>& held, int row, const Keep& keep, const State* from)
{
    if (row < 0 || row >= held.size() || held[row] <= 0)
        return false;
    const qint64 key = held[row];
    const State start = from ? *from : state();
    const bool ranged = input == Input::Range || input == Input::AddRange || input == Input::RemoveRange;
    // A range runs from the anchor's row; not held, from this row alone.
    const qsizetype anchorRow = ranged && mAnchor > 0 ? held.indexOf(mAnchor) : -1;
    const qsizetype first = anchorRow < 0 ? row : std::min<qsizetype>(anchorRow, row);
    const qsizetype last = anchorRow < 0 ? row : std::max<qsizetype>(anchorRow, row);
    QList<qint64> rows;
    for (qsizetype r = first; r <= last; ++r) {
        if (held[r] > 0)
            rows << held[r];
    }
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
    // What the input starts from: nothing for a plain or Shift input; else
    // the selection, where every match is the rows held that show it.
    ContactKeySet next;
    bool refused = false;
    if (input != Input::Only && input != Input::Range) {
        QList<qint64> base = start.keys;
        if (start.every) {
            QList<qint64> shown;
            for (const qint64 k : held) {
                if (k > 0)
                    shown << k;
            }
            base = kept(shown);
            refused = base.size() < shown.size();
        }
        next = KeySetOf(base);
    }
    const bool takesOut =
        input == Input::RemoveRange || (input == Input::Toggle && (start.every || start.keys.contains(key)));
    if (takesOut) {
        for (const qint64 k : rows)
            next.remove(k);
        if (input == Input::Toggle)
            mAnchor = key;
        become(next, false);
        return refused;
    }
    const QList<qint64> joining = kept(rows);
    refused = refused || joining.size() < rows.size();
    // Nothing of it may join: the selection stays as it was.
    if (joining.isEmpty())
        return true;
    if (!ranged || anchorRow < 0)
        mAnchor = key;
    for (const qint64 k : joining)
        next.insert(k);
    become(next, false);
    return refused;
}
