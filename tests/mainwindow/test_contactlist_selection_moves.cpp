// The selection is what the operator selected, whatever the list reads:
// two rows clicked, or every match, stay exactly that through far moves,
// the wheel, a page kept selected and another program's write that
// shrinks the result. The keys handed out, their number, "Selected:" and
// the rows shown selected all tell the same selection; clicks on rows read
// before a write that the list is still counting after hand out only
// contacts the search keeps now. Every read equals a plain scan.
#include "SelectionFixture.h"
#include "TestMain.h"

#include <QDialog>

using namespace selectiontest;

namespace {

enum class Aim { BarMiddle, BarMiddleAndBack, BarEnd, LastRow, WheelOn, FarPageKept, ShrinkingWrite };
const std::pair<Aim, const char*> kAims[] = {
    {Aim::BarMiddle, "the bar to the middle"},
    {Aim::BarMiddleAndBack, "the bar to the middle and back to the top"},
    {Aim::BarEnd, "the bar to its end"},
    {Aim::LastRow, "JumpToTopRow to the last row"},
    {Aim::WheelOn, "the wheel on"},
    {Aim::FarPageKept, "a far page kept selected"},
    {Aim::ShrinkingWrite, "another program's write that shrinks the result"},
};

// Another program's write past the change log's reach, ending with `write`
// (one transaction): the list counts anew.
void WritePastTheChangeLog(Scenario& s, const std::function<void()>& write)
{
    SQLite::Transaction transaction(s.writer);
    WriteBeyondTheChangeLog(s.writer);
    write();
    transaction.commit();
    s.scan = ReferenceKeys(s.path.exclude, s.path.text, s.w.mSortExpr);
}

// Deletes the matches of the last third of the list's order, none of `kept`.
void ShrinkFromElsewhere(Scenario& s, const QList<qint64>& kept)
{
    const QList<qint64> before = s.expected();
    QList<qint64> gone;
    for (qsizetype i = before.size() * 2 / 3; i < before.size(); ++i) {
        if (!kept.contains(before[i]))
            gone << before[i];
    }
    SQLite::Transaction transaction(s.writer);
    s.remove(gone);
    transaction.commit();
    s.scan = ReferenceKeys(s.path.exclude, s.path.text, s.w.mSortExpr);
}

} // namespace

