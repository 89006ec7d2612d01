// A count in slices on the window's thread (where no reader of its own
// serves) and the writes and reloads that meet it: a write while it
// counts, a stream of writes, a recount after deletions, a reload of the
// same list, a contact located past the count so far. Whatever the count
// found stands or goes on; once it ends every read equals a plain scan of
// the log.
#include "ListWritesFixture.h"
#include "TestMain.h"

#include <algorithm>

using namespace listwrites;

namespace {

// The search `p` over a fresh copy of the large log, counted in slices of
// the tests' size, its scenario writing `write` through another connection
// or this one; none when the copy could not be made.
std::unique_ptr<Run> RunCountedInSlices(const Path& p, Write write, bool secondConnection)
{
    const QString file = testsupport::OpenGeneratedLogCopy(40000);
    if (file.isEmpty())
        return nullptr;
    return std::make_unique<Run>(p, write, secondConnection, file,
                                 CountBetweenEvents);
}

// Every match selected: the rows shown (from `top`, the bar there), the
// count, "Records:" and "Selected:", and the keys handed out are the scan's.
void ExpectAllSelected(Window1& w, const QList<qint64>& expected, qint64 top, const char* when)
{
    QVERIFY2(w.Selection().every(), when);
    ExpectShownFrom(w, expected, top, when, false);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(listtest::SelectedOnScreen(w), listtest::HeldKeys(w));
    QCOMPARE(w.mTotalRows, expected.size());
    QCOMPARE(listtest::StatusLine(w), QStringLiteral("Records: %1   Selected: %1").arg(expected.size()));
    QCOMPARE(w.sbContacts->maximum(), int(qMax<qint64>(0, expected.size() - w.VisibleRowCount())));
    QCOMPARE(w.SelectedPriKeys(), expected);
}

} // namespace

