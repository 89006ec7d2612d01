#pragma once
// The far moves of the list over a search counted aside and settled: made
// while the list counts anew, or brings its held matches up to date, on a
// reader of its own; each says it waits and lands where it was aimed once
// the reader is done.
#include "ListWritesFixture.h"

namespace listwrites {

// The row's search over a fresh copy of the large log, counted aside and
// settled (its matches held).
inline std::unique_ptr<Run> SettledRun(const Path& p)
{
    const QString file = testsupport::OpenGeneratedLogCopy(40000);
    if (file.isEmpty())
        return nullptr;
    // Rows past the first page count as far: the searches' few thousand
    // matches hold many such pages.
    auto run = std::make_unique<Run>(p, Write::InsertMatching, true, file, [](Window1& w) {
        w.mNearRows = w.mPageSize / 2;
        w.mPositionSampleFrom = 0;
        w.mPositionSampleSpacing = 64;
    });
    if (!run->w.CountRunsAside())
        return nullptr;
    if (!WaitPastReaders(run->w, [&] { return !run->w.mCountPending; }, "the search's count"))
        return nullptr;
    return run;
}

enum class Aimed { BarMiddle, BarEnd, LastRow, WheelOn, Locate, Page, EditorReload };
inline const std::pair<Aimed, const char*> kAimed[] = {
    {Aimed::BarMiddle, "the bar to the middle"},     {Aimed::BarEnd, "the bar to its end"},
    {Aimed::LastRow, "JumpToTopRow to the last row"}, {Aimed::WheelOn, "the wheel on from a far page"},
    {Aimed::Locate, "a far contact located"},         {Aimed::Page, "a far page kept selected"},
    {Aimed::EditorReload, "the record editor's reload far down"},
};

// The searches of these rows: counted row by row, in three orders.
inline const QList<int> kAsidePaths = {0, 2, 4};

// What the list showed before the write, and the contact the record
// editor's reload keeps selected.
struct AimedFrom {
    QList<qint64> held;
    qint64 heldStart = 0;
    qint64 selectedKey = 0;
};

// The list placed where the move starts: a far page for the moves made
// from one, else the top.
inline AimedFrom PlaceForMove(Window1& w, Aimed aimed)
{
    const qint64 farPage = w.mTotalRows / 3 / w.mPageSize * w.mPageSize;
    if (aimed == Aimed::WheelOn || aimed == Aimed::EditorReload)
        w.JumpToTopRow(farPage + w.mPageSize - w.VisibleRowCount());
    else
        w.LoadContactPagePreservingSelection(0);
    AimedFrom from{listtest::HeldKeys(w), w.mHeldStart, 0};
    from.selectedKey = from.held.value(from.held.size() - 3);
    return from;
}

// Where the moves aim in the log as the scan `expected` has it.
struct AimedRows {
    qint64 lastTop, middle, located, page;
};
inline AimedRows RowsAimed(Window1& w, const QList<qint64>& expected)
{
    return {qMax<qint64>(0, expected.size() - w.VisibleRowCount()), expected.size() / 2, expected.size() * 3 / 4,
            expected.size() * 2 / 3 / w.mPageSize * w.mPageSize};
}

inline void MakeAimedMove(Window1& w, Aimed aimed, const QList<qint64>& expected, const AimedFrom& from)
{
    const AimedRows rows = RowsAimed(w, expected);
    switch (aimed) {
    case Aimed::BarMiddle:
        QVERIFY(rows.middle <= w.sbContacts->maximum());
        w.sbContacts->setValue(int(rows.middle));
        break;
    case Aimed::BarEnd:
        w.sbContacts->setValue(w.sbContacts->maximum());
        break;
    case Aimed::LastRow:
        w.JumpToTopRow(expected.size() - 1);
        break;
    case Aimed::WheelOn:
        QVERIFY(w.lbContacts->scrollPosition() == w.lbContacts->rowCount() - w.VisibleRowCount());
        QVERIFY(w.lbContacts_MouseWheel(0, 0, 0, 120));
        break;
    case Aimed::Locate:
        QVERIFY(w.LoadPageContainingPK(expected[rows.located]));
        break;
    case Aimed::Page:
        QVERIFY(!w.LoadContactPagePreservingSelection(rows.page));
        break;
    case Aimed::EditorReload:
        w.RefreshContactsAndSelect(from.selectedKey);
        break;
    }
}

// The list waits: its matches are counted or brought up to date aside, the
// list says so and still shows what it showed before the move.
inline void ExpectWaiting(const Window1& w, const AimedFrom& from, const char* move)
{
    QVERIFY2(w.SettlesAside(), move);
    QVERIFY2(!w.lbContacts->note().isEmpty(), move);
    QVERIFY2(listtest::HeldKeys(w) == from.held && w.mHeldStart == from.heldStart, move);
}

// The move landed where it was aimed, in the log as it is now.
inline void ExpectLanded(Window1& w, Aimed aimed, const QList<qint64>& expected, const AimedFrom& from,
                         const char* move)
{
    const AimedRows rows = RowsAimed(w, expected);
    switch (aimed) {
    case Aimed::BarMiddle:
        ExpectShownFrom(w, expected, rows.middle, move, false);
        break;
    case Aimed::BarEnd:
    case Aimed::LastRow:
        ExpectShownFrom(w, expected, rows.lastTop, move, false);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(listtest::HeldKeys(w).constLast(), expected.constLast());
        break;
    case Aimed::WheelOn:
        QCOMPARE(w.mHeldStart, from.heldStart + from.held.size());
        QCOMPARE(listtest::HeldKeys(w), expected.mid(w.mHeldStart, w.mPageSize));
        break;
    case Aimed::Locate:
        QCOMPARE(w.mHeldStart + w.lbContacts->selectedRowIndex(), rows.located);
        QCOMPARE(listtest::HeldKeys(w), expected.mid(w.mHeldStart, w.lbContacts->rowCount()));
        break;
    case Aimed::Page:
        QCOMPARE(w.mHeldStart, rows.page);
        QCOMPARE(listtest::HeldKeys(w), expected.mid(rows.page, w.mPageSize));
        break;
    case Aimed::EditorReload: {
        // The page it showed, read again; the contact selected where it is
        // on it. The write may have moved it off that page (or deleted
        // it): the reload then selects the page's first row, as every
        // reload of a page does. Either way the current contact is the
        // selected row's.
        const QList<qint64> reread = listtest::HeldKeys(w);
        QCOMPARE(reread, expected.mid(w.mHeldStart, reread.size()));
        QVERIFY2(!reread.isEmpty(), move);
        const qint64 selected = reread.contains(from.selectedKey) ? from.selectedKey : reread.constFirst();
        QCOMPARE(w.CurrentContactKey(), selected);
        QCOMPARE(listtest::SelectedOnScreen(w), QList<qint64>{selected});
        QCOMPARE(w.PriKey, selected);
        break;
    }
    }
}

// The move made while `gate` holds the reader it waits for: it waits;
// the reader let go, it lands.
inline void ExpectWaitsThenLands(Window1& w, ReaderGate& gate, Aimed aimed, const QList<qint64>& expected,
                                 const AimedFrom& from, const char* move, const char* notHeld)
{
    QVERIFY2(gate.held(), notHeld);
    ExpectWaiting(w, from, move);
    if (QTest::currentTestFailed())
        return;
    gate.release();
    WaitForTheCount(w);
    if (QTest::currentTestFailed())
        return;
    ExpectLanded(w, aimed, expected, from, move);
}

} // namespace listwrites
