#pragma once
// A set of contact keys that remembers the order in which keys were added,
// so that the selection reads back in the order its contacts were selected.
#include <QHash>
#include <QList>
#include <algorithm>
#include <utility>

class ContactKeySet {
public:
    // Adds a key; a key already held keeps its place.
    void insert(qint64 key)
    {
        if (!mOrder.contains(key))
            mOrder.insert(key, mNext++);
    }
    void remove(qint64 key) { mOrder.remove(key); }
    bool contains(qint64 key) const { return mOrder.contains(key); }
    // Whether both hold the same keys, in whatever order.
    bool sameKeys(const ContactKeySet& other) const
    {
        return size() == other.size()
               && std::all_of(mOrder.keyBegin(), mOrder.keyEnd(), [&](qint64 k) { return other.contains(k); });
    }
    qsizetype size() const { return mOrder.size(); }
    // Room for `count` keys: a set grown in parts never grows all at once.
    void reserve(qsizetype count) { mOrder.reserve(count); }
    bool isEmpty() const { return mOrder.isEmpty(); }
    void clear()
    {
        mOrder.clear();
        mNext = 0;
    }

    // A copy of `from` made in parts, between other work: takes up to
    // `count` more of its keys with their places (counted off `count`),
    // from `at` on (at first from.cbegin()), before any key of its own;
    // true once all are taken. `from` must stay as it is meanwhile (a copy
    // of it does).
    using const_iterator = QHash<qint64, quint64>::const_iterator;
    const_iterator cbegin() const { return mOrder.cbegin(); }
    bool copyFrom(const ContactKeySet& from, const_iterator& at, qsizetype& count)
    {
        if (mOrder.isEmpty() && at == from.mOrder.cbegin() && count >= from.size()) {
            // All of it at once: shared, and copied whole by the first
            // change, which costs less than key by key.
            mOrder = from.mOrder;
            mNext = from.mNext;
            count -= from.size();
            at = from.mOrder.cend();
            return true;
        }
        for (; at != from.mOrder.cend() && count > 0; ++at, --count)
            mOrder.insert(at.key(), at.value());
        mNext = std::max(mNext, from.mNext);
        return at == from.mOrder.cend();
    }

    // The keys in the order they were added.
    QList<qint64> keys() const
    {
        QList<std::pair<quint64, qint64>> bySequence;
        bySequence.reserve(mOrder.size());
        for (auto it = mOrder.cbegin(); it != mOrder.cend(); ++it)
            bySequence.append({it.value(), it.key()});
        std::sort(bySequence.begin(), bySequence.end());
        QList<qint64> out;
        out.reserve(bySequence.size());
        for (const auto& [sequence, key] : bySequence)
            out.append(key);
        return out;
    }

private:
    QHash<qint64, quint64> mOrder;  // key -> sequence number of its insertion
    quint64 mNext = 0;
};
