#pragma once
// The contact list's one selection: the contacts selected, by key in the
// order they were selected, or every contact the list's filter matches;
// and the anchor, the contact a Shift range runs from. The rows shown take
// their selected look from it as they are painted, clicks, keys and the
// program's own selections change it, and whatever acts on the selection
// asks it. A page read or a move never changes it.
#include "mainwindow/ContactKeySet.h"

#include <QList>
#include <QObject>
#include <functional>
#include <vector>

class ContactSelection : public QObject {
    Q_OBJECT

public:
    // How an input on a row changes the selection.
    enum class Input {
        Only,         // a plain click or key: that contact alone
        Toggle,       // Ctrl+click, Ctrl+Space: in or out
        Add,          // Space: joins
        Range,        // Shift: the rows from the anchor's to it join
        RemoveRange,  // a Ctrl drag from a row it took out: those rows leave
    };
    // The keys of those given that may join now (any order in and out):
    // rows read before the log changed may show contacts the search no
    // longer keeps. None: every key may.
    using Keep = std::function<std::vector<qint64>(const std::vector<qint64>&)>;

    using QObject::QObject;

    bool every() const { return mEvery; }
    bool isEmpty() const { return !mEvery && mKeys.isEmpty(); }
    bool contains(qint64 key) const;
    // The keys held, in the order they were selected (none for every match).
    QList<qint64> keys() const { return mKeys.keys(); }
    qsizetype keyCount() const { return mKeys.size(); }
    qint64 anchor() const { return mAnchor; }

    // Exactly this contact, which becomes the anchor.
    void selectOnly(qint64 key);
    // Exactly these contacts; the anchor stays.
    void selectExactly(const QList<qint64>& keys);
    void add(const QList<qint64>& keys);
    void remove(const std::vector<qint64>& keys);
    void setAnchor(qint64 key);
    // Every match of the list's filter; no key is held.
    void selectEvery();
    void clear();
    // Under every match: contacts on rows read before another program's
    // write that the search no longer keeps (sorted). Their rows show, and
    // are taken, as not selected until read again. Made anew at each write
    // noticed; leaving every match forgets them.
    void setNoLongerMatching(std::vector<qint64> keys);

    // The input on row `row` of the rows held, whose keys are `held` in
    // the list's order (one contiguous stretch of it). A range runs over
    // the held rows from the anchor's to `row` (where the anchor is not
    // held, `row` alone) and goes with the selection as it was when the
    // anchor was set: a second range from the same anchor replaces the
    // first, as in a list. Leaving every match, the rows held that show it
    // stay selected. True when a contact was refused by `keep`; when none
    // may join, nothing changes.
    bool apply(Input input, const QList<qint64>& held, int row, const Keep& keep = {});

private:
    // A copy of the set is shared until changed: taking the state costs
    // nothing however many keys a range across pages selected.
    struct State {
        ContactKeySet keys;
        bool every = false;
    };

public:
    // An input's change made in parts, between other work: a range across
    // pages may run over a million contacts. The selection stays as it is
    // until the change is taken, whole.
    class Change {
    public:
        // Makes up to `count` more keys of it; true once it is whole.
        bool step(qsizetype count);
        bool whole() const { return mPart == Part::Whole; }

    private:
        friend class ContactSelection;
        enum class Part { Base, Shown, Rows, Whole };
        // Whether the contact at `index` of the stretch may join.
        bool allowed(qsizetype index) const;

        quint64 mSerial = 0;
        bool mNone = false;        // the row names no contact: nothing changes
        qint64 mKey = 0;
        bool mFromAnchor = false;  // a range from the anchor's row
        bool mTakesOut = false;
        State mStart;
        QList<qint64> mStretch;
        qsizetype mFirst = 0;
        qsizetype mLast = -1;
        qsizetype mHeldFirst = 0;
        qsizetype mHeldEnd = 0;
        bool mKeeps = false;
        std::vector<qint64> mKept;  // of the rows held asked about, those that may join (sorted)
        ContactKeySet mNext;
        ContactKeySet::const_iterator mBaseAt;
        Part mPart = Part::Base;
        qsizetype mAt = 0;
        qsizetype mJoined = 0;
        bool mRefused = false;
    };
    // The input `input` on row `row` of `stretch`, as apply() makes it on
    // the rows held, made in parts: `stretch` is one stretch of the list's
    // order, of which the `heldCount` from `heldFirst` are the rows held
    // (`keep` is asked about those alone: the others were read as the log
    // is now).
    Change begin(Input input, const QList<qint64>& stretch, qsizetype row, qsizetype heldFirst, qsizetype heldCount,
                 const Keep& keep = {}) const;
    // Takes a whole change, begun on the selection as it is now (any
    // change since, or its anchor set, makes it stale: dropped, false).
    // True when a contact was refused.
    bool take(Change& change);
    // Changes with each change of the selection or its anchor.
    quint64 serial() const { return mSerial; }

Q_SIGNALS:
    void changed();

private:
    State state() const { return {mKeys, mEvery}; }
    // Becomes these keys (or every match); tells when that is a change.
    void become(const ContactKeySet& keys, bool every);
    static ContactKeySet KeySetOf(const QList<qint64>& keys);

    ContactKeySet mKeys;
    bool mEvery = false;
    std::vector<qint64> mNoLongerMatching;
    qint64 mAnchor = 0;
    // The selection as it was when the anchor was set: what a range goes with.
    State mBase;
    quint64 mSerial = 0;
};