class TestContactListRecount : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A write while the count runs in slices, the count then left to end
    // between events with no read of the list: it counts once more and
    // ends with the scan's total.
    void writeWhileCounting_data()
    {
        AddRows(kSlicedPaths, {Write::InsertMatching, Write::EditSearchedColumn, Write::Delete});
    }

    void writeWhileCounting()
    {
        const auto run = SlicedRun(RowWrite(), CountBetweenEvents);
        QVERIFY(run);
        Window1& w = run->w;
        QVERIFY(w.mCountPending);
        if (run->s.path.way != Way::Any)
            QCOMPARE(WayOf(w), run->s.path.way);
        CountAllButTheLastSlice(w);
        QVERIFY(w.mCountPending);
        run->s.writeOnce();
        QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending, testsupport::kPeerWaitMs);
        ExpectCounted(w, run->s.expected());
    }

    // A contact written at every tick of the count, the list idle or moved
    // after each write: the count runs to its end and brings what it found
    // up to date from the change log, the total known never falls back
    // meanwhile, and the first read after the last write shows the scan's
    // total. Ticks are run here one by one, a write before each.
    void countDuringAStreamOfWrites_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<bool>("moves");
        QTest::newRow("common text") << 0 << false;
        QTest::newRow("common text, moved") << 0 << true;
        QTest::newRow("one character, moved") << 2 << true;
        QTest::newRow("exclude with a text") << 5 << false;
    }

    void countDuringAStreamOfWrites()
    {
        QFETCH(int, path);
        QFETCH(bool, moves);
        const auto counted = RunCountedInSlices(kSlicedPaths[path], Write::InsertMatching, true);
        QVERIFY(counted);
        Run& run = *counted;
        Window1& w = run.w;
        QVERIFY(w.mCountPending);
        const qint64 slices = (w.mCount.end - w.mCount.countedThrough + kTestSliceKeys - 1) / kTestSliceKeys;
        const qsizetype before = run.s.expected().size();
        for (qint64 i = 0; i < 3 * slices; ++i) {
            run.s.writeOnce();
            if (moves) {
                const qint64 row = i % 2 ? 150 : 0;
                w.JumpToTopRow(row);
                ExpectShownFrom(w, run.s.expected(), row, "JumpToTopRow", false);
                if (QTest::currentTestFailed())
                    return;
            }
            w.tmrListCount_Action();
            if (i < slices)
                continue;
            QVERIFY2(w.mTotalRows >= before,
                     qPrintable(QStringLiteral("tick %1: %2 contacts known, %3 before the writes")
                                    .arg(i)
                                    .arg(w.mTotalRows)
                                    .arg(before)));
            QCOMPARE(w.sbContacts->maximum(), int(qMax<qint64>(0, w.mTotalRows - w.VisibleRowCount())));
        }
        qint64 ticks = 0;
        for (; w.mCountPending && ticks <= 2 * (slices + 1); ++ticks)
            w.tmrListCount_Action();
        QVERIFY2(!w.mCountPending, "still counting two counts after the last write");
        QVERIFY(w.mMatchesHeld);
        w.JumpToTopRow(0);
        QVERIFY(!w.mCountPending);
        ExpectCounted(w, run.s.expected());
    }

    // A tenth of the matches deleted through another connection, then the
    // list moved or reloaded while it counts again. Reloaded, the bar keeps
    // the range and "Records:" the total known before until the count has
    // ended. Moved onto or past the new end, the page read meets that end
    // before the count does: at once the list shows the end from its top
    // row, with no blank rows below, the bar there, and the bar's range and
    // "Records:" the total that exists; so it stays once the count has
    // ended. A far move during a count that reads the search index's keys
    // waits for it instead, and lands on the end the count found at once.
    void recountAfterDeletions_data()
    {
        QTest::addColumn<int>("move");
        QTest::addColumn<int>("path");
        QTest::newRow("bar past the new end") << 0 << 2;
        QTest::newRow("bar onto the new last page") << 1 << 2;
        QTest::newRow("JumpToTopRow onto the new last page") << 2 << 2;
        QTest::newRow("reload after the write") << 3 << 2;
        QTest::newRow("reload after the write, an exact text") << 3 << 0;
        QTest::newRow("JumpToTopRow onto the new last page, waiting for the count") << 2 << 0;
    }

    void recountAfterDeletions()
    {
        QFETCH(int, move);
        QFETCH(int, path);
        const QString file = testsupport::OpenGeneratedLogCopy(40000);
        QVERIFY(!file.isEmpty());
        const Path& p = kSlicedPaths[path];
        Run run(p, Write::Delete, true, file, CountBetweenEvents);
        Window1& w = run.w;
        QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending, testsupport::kPeerWaitMs);
        const int barMax = w.sbContacts->maximum();
        const qint64 before = w.mTotalRows;
        // Beyond what the change log keeps: the list counts anew.
        WriteBeyondTheChangeLog(run.s.writer);
        run.other->exec("DELETE FROM Contacts WHERE PriKey % 10 = 0");
        const QList<qint64> expected = ReferenceKeys(p.exclude, p.text, w.mSortExpr);
        QVERIFY(expected.size() < before);
        const qint64 lastTop = qMax<qint64>(0, expected.size() - w.VisibleRowCount());
        // A top row whose screen reaches past the new end.
        const qint64 onLastPage = expected.size() - 5;
        QVERIFY(onLastPage > lastTop && onLastPage / w.mPageSize * w.mPageSize + w.mPageSize < before);
        switch (move) {
        case 0: w.sbContacts->setValue(barMax); break;
        case 1: w.sbContacts->setValue(int(onLastPage)); break;
        case 2: w.JumpToTopRow(onLastPage); break;
        default: w.ReloadContacts(); break;
        }
        if (move != 3 && path == 0) {
            QVERIFY(!w.mCountPending);
            ExpectShownFrom(w, expected, lastTop, "the end", false);
            return;
        }
        QVERIFY(w.mCountPending);
        const qint64 known = move == 3 ? before : expected.size();
        // Straight after the move, and a tick of the count later.
        for (const char* when : {"the end, while counting", "the end, a tick later"}) {
            if (move != 3)
                ExpectShownFrom(w, expected, lastTop, when, false);
            QCOMPARE(w.sbContacts->maximum(), int(qMax<qint64>(0, known - w.VisibleRowCount())));
            QVERIFY2(listtest::StatusLine(w).startsWith(QStringLiteral("Records: %1 ").arg(known)),
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(when), listtest::StatusLine(w))));
            if (QTest::currentTestFailed() || !w.mCountPending)
                break;
            w.tmrListCount_Action();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending, testsupport::kPeerWaitMs);
        ExpectShownFrom(w, expected, move == 3 ? 0 : lastTop, "the end", false);
        if (QTest::currentTestFailed())
            return;
        ExpectCounted(w, expected);
    }

    // A reload of the same list while its count runs in slices, with
    // nothing written: Enter in the search box, a click on another column's
    // header and back, the settings saved, an ADIF file imported that adds
    // nothing. The count goes on with the matches it had found. Another
    // text entered is counted anew (also counted in slices, never carried
    // on with the first text's count). Once the count has ended, the count,
    // "Records:", page 0, a far page, a located contact the first slices
    // found and the keys of a select-all are the scan's of the text shown.
    void reloadsDuringACount_data()
    {
        AddSlicedRows({0, 1, 2, 3, 4, 5}, "reload",
                      {"Enter in the search box", "another header and back", "settings saved",
                       "an import that adds nothing", "another text"});
    }

    void reloadsDuringACount()
    {
        QFETCH(int, path);
        QFETCH(int, reload);
        const QString file = testsupport::OpenGeneratedLogCopy(40000);
        QVERIFY(!file.isEmpty());
        const Path& p = kSlicedPaths[path];
        // A file whose contact the log holds already.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString adi = folder.filePath(QStringLiteral("again.adi"));
        if (reload == 3) {
            QFile out(adi);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("<CALL:6>ZZ9IMP <QSO_DATE:8>20300101 <TIME_ON:4>1200 <BAND:3>20m <MODE:3>FT8 "
                      "<COMMENT:8>ft8 20m q <EOR>\n");
            out.close();
            ImportFile(listtest::OpenWindow(), adi);
            QCOMPARE(Window1::instance().mImpInserted, 1);
        }
        Run run(p, Write::InsertMatching, false, file, CountBetweenEvents);
        Window1& w = run.w;
        w.mInStartup = false;
        QVERIFY(w.mCountPending);
        for (int i = 0; i < 3 && w.mCountPending; ++i)
            w.tmrListCount_Action();
        QVERIFY2(w.mCountPending && w.mCount.found() > 0, "the fixture's count found nothing in its first slices");
        // Each path's other text matches other contacts, and is counted in slices too.
        const QString text = reload == 4 ? QStringList{"q", "40m", "k", "2m", "tnx", "ssb"}.value(path) : p.text;
        const QList<qint64> expected = ReferenceKeys(p.exclude, text, w.mSortExpr);
        if (reload == 4)
            QVERIFY2(expected != run.s.expected(), "the other text matches the same contacts");
        const qint64 foundBefore = w.mCount.found();
        switch (reload) {
        case 0:
        case 4:
            w.sfSearch->setText(text);
            w.sfSearch_Pressed();
            break;
        case 1:
            QVERIFY(w.lbContacts_HeaderPressed(p.column == 1 ? 2 : 1));
            QVERIFY(w.lbContacts_HeaderPressed(p.column));
            if (!p.ascending)
                QVERIFY(w.lbContacts_HeaderPressed(p.column));
            QCOMPARE(w.mSortAsc, p.ascending);
            break;
        case 2:
            // What saving the settings does to the list.
            modSettings::Exclude = p.exclude;
            w.ApplySettingsToUI();
            w.ResetAndLoadFirstPage();
            break;
        default:
            // The file imported once before the search was entered.
            ImportFile(w, adi);
            QCOMPARE(w.mImpInserted, 0);
            break;
        }
        // Another header may count another way; the same plan goes on.
        if (reload == 4)
            QVERIFY2(w.mCountPending, "the other text is not counted in slices");
        else if (reload != 1)
            QVERIFY2(w.mCountPending && w.mCount.found() >= foundBefore,
                     qPrintable(QStringLiteral("the count started over: %1 found, %2 before the reload")
                                    .arg(w.mCount.found())
                                    .arg(foundBefore)));
        QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending, testsupport::kPeerWaitMs);
        QCOMPARE(ReferenceKeys(p.exclude, text, w.mSortExpr), expected);
        ExpectCounted(w, expected);
        w.LoadContactPagePreservingSelection(0);
        QCOMPARE(listtest::HeldKeys(w), expected.mid(0, w.mPageSize));
        const qsizetype firstFound = expected.indexOf(*std::min_element(expected.cbegin(), expected.cend()));
        HoldNoRows(w);
        ExpectLocated(w, expected, firstFound);
        w.SelectAllGridRows();
        QCOMPARE(w.SelectedPriKeys(), expected);
    }

    // A search counted row by row, settled, the list at its end and its
    // last row selected; then one big write (within the change log's
    // reach, or past it: the list counts anew), from either connection,
    // and Ctrl+A while that count runs, or the first read after the write
    // when everything was selected before it. The list never reads a page
    // past the end: it shows the end that exists (or its old top row,
    // where that still has rows), and every match is selected, the count
    // a batch is sized by, "Selected:" and the keys handed out those of the
    // scan, during the count, a tick of it later and once it has ended; so
    // again after a second big write.
    void selectAllWhileCountingAnew_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<int>("write");
        QTest::addColumn<bool>("secondConnection");
        QTest::addColumn<bool>("selectedBefore");
        for (int k = 0; k < int(std::size(kBigWrites)); ++k) {
            for (int p = 0; p < kCountedRowByRow.size(); ++p) {
                const bool second = (p + k) % 2 == 1;
                QTest::newRow(qPrintable(QStringLiteral("%1: %2%3")
                                             .arg(QLatin1String(kCountedRowByRow[p].name),
                                                  QLatin1String(kBigWrites[k].second),
                                                  second ? QStringLiteral(", another connection") : QString())))
                    << p << k << second << false;
            }
            const int p = k % 2;
            QTest::newRow(qPrintable(QStringLiteral("%1: all selected before, %2%3")
                                         .arg(QLatin1String(kCountedRowByRow[p].name),
                                              QLatin1String(kBigWrites[k].second),
                                              p == 0 ? QStringLiteral(", another connection") : QString())))
                << p << k << (p == 0) << true;
        }
    }

    void selectAllWhileCountingAnew()
    {
        QFETCH(int, path);
        QFETCH(int, write);
        QFETCH(bool, secondConnection);
        QFETCH(bool, selectedBefore);
        const Path& p = kCountedRowByRow[path];
        const auto counted = RunCountedInSlices(p, Write::Delete, secondConnection);
        QVERIFY(counted);
        Run& run = *counted;
        Window1& w = run.w;
        QVERIFY2(w.mCountPending, "the search is not counted in slices");
        if (p.way != Way::Any)
            QCOMPARE(WayOf(w), p.way);
        QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending, testsupport::kPeerWaitMs);
        const qint64 before = w.mTotalRows;
        QCOMPARE(before, run.s.expected().size());
        const qint64 visible = w.VisibleRowCount();
        w.sbContacts->setValue(w.sbContacts->maximum());
        const qint64 oldTop = w.mHeldStart + w.lbContacts->scrollPosition();
        QCOMPARE(oldTop, before - visible);
        w.lbContacts->setSelectedRowIndex(w.lbContacts->rowCount() - 1);
        if (selectedBefore)
            QTest::keyClick(w.lbContacts, Qt::Key_A, Qt::ControlModifier);
        const BigWrite big = kBigWrites[write].first;
        for (int round = 0; round < 2; ++round) {
            const qint64 shownTop = w.mHeldStart + w.lbContacts->scrollPosition();
            const qint64 total = w.mTotalRows;
            WriteMany(run.s.writer, big, round);
            const QList<qint64> expected = ReferenceKeys(p.exclude, p.text, w.mSortExpr);
            QVERIFY2(expected.size() != total, "the write leaves the count as it was");
            const char* const during = round == 0 ? "during the count" : "during the second count";
            if (selectedBefore || round > 0) {
                // Everything selected before the write: the count a batch
                // is sized by is the first read after it.
                QVERIFY(w.Selection().every());
                QCOMPARE(w.SelectedContactCount(), qint64(expected.size()));
                QCOMPARE(listtest::StatusLine(w), QStringLiteral("Records: %1   Selected: %1").arg(expected.size()));
                QCOMPARE(w.SelectedPriKeys(), expected);
            }
            const qint64 top = qMin<qint64>(shownTop, qMax<qint64>(0, expected.size() - visible));
            QTest::keyClick(w.lbContacts, Qt::Key_A, Qt::ControlModifier);
            if (big == BigWrite::DeleteWithinReach)
                QVERIFY2(w.mMatchesHeld && !w.mCountPending, "the list counts anew");
            else
                QVERIFY2(w.mCountPending, "the list does not count anew");
            ExpectAllSelected(w, expected, top, during);
            if (QTest::currentTestFailed())
                return;
            // The total counted at once stands while the count goes on.
            if (w.mCountPending) {
                w.tmrListCount_Action();
                ExpectAllSelected(w, expected, top, "a tick later");
                if (QTest::currentTestFailed())
                    return;
            }
            QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending, testsupport::kPeerWaitMs);
            ExpectAllSelected(w, expected, top, "once counted");
            if (QTest::currentTestFailed())
                return;
            ExpectCounted(w, expected);
        }
    }

    // Two contacts selected (a click and a Ctrl+click) on the list at its
    // middle; then another program edits every match out of the search, or
    // deletes them, or only the two selected leave it (within the change
    // log's reach, or past it: the list counts anew); the wheel turned. The
    // contacts that no longer match leave the selection: "Selected:", the
    // count a batch is sized by and the keys handed out are those still
    // matching, before and after Ctrl+A. A result left empty ends as a
    // reload that finds nothing does: no row, nothing selected, the
    // empty-log display, and Ctrl+A selects nothing.
    void selectionFollowsWritesElsewhere_data()
    {
        AddPathCaseRows(kCountedRowByRow, {0, 1}, "write",
                        {"every match edited out", "every match deleted", "every match deleted past the change log",
                         "every match edited out past the change log", "the two selected edited out",
                         "the two selected edited out past the change log"});
    }

    void selectionFollowsWritesElsewhere()
    {
        QFETCH(int, path);
        QFETCH(int, write);
        const Path& p = kCountedRowByRow[path];
        const auto counted = RunCountedInSlices(p, Write::Delete, true);
        QVERIFY(counted);
        Run& run = *counted;
        Window1& w = run.w;
        QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending, testsupport::kPeerWaitMs);
        const QList<qint64> before = run.s.expected();
        w.JumpToTopRow(qMax<qint64>(0, before.size() - w.VisibleRowCount()) / 2);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const int top = w.lbContacts->scrollPosition();
        listtest::Click(w, top + 2);
        listtest::Click(w, top + 5, Qt::ControlModifier);
        QList<qint64> selected = listtest::SelectedOnScreen(w);
        QCOMPARE(selected.size(), 2);
        std::sort(selected.begin(), selected.end());
        QCOMPARE(listtest::StatusLine(w), QStringLiteral("Records: %1   Selected: 2").arg(before.size()));

        const bool onlySelected = write >= 4;
        const bool pastTheChangeLog = write == 2 || write == 3 || write == 5;
        if (pastTheChangeLog)
            WriteBeyondTheChangeLog(run.s.writer);
        const QList<qint64> leaving = onlySelected ? selected : before;
        QStringList keys;
        for (const qint64 key : leaving)
            keys << QString::number(key);
        const QString json = u'[' + keys.join(u',') + u']';
        // Edited out: every searched column holds another text (a call of
        // its own, so that no contact repeats another).
        QStringList editedOut;
        for (const char* column : ContactsSchema::kSearchColumns)
            editedOut << QStringLiteral("%1 = %2").arg(QLatin1String(column),
                                                      QLatin1String(column) == QLatin1String("Callsign")
                                                          ? QStringLiteral("'OUT' || PriKey")
                                                          : QStringLiteral("'out'"));
        if (write == 1 || write == 2)
            run.s.exec("DELETE FROM Contacts WHERE PriKey IN (SELECT value FROM json_each(?))", {json});
        else
            run.s.exec(QStringLiteral("UPDATE Contacts SET %1 WHERE PriKey IN (SELECT value FROM json_each(?))")
                           .arg(editedOut.join(QStringLiteral(", "))),
                       {json});
        const QList<qint64> expected = ReferenceKeys(p.exclude, p.text, w.mSortExpr);
        QCOMPARE(expected.size(), before.size() - leaving.size());

        w.lbContacts_MouseWheel(0, 0, 0, 120);
        if (!pastTheChangeLog)
            QVERIFY2(w.mMatchesHeld && !w.mCountPending, "the list counts anew");
        QVERIFY(!w.Selection().every());
        QCOMPARE(w.SelectedPriKeys(), QList<qint64>());
        QCOMPARE(w.SelectedContactCount(), qint64(0));
        QVERIFY2(listtest::StatusLine(w).endsWith(QStringLiteral("   Selected: 0")), qPrintable(listtest::StatusLine(w)));
        QCOMPARE(listtest::SelectedOnScreen(w), QList<qint64>());
        if (expected.isEmpty()) {
            QCOMPARE(listtest::StatusLine(w), QStringLiteral("Records: 0   Selected: 0"));
            QCOMPARE(w.lbContacts->rowCount(), 0);
            QCOMPARE(w.ConRightPanel1->lblMessage->text(), QStringLiteral("No Data Available"));
            QCOMPARE(w.PriKey, qint64(0));
        } else {
            const QList<qint64> held = listtest::HeldKeys(w);
            QVERIFY(!held.isEmpty());
            QCOMPARE(held, expected.mid(w.mHeldStart, held.size()));
        }

        QTest::keyClick(w.lbContacts, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(w.Selection().every(), !expected.isEmpty());
        QCOMPARE(w.SelectedContactCount(), qint64(expected.size()));
        QCOMPARE(w.SelectedPriKeys(), expected);
        QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending, testsupport::kPeerWaitMs);
        QCOMPARE(listtest::StatusLine(w), QStringLiteral("Records: %1   Selected: %1").arg(expected.size()));
    }

    // The list at its end (or at the foot of the page before its last),
    // its last row selected; more matches deleted past the change log than
    // its last page holds; then a move that reads the list again while it
    // counts anew: the End and PageDown keys, the wheel either way, the
    // wheel on to the next page, the record editor's reload. None reads
    // past the end: the list shows the end that exists, every row the
    // scan's at its place, and the bar's range and "Records:" the total.
    void movesAtTheEndWhileCountingAnew_data()
    {
        AddPathCaseRows(kCountedRowByRow, {0, 2}, "move",
                        {"End", "PageDown", "wheel down", "wheel up", "wheel on to the next page",
                         "the record editor's reload"});
    }

    void movesAtTheEndWhileCountingAnew()
    {
        QFETCH(int, path);
        QFETCH(int, move);
        const Path& p = kCountedRowByRow[path];
        const auto counted = RunCountedInSlices(p, Write::Delete, move % 2 == 1);
        QVERIFY(counted);
        Run& run = *counted;
        Window1& w = run.w;
        QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending, testsupport::kPeerWaitMs);
        const qint64 before = w.mTotalRows;
        const qint64 visible = w.VisibleRowCount();
        const qint64 lastPage = (before - 1) / w.mPageSize * w.mPageSize;
        if (move == 4)
            w.JumpToTopRow(lastPage - visible);
        else
            w.sbContacts->setValue(w.sbContacts->maximum());
        w.lbContacts->setSelectedRowIndex(w.lbContacts->rowCount() - 1);
        const qint64 selected = w.lbContacts->rowTag(w.lbContacts->rowCount() - 1);
        WriteMany(run.s.writer, BigWrite::Delete);
        const QList<qint64> expected = ReferenceKeys(p.exclude, p.text, w.mSortExpr);
        QVERIFY2(expected.size() <= lastPage, "the write leaves rows on the last page");
        switch (move) {
        case 0:
            QTest::keyClick(w.lbContacts, Qt::Key_End);
            break;
        case 1:
            QTest::keyClick(w.lbContacts, Qt::Key_PageDown);
            break;
        case 2:
        case 4:
            w.lbContacts_MouseWheel(0, 0, 0, 120);
            break;
        case 3:
            w.lbContacts_MouseWheel(0, 0, 0, -120);
            break;
        default:
            w.RefreshContactsAndSelect(selected);
            break;
        }
        QVERIFY2(w.mCountPending, "the list does not count anew");
        // Straight after the move, and a tick of the count later.
        for (int tick = 0; tick < 2; ++tick) {
            const QList<qint64> held = listtest::HeldKeys(w);
            QVERIFY2(!held.isEmpty(), "the list shows no row");
            QCOMPARE(held, expected.mid(w.mHeldStart, held.size()));
            QCOMPARE(held.constLast(), expected.constLast());
            QCOMPARE(w.mTotalRows, expected.size());
            QVERIFY2(listtest::StatusLine(w).startsWith(QStringLiteral("Records: %1 ").arg(expected.size())),
                     qPrintable(listtest::StatusLine(w)));
            QCOMPARE(w.sbContacts->maximum(), int(qMax<qint64>(0, expected.size() - visible)));
            if (move == 0 || move == 1 || move == 5) {
                // The selected row was the last; so it stays.
                ExpectCurrentFromScan(w, expected, "the current contact");
                QCOMPARE(w.lbContacts->selectedRowIndex(), w.lbContacts->rowCount() - 1);
            }
            if (QTest::currentTestFailed())
                return;
            if (!w.mCountPending)
                break;
            w.tmrListCount_Action();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending, testsupport::kPeerWaitMs);
        ExpectCounted(w, expected);
    }

    // A contact located far past the count so far of a count that tests
    // each contact: the list shows it, and the bar spans it and stands at
    // the list's top row.
    void locateDuringACount()
    {
        const auto counted = RunCountedInSlices(kSlicedPaths[2], Write::InsertMatching, false);
        QVERIFY(counted);
        Run& run = *counted;
        Window1& w = run.w;
        QVERIFY(w.mCountPending);
        w.tmrListCount_Action();
        QVERIFY(w.mCountPending);
        const QList<qint64> expected = run.s.expected();
        const qsizetype place = expected.size() * 3 / 4;
        QVERIFY2(place > w.mTotalRows + w.mPageSize, "the fixture's count is past the place already");
        QVERIFY(w.LoadPageContainingPK(expected[place]));
        QVERIFY(w.mCountPending);
        const qint64 top = w.mHeldStart + w.lbContacts->scrollPosition();
        QCOMPARE(w.mHeldStart + w.lbContacts->selectedRowIndex(), place);
        QVERIFY(w.mTotalRows >= w.mHeldStart + w.lbContacts->rowCount());
        QCOMPARE(w.sbContacts->maximum(), int(w.mTotalRows - w.VisibleRowCount()));
        QCOMPARE(w.sbContacts->value(), int(top));
    }
};

ORV_TEST_MAIN(TestContactListRecount)
#include "test_contactlist_recount.moc"