class TestContactListSelectionMoves : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { Window1::destroyInstance(); }

    // Two rows clicked on the first page, or Ctrl+A; then a move that
    // reads rows elsewhere (waiting for a count where the list counts).
    // A move never adds to or takes from the selection: the rows it lands
    // on show selected exactly when a batch would get them.
    void movesKeepTheSelection_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<int>("selection");
        QTest::addColumn<int>("move");
        for (int p = 0; p < kPaths.size(); ++p) {
            for (int s = 0; s < int(std::size(kSelections)); ++s) {
                for (int m = 0; m < int(std::size(kAims)); ++m)
                    QTest::newRow(qPrintable(QStringLiteral("%1: %2, %3")
                                                 .arg(QLatin1String(kPaths[p].name), QLatin1String(kSelections[s].second),
                                                      QLatin1String(kAims[m].second))))
                        << p << s << m;
            }
        }
    }

    void movesKeepTheSelection()
    {
        QFETCH(int, path);
        QFETCH(int, selection);
        QFETCH(int, move);
        const auto run = ShownRun(kPaths[path]);
        QVERIFY2(run, "the list did not settle");
        Window1& w = run->w;
        Scenario& s = run->s;
        const bool every = kSelections[selection].first == Selection::Every;
        const Aim aimed = kAims[move].first;
        const char* name = kAims[move].second;
        QVERIFY2(s.expected().size() > 6 * w.mPageSize, "the search spans too few pages");

        QList<qint64> selected = MakeSelection(w, s, kSelections[selection].first);
        ExpectSelection(w, selected, every, s.expected().size(), "selected");
        if (QTest::currentTestFailed())
            return;

        const qint64 total = s.expected().size();
        switch (aimed) {
        case Aim::BarMiddle:
            w.sbContacts->setValue(int(total / 2));
            break;
        case Aim::BarMiddleAndBack:
            w.sbContacts->setValue(int(total / 2));
            SettleList(w);
            w.sbContacts->setValue(0);
            break;
        case Aim::BarEnd:
            w.sbContacts->setValue(w.sbContacts->maximum());
            break;
        case Aim::LastRow:
            w.JumpToTopRow(total - 1);
            break;
        case Aim::WheelOn:
            w.lbContacts->setScrollPosition(w.lbContacts->rowCount() - w.VisibleRowCount());
            QVERIFY(w.lbContacts_MouseWheel(0, 0, 0, 120));
            break;
        case Aim::FarPageKept:
            w.LoadContactPagePreservingSelection(total * 2 / 3 / w.mPageSize * w.mPageSize);
            break;
        case Aim::ShrinkingWrite: {
            // Placed near the end; the write leaves the list's top row past
            // the new end, and the next read lands on it.
            w.JumpToTopRow(total - 1);
            SettleList(w);
            const qint64 top = w.mHeldStart + w.lbContacts->scrollPosition();
            ShrinkFromElsewhere(s, every ? QList<qint64>() : selected);
            if (every)
                selected = s.expected();
            QVERIFY(s.expected().size() < top);
            w.JumpToTopRow(top);
            break;
        }
        }
        SettleList(w);
        const QList<qint64> held = listtest::HeldKeys(w);
        QVERIFY2(!held.isEmpty() && held == s.expected().mid(w.mHeldStart, held.size()), name);
        ExpectSelection(w, selected, every, s.expected().size(), name);
    }

    // Another program edits the rows on screen out of the search, past the
    // change log's reach; a far move makes the list count anew on its
    // reader (held here), and meanwhile it shows the rows of before the
    // write. Clicks on them (two rows, or Ctrl+A and a Ctrl+click) hand out
    // only contacts the search keeps now, and "Selected:" says as many;
    // once counted, the same.
    void clicksWhileTheListCounts_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<bool>("fromSelectAll");
        for (int p = 0; p < kPaths.size(); ++p) {
            for (const bool all : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(
                    QLatin1String(kPaths[p].name),
                    all ? QStringLiteral("Ctrl+A, then a Ctrl+click") : QStringLiteral("a click and a Ctrl+click"))))
                    << p << all;
        }
    }

    void clicksWhileTheListCounts()
    {
        QFETCH(int, path);
        QFETCH(bool, fromSelectAll);
        const Path& p = kPaths[path];
        const auto run = ShownRun(p);
        QVERIFY2(run, "the list did not settle");
        Window1& w = run->w;
        Scenario& s = run->s;
        w.mNearRows = w.mPageSize / 2;
        w.JumpToTopRow(0);
        const QList<qint64> shown = listtest::HeldKeys(w);

        ReaderGate gate(0);
        // Every other row on screen leaves the search.
        WritePastTheChangeLog(s, [&] {
            for (int r = 0; r < w.VisibleRowCount(); r += 2)
                s.exec(QStringLiteral("UPDATE Contacts SET %1 WHERE PriKey = ?")
                           .arg(p.exclude ? QStringLiteral("QSOFlags = 'M'")
                                          : QStringLiteral("Callsign = 'K0GONE', Band = '20M', Mode = 'CW', "
                                                           "QSOFlags = NULL, My_Sig_Info = NULL, Sig_Info = NULL, "
                                                           "YOUR_GRID = NULL, THEIR_GRID = NULL, Comment = NULL")),
                       {shown[r]});
        });
        const QList<qint64> expected = s.expected();
        for (int r = 0; r < w.VisibleRowCount(); ++r)
            QCOMPARE(expected.contains(shown[r]), r % 2 == 1);
        w.sbContacts->setValue(int(expected.size() / 2));
        QVERIFY2(gate.held(), "the list did not count anew");
        QVERIFY2(w.CountRunsAside() && listtest::HeldKeys(w) == shown, "the list does not wait with the rows before");

        // A click that leaves contacts out says why over the list, beside
        // the move waiting; the next click that leaves none out clears it.
        const auto says = [&](const char* what) { return w.lbContacts->note().contains(QLatin1String(what)); };
        if (fromSelectAll) {
            QTest::keyClick(w.lbContacts, Qt::Key_A, Qt::ControlModifier);
            listtest::Click(w, 3, Qt::ControlModifier);
            QVERIFY(says("no longer match") && says("Counting"));
        } else {
            listtest::Click(w, 2);
            QVERIFY(says("no longer match") && says("Counting"));
            listtest::Click(w, 3, Qt::ControlModifier);
            QVERIFY(!says("no longer match") && says("Counting"));
        }
        // The rows clicked, as read before the write.
        QList<qint64> clicked = fromSelectAll ? shown : QList<qint64>{shown[2], shown[3]};
        if (fromSelectAll)
            clicked.removeAt(3);
        QList<qint64> kept;
        for (const qint64 key : clicked) {
            if (expected.contains(key))
                kept << key;
        }
        QVERIFY(!kept.isEmpty());
        // Asked while the list counts, the keys handed out are tested now.
        run->seam.onDialog = [](QDialog&) { return int(QDialog::Rejected); };
        QCOMPARE(w.SelectedPriKeys(), kept);
        QCOMPARE(w.SelectedContactCount(), qint64(kept.size()));
        QVERIFY2(listtest::StatusLine(w).endsWith(QStringLiteral("Selected: %1").arg(kept.size())),
                 qPrintable(listtest::StatusLine(w)));
        // Both ways: what is handed out shows selected, and nothing else does.
        QList<qint64> keptShown;
        for (const qint64 key : listtest::HeldKeys(w)) {
            if (kept.contains(key))
                keptShown << key;
        }
        QCOMPARE(listtest::SelectedOnScreen(w), keptShown);

        gate.release();
        SettleList(w);
        QCOMPARE(w.SelectedPriKeys(), kept);
        QCOMPARE(listtest::StatusLine(w), QStringLiteral("Records: %1   Selected: %2").arg(expected.size()).arg(kept.size()));
    }

    // Ctrl+A after another program's write past the change log's reach:
    // while the list counts anew on its reader (held here) the rows shown
    // are not read along the list's order (a sparse search's first page
    // could test most of a large log): they stay as shown, every one
    // selected but the contact deleted, also after the next turns of the
    // event loop, and are read again once the count has ended, every one
    // selected.
    void selectAllWaitsForTheCountToReadTheRowsAgain_data()
    {
        QTest::addColumn<int>("path");
        for (int p = 0; p < kPaths.size(); ++p)
            QTest::newRow(kPaths[p].name) << p;
    }

    void selectAllWaitsForTheCountToReadTheRowsAgain()
    {
        QFETCH(int, path);
        const Path& p = kPaths[path];
        const auto run = ShownRun(p);
        QVERIFY2(run, "the list did not settle");
        Window1& w = run->w;
        Scenario& s = run->s;
        w.JumpToTopRow(0);
        const QList<qint64> shown = listtest::HeldKeys(w);

        ReaderGate gate(0);
        WritePastTheChangeLog(s, [&] { s.exec("DELETE FROM Contacts WHERE PriKey = ?", {shown[1]}); });
        QTest::keyClick(w.lbContacts, Qt::Key_A, Qt::ControlModifier);
        QVERIFY2(gate.held(), "the list did not count anew");
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY2(w.CountRunsAside() && listtest::HeldKeys(w) == shown, "the rows were read before the count ended");
        QList<qint64> shownKept = shown;
        shownKept.removeAt(1);
        QCOMPARE(listtest::SelectedOnScreen(w), shownKept);
        QVERIFY(!w.lbContacts->note().isEmpty());

        gate.release();
        SettleList(w);
        const QList<qint64> held = listtest::HeldKeys(w);
        QCOMPARE(held, s.expected().mid(w.mHeldStart, held.size()));
        QVERIFY(!held.contains(shown[1]));
        ExpectSelection(w, s.expected(), true, s.expected().size(), "once counted");
    }
};

ORV_TEST_MAIN(TestContactListSelectionMoves)
#include "test_contactlist_selection_moves.moc"
