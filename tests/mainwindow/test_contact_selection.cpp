// The one selection on its own, without a window: what each input on a
// row leaves selected, the anchor a Shift range runs from, contacts the
// search no longer keeps, and the change told exactly when something
// changed.
#include "TestMain.h"

#include "mainwindow/ContactSelection.h"

#include <QSignalSpy>
#include <QTest>

using Input = ContactSelection::Input;

namespace {

// The rows held: keys 1 to 6, rows 0 to 5.
const QList<qint64> kHeld = {1, 2, 3, 4, 5, 6};

// A selection of `keys` (or every match), the anchor on `anchor`.
void Start(ContactSelection& s, const QList<qint64>& keys, bool every, qint64 anchor)
{
    if (every)
        s.selectEvery();
    else
        s.selectExactly(keys);
    s.setAnchor(anchor);
}

} // namespace

class TestContactSelection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void inputOnARow_data()
    {
        QTest::addColumn<QList<qint64>>("before");
        QTest::addColumn<bool>("every");
        QTest::addColumn<qint64>("anchor");
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("row");
        // Keys the search no longer keeps (the rows were read before a write).
        QTest::addColumn<QList<qint64>>("gone");
        QTest::addColumn<QList<qint64>>("after");
        QTest::addColumn<qint64>("anchorAfter");
        QTest::addColumn<bool>("refused");
        const QList<qint64> none;
        QTest::newRow("plain: that contact alone, other pages' keys go")
            << QList<qint64>{100, 2} << false << qint64(2) << int(Input::Only) << 2 << none << QList<qint64>{3}
            << qint64(3) << false;
        QTest::newRow("plain after every match") << none << true << qint64(0) << int(Input::Only) << 4 << none
                                                 << QList<qint64>{5} << qint64(5) << false;
        QTest::newRow("Shift: from the anchor's row down, the rest kept")
            << QList<qint64>{100, 2} << false << qint64(2) << int(Input::Range) << 4 << none
            << QList<qint64>{100, 2, 3, 4, 5} << qint64(2) << false;
        QTest::newRow("Shift: from the anchor's row up")
            << QList<qint64>{5} << false << qint64(5) << int(Input::Range) << 1 << none
            << QList<qint64>{5, 2, 3, 4} << qint64(5) << false;
        QTest::newRow("Shift: the anchor not held, the row alone joins")
            << QList<qint64>{100} << false << qint64(100) << int(Input::Range) << 3 << none
            << QList<qint64>{100, 4} << qint64(4) << false;
        QTest::newRow("Shift: no anchor, the row alone") << none << false << qint64(0) << int(Input::Range) << 3
                                                         << none << QList<qint64>{4} << qint64(4) << false;
        QTest::newRow("Shift after every match: the rows held")
            << none << true << qint64(2) << int(Input::Range) << 3 << none << kHeld << qint64(2) << false;
        QTest::newRow("Ctrl: joins") << QList<qint64>{100} << false << qint64(0) << int(Input::Toggle) << 0 << none
                                     << QList<qint64>{100, 1} << qint64(1) << false;
        QTest::newRow("Ctrl: leaves") << QList<qint64>{100, 1} << false << qint64(0) << int(Input::Toggle) << 0
                                      << none << QList<qint64>{100} << qint64(1) << false;
        QTest::newRow("Ctrl after every match: the rows held but that one")
            << none << true << qint64(0) << int(Input::Toggle) << 1 << none << QList<qint64>{1, 3, 4, 5, 6}
            << qint64(2) << false;
        QTest::newRow("Space: joins") << QList<qint64>{100} << false << qint64(0) << int(Input::Add) << 2 << none
                                      << QList<qint64>{100, 3} << qint64(3) << false;
        QTest::newRow("a drag out: the range leaves")
            << QList<qint64>{100, 2, 3, 4, 5} << false << qint64(2) << int(Input::RemoveRange) << 3 << none
            << QList<qint64>{100, 5} << qint64(2) << false;
        QTest::newRow("refused plain click: nothing changes")
            << QList<qint64>{100} << false << qint64(100) << int(Input::Only) << 2 << QList<qint64>{3}
            << QList<qint64>{100} << qint64(100) << true;
        QTest::newRow("refused Ctrl click: nothing changes")
            << QList<qint64>{100} << false << qint64(100) << int(Input::Toggle) << 2 << QList<qint64>{3}
            << QList<qint64>{100} << qint64(100) << true;
        QTest::newRow("Shift over rows gone: those kept join")
            << none << false << qint64(1) << int(Input::Range) << 4 << QList<qint64>{3} << QList<qint64>{1, 2, 4, 5}
            << qint64(1) << true;
        QTest::newRow("Ctrl after every match over rows gone: those kept but that one")
            << none << true << qint64(0) << int(Input::Toggle) << 3 << QList<qint64>{2, 6}
            << QList<qint64>{1, 3, 5} << qint64(4) << true;
        QTest::newRow("taking a gone row out is never refused")
            << QList<qint64>{3, 100} << false << qint64(0) << int(Input::Toggle) << 2 << QList<qint64>{3}
            << QList<qint64>{100} << qint64(3) << false;
    }

    void inputOnARow()
    {
        QFETCH(QList<qint64>, before);
        QFETCH(bool, every);
        QFETCH(qint64, anchor);
        QFETCH(int, input);
        QFETCH(int, row);
        QFETCH(QList<qint64>, gone);
        QFETCH(QList<qint64>, after);
        QFETCH(qint64, anchorAfter);
        QFETCH(bool, refused);
        ContactSelection::Keep keep;
        if (!gone.isEmpty()) {
            keep = [gone](const std::vector<qint64>& keys) {
                std::vector<qint64> kept;
                for (const qint64 key : keys) {
                    if (!gone.contains(key))
                        kept.push_back(key);
                }
                return kept;
            };
        }
        // At once, and made a key at a time between other work: the same.
        for (const bool inParts : {false, true}) {
            ContactSelection s;
            Start(s, before, every, anchor);
            if (inParts) {
                ContactSelection::Change change = s.begin(Input(input), kHeld, row, 0, kHeld.size(), keep);
                int steps = 0;
                while (!change.step(1))
                    ++steps;
                QVERIFY(steps < 20);
                QCOMPARE(s.take(change), refused);
            } else {
                QCOMPARE(s.apply(Input(input), kHeld, row, keep), refused);
            }
            QVERIFY(!s.every());
            QCOMPARE(s.keys(), after);
            QCOMPARE(s.anchor(), anchorAfter);
            for (const qint64 key : kHeld)
                QCOMPARE(s.contains(key), after.contains(key));
        }
    }

    // A range over a stretch of the list's order longer than the rows
    // held (the contacts between read as the log is now): made in parts,
    // the selection stays as it was until it is taken; the search's test
    // is asked about the rows held alone; a change begun before another
    // change of the selection or its anchor is dropped.
    void aChangeMadeInParts()
    {
        // The anchor 100, then 101 to 104 read between, then the rows held.
        const QList<qint64> stretch = QList<qint64>{100, 101, 102, 103, 104} + kHeld;
        ContactSelection s;
        s.selectOnly(100);
        QList<qint64> asked;
        const ContactSelection::Keep keep = [&](const std::vector<qint64>& keys) {
            asked = QList<qint64>(keys.cbegin(), keys.cend());
            return std::vector<qint64>{1, 3};
        };
        QSignalSpy changes(&s, &ContactSelection::changed);
        ContactSelection::Change change = s.begin(Input::Range, stretch, 7, 5, kHeld.size(), keep);
        std::sort(asked.begin(), asked.end());
        QCOMPARE(asked, (QList<qint64>{1, 2, 3}));
        QVERIFY(!change.step(3));
        QCOMPARE(s.keys(), QList<qint64>{100});
        QVERIFY(change.step(100));
        QCOMPARE(changes.count(), 0);
        QVERIFY(s.take(change));
        QCOMPARE(s.keys(), (QList<qint64>{100, 101, 102, 103, 104, 1, 3}));
        QCOMPARE(s.anchor(), qint64(100));
        QCOMPARE(changes.count(), 1);

        // The same range from the anchor replaces it; begun before the
        // anchor moved, it is dropped.
        ContactSelection::Change again = s.begin(Input::Range, stretch, 5, 5, kHeld.size());
        again.step(100);
        s.setAnchor(2);
        QVERIFY(!s.take(again));
        QCOMPARE(s.keys(), (QList<qint64>{100, 101, 102, 103, 104, 1, 3}));
        ContactSelection::Change after = s.begin(Input::Toggle, stretch, 5, 5, kHeld.size());
        after.step(100);
        s.add({5});
        QVERIFY(!s.take(after));
        QVERIFY(s.contains(1));
    }

    // A second range from the same anchor replaces the first, and goes
    // with the selection as the anchor found it (a drag is one such range
    // after another); a drag out takes its rows out of it.
    void rangesFromOneAnchor()
    {
        ContactSelection s;
        s.selectExactly({100, 5});
        s.apply(Input::Toggle, kHeld, 1);
        QCOMPARE(s.keys(), (QList<qint64>{100, 5, 2}));
        s.apply(Input::Range, kHeld, 4);
        QCOMPARE(s.keys(), (QList<qint64>{100, 5, 2, 3, 4}));
        s.apply(Input::Range, kHeld, 2);
        QCOMPARE(s.keys(), (QList<qint64>{100, 5, 2, 3}));
        s.apply(Input::Range, kHeld, 0);
        QCOMPARE(s.keys(), (QList<qint64>{100, 5, 2, 1}));
        QCOMPARE(s.anchor(), qint64(2));

        s.selectExactly({100, 2, 3, 4, 5});
        s.apply(Input::Toggle, kHeld, 1);
        QCOMPARE(s.keys(), (QList<qint64>{100, 3, 4, 5}));
        s.apply(Input::RemoveRange, kHeld, 3);
        QCOMPARE(s.keys(), (QList<qint64>{100, 5}));
        s.apply(Input::RemoveRange, kHeld, 2);
        QCOMPARE(s.keys(), (QList<qint64>{100, 4, 5}));
    }

    // A row not read yet (no key) inside a range never joins it.
    void rangeOverARowNotReadYet()
    {
        ContactSelection s;
        s.selectOnly(1);
        s.apply(Input::Range, {1, 2, 0, 4, 5, 6}, 4);
        QCOMPARE(s.keys(), (QList<qint64>{1, 2, 4, 5}));
    }

    void changeIsToldOnlyWhenSomethingChanged()
    {
        ContactSelection s;
        QSignalSpy changes(&s, &ContactSelection::changed);
        s.clear();
        s.remove({7});
        QCOMPARE(changes.count(), 0);
        s.selectOnly(3);
        s.selectOnly(3);
        s.add({3});
        s.selectExactly({3});
        QCOMPARE(changes.count(), 1);
        s.apply(Input::Only, kHeld, 2);
        QCOMPARE(changes.count(), 1);
        s.selectEvery();
        s.selectEvery();
        s.add({9});
        QCOMPARE(changes.count(), 2);
        QVERIFY(s.contains(9) && s.contains(123456) && !s.contains(0) && s.keyCount() == 0);
        s.clear();
        QCOMPARE(changes.count(), 3);
        QVERIFY(s.isEmpty() && s.anchor() == 0);
        // Rows without a key are never selected.
        QVERIFY(!s.apply(Input::Only, {0, 2}, 0));
        QCOMPARE(changes.count(), 3);
        QVERIFY(s.isEmpty());
    }

    // Under every match, contacts the search no longer keeps show as not
    // selected; a selection of keys, or every match chosen again after
    // one, holds none of them.
    void everyMatchLessThoseNoLongerMatching()
    {
        ContactSelection s;
        s.setNoLongerMatching({2});
        s.selectExactly({2});
        QVERIFY(s.contains(2));
        s.selectEvery();
        QVERIFY(s.contains(2));
        s.setNoLongerMatching({2, 5});
        QVERIFY(!s.contains(2) && !s.contains(5) && s.contains(3));
        s.selectEvery();
        QVERIFY(!s.contains(5));
        s.selectExactly({2, 5});
        QVERIFY(s.contains(2) && s.contains(5));
        s.selectEvery();
        QVERIFY(s.contains(2) && s.contains(5));
    }
};

ORV_TEST_MAIN(TestContactSelection)
#include "test_contact_selection.moc"
