// The list counted on a reader of its own while the window goes on: a move
// aimed past the rows near the top says it waits and lands once the count
// has ended, End on the real last row; a select-all during the count says
// it counts and hands out every match; writes before and after the
// reader's snapshot; the reader stopped by a close, a replaced connection
// or a quit signal, and a reader that cannot open the log. Every read
// equals a plain scan of the log.
#include "AsideMoves.h"
#include "ListWritesFixture.h"
#include "TestMain.h"

#include "core/Platform.h"

#include <QDialog>
#include <QFile>

using namespace listwrites;

namespace {

// Writes by another connection that the list counts anew after.
enum class Recount { TableMade, Inserted, Deleted };
const std::pair<Recount, const char*> kRecounts[] = {
    {Recount::TableMade, "a table made"},
    {Recount::Inserted, "inserted past the change log"},
    {Recount::Deleted, "deleted past the change log"},
};

void WriteForRecount(SQLite::Database& db, Recount write)
{
    switch (write) {
    case Recount::TableMade:
        db.exec("CREATE TABLE MadeByAnother (x)");
        break;
    case Recount::Inserted:
        WriteMany(db, BigWrite::Insert);
        break;
    case Recount::Deleted:
        WriteMany(db, BigWrite::Delete);
        break;
    }
}

} // namespace

class TestContactListAside : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A search counted row by row, settled; another program writes past
    // the change log (or makes a table), and the first move aims past the
    // rows near the top while the list counts anew on its reader (held at
    // its snapshot here). The move returns at once: the list says it
    // waits and shows what it showed. Once the count has ended it lands
    // where it was aimed in the log as it is (End on the real last row,
    // the located contact selected at its place), and every read equals
    // the scan.
    void movesWaitForTheCount_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<int>("move");
        QTest::addColumn<int>("write");
        const auto row = [](int p, int m, int k) {
            QTest::newRow(qPrintable(QStringLiteral("%1: %2 after %3")
                                         .arg(QLatin1String(kCountedRowByRow[p].name), QLatin1String(kAimed[m].second),
                                              QLatin1String(kRecounts[k].second))))
                << p << m << k;
        };
        for (const int p : kAsidePaths) {
            for (int m = 0; m < int(std::size(kAimed)); ++m) {
                const int k = (p + m) % int(std::size(kRecounts));
                row(p, m, k);
                // The end moves after contacts were added besides: landing
                // on the end known before the write falls short of the end.
                const Aimed aimed = kAimed[m].first;
                if ((aimed == Aimed::BarEnd || aimed == Aimed::LastRow) && kRecounts[k].first != Recount::Inserted)
                    row(p, m, int(Recount::Inserted));
            }
        }
    }

    void movesWaitForTheCount()
    {
        QFETCH(int, path);
        QFETCH(int, move);
        QFETCH(int, write);
        const Path& p = kCountedRowByRow[path];
        const auto run = SettledRun(p);
        QVERIFY2(run, "the search is not counted aside");
        Window1& w = run->w;
        const Aimed aimed = kAimed[move].first;
        const char* name = kAimed[move].second;
        const AimedFrom from = PlaceForMove(w, aimed);

        ReaderGate gate(0);
        WriteForRecount(run->s.writer, kRecounts[write].first);
        const QList<qint64> expected = ReferenceKeys(p.exclude, p.text, w.mSortExpr);
        QVERIFY(expected.size() > 4 * w.mPageSize);
        MakeAimedMove(w, aimed, expected, from);
        if (QTest::currentTestFailed())
            return;
        ExpectWaitsThenLands(w, gate, aimed, expected, from, name, "the list did not count anew");
        if (QTest::currentTestFailed())
            return;
        ExpectCounted(w, expected);
    }

    // Ctrl+A while the list counts anew on its reader (or made before the
    // write, the list then noticing it): it returns at once, the status
    // line says every match is selected while they are counted (no number
    // that a batch would not get), and a command that needs the keys or
    // their number waits for the count in a box the operator can stop:
    // waited out, it gets every match of the scan; stopped, nothing (and
    // the count goes on). Once counted the line is "Records: N
    // Selected: N".
    void selectAllWhileCountingAside_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<int>("write");
        QTest::addColumn<bool>("madeBefore");
        QTest::addColumn<bool>("stopped");
        for (const int p : kAsidePaths) {
            for (int k = 0; k < int(std::size(kRecounts)); ++k) {
                for (const auto& [madeBefore, stopped] : {std::pair{false, false}, {true, false}, {false, true}}) {
                    if ((madeBefore || stopped) && k != (p + madeBefore) % int(std::size(kRecounts)))
                        continue;
                    QTest::newRow(qPrintable(QStringLiteral("%1: %2 %3%4")
                                                 .arg(QLatin1String(kCountedRowByRow[p].name),
                                                      madeBefore ? QStringLiteral("made before") : QStringLiteral("after"),
                                                      QLatin1String(kRecounts[k].second),
                                                      stopped ? QStringLiteral(", the wait stopped") : QString())))
                        << p << k << madeBefore << stopped;
                }
            }
        }
    }

    void selectAllWhileCountingAside()
    {
        QFETCH(int, path);
        QFETCH(int, write);
        QFETCH(bool, madeBefore);
        QFETCH(bool, stopped);
        const Path& p = kCountedRowByRow[path];
        const auto run = SettledRun(p);
        QVERIFY2(run, "the search is not counted aside");
        Window1& w = run->w;
        w.LoadContactPagePreservingSelection(0);
        if (madeBefore)
            QTest::keyClick(w.lbContacts, Qt::Key_A, Qt::ControlModifier);
        ReaderGate gate(0);
        WriteForRecount(run->s.writer, kRecounts[write].first);
        const QList<qint64> expected = ReferenceKeys(p.exclude, p.text, w.mSortExpr);
        // Made before, the select-all meets the write when the list reads.
        if (madeBefore)
            w.LoadContactPagePreservingSelection(0);
        else
            QTest::keyClick(w.lbContacts, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(gate.held());
        QVERIFY(w.Selection().every() && w.CountRunsAside());
        QVERIFY2(listtest::StatusLine(w).startsWith(QStringLiteral("Counting the matches")),
                 qPrintable(listtest::StatusLine(w)));
        // Every row shown is selected but those read before the write whose
        // contacts the search no longer keeps (read again once counted).
        QList<qint64> shownMatching = listtest::HeldKeys(w);
        shownMatching.removeIf([&](qint64 key) { return !expected.contains(key); });
        QCOMPARE(listtest::SelectedOnScreen(w), shownMatching);
        run->seam.dialogTitles.clear();
        if (stopped) {
            run->seam.onDialog = [](QDialog&) { return int(QDialog::Rejected); };
            QVERIFY(w.SelectedPriKeys().isEmpty());
            QVERIFY(!w.SelectedContactCountChecked());
            QCOMPARE(run->seam.dialogTitles, QStringList({"Counting contacts", "Counting contacts"}));
            QVERIFY(w.CountRunsAside() && w.Selection().every());
            gate.release();
            WaitForTheCount(w);
        } else {
            // The count ends while the box waits, the window answering.
            run->seam.onDialog = [&](QDialog& box) {
                gate.release();
                return WaitOutCountingBox(w, box);
            };
            QCOMPARE(w.SelectedContactCountChecked(), std::optional<qint64>(expected.size()));
            QCOMPARE(run->seam.dialogTitles, QStringList({"Counting contacts"}));
        }
        // The rows read before the write are read again, every one selected.
        const QList<qint64> shown = listtest::HeldKeys(w);
        QCOMPARE(shown, expected.mid(w.mHeldStart, shown.size()));
        QCOMPARE(listtest::SelectedOnScreen(w), shown);
        QCOMPARE(w.SelectedPriKeys(), expected);
        QCOMPARE(w.SelectedContactCountChecked(), std::optional<qint64>(expected.size()));
        QCOMPARE(listtest::StatusLine(w), QStringLiteral("Records: %1   Selected: %1").arg(expected.size()));
        ExpectCounted(w, expected);
    }

    // A search whose matches lie far down the list's order, counted anew
    // for a move: the plan leaves the search index's candidates to the
    // count, so a move near the top waits for it too, and lands on the
    // row it aimed at. A page read meanwhile without a move (no wait)
    // reads the candidates first: its rows are those of the log as it is.
    void nearReadsWhileTheCountHoldsTheMatches_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<bool>("readWithoutMove");
        for (const int p : {0, 4}) {
            for (const bool read : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(
                    QLatin1String(kCountedRowByRow[p].name),
                    read ? QStringLiteral("the first page read again") : QStringLiteral("the bar a row down"))))
                    << p << read;
        }
    }

    void nearReadsWhileTheCountHoldsTheMatches()
    {
        QFETCH(int, path);
        QFETCH(bool, readWithoutMove);
        const Path& p = kCountedRowByRow[path];
        const auto run = SettledRun(p);
        QVERIFY2(run, "the search is not counted aside");
        Window1& w = run->w;
        const AimedFrom from = PlaceForMove(w, Aimed::BarMiddle);

        ReaderGate gate(0);
        WriteForRecount(run->s.writer, Recount::Inserted);
        const QList<qint64> expected = ReferenceKeys(p.exclude, p.text, w.mSortExpr);
        w.sbContacts->setValue(1);
        QVERIFY2(gate.held(), "the list did not count anew");
        QVERIFY2(w.mWalkToFarMatches && w.mFarCandidatesPending, "the candidates were read for the move");
        ExpectWaiting(w, from, "the bar a row down");
        if (QTest::currentTestFailed())
            return;
        if (readWithoutMove) {
            w.lbContacts->removeAllRows();
            w.mPageOffset = 0;
            w.mHasMore = true;
            QVERIFY(w.LoadNextPage(w.mPageSize));
            QCOMPARE(listtest::HeldKeys(w), expected.mid(0, w.mPageSize));
            QVERIFY(!w.mFarCandidatesPending);
            gate.release();
            WaitUntilCounted(w);
        } else {
            gate.release();
            WaitForTheCount(w);
            ExpectShownFrom(w, expected, 1, "the bar a row down", false);
            if (QTest::currentTestFailed())
                return;
        }
        ExpectCounted(w, expected);
    }

    // Writes around the reader's snapshot: before it (while it opens its
    // connection) and while it reads (after its first part), by either
    // connection. The count's matches are brought up to date with every
    // contact written since the count began: every read equals the scan.
    void writesAroundTheSnapshot_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<int>("part");
        QTest::addColumn<int>("write");
        QTest::addColumn<bool>("secondConnection");
        int row = 0;
        for (const int p : {0, 1, 3}) {
            for (const int part : {-1, 1}) {
                for (const Write write : {Write::InsertMatching, Write::EditSearchedColumn, Write::Delete}) {
                    const bool second = ++row % 2 == 0;
                    QTest::newRow(qPrintable(QStringLiteral("%1: %2 %3%4")
                                                 .arg(QLatin1String(kSlicedPaths[p].name),
                                                      QLatin1String(kWrites[int(write)].second),
                                                      part < 0 ? QStringLiteral("before the snapshot")
                                                               : QStringLiteral("while it reads"),
                                                      second ? QStringLiteral(", another connection") : QString())))
                        << p << part << int(write) << second;
                }
            }
        }
    }

    void writesAroundTheSnapshot()
    {
        QFETCH(int, path);
        QFETCH(int, part);
        QFETCH(int, write);
        QFETCH(bool, secondConnection);
        const QString file = testsupport::OpenGeneratedLogCopy(40000);
        QVERIFY(!file.isEmpty());
        ReaderGate gate(part);
        Run run(kSlicedPaths[path], kWrites[write].first, secondConnection, file,
                [](Window1& w) { w.mCountSliceKeys = kTestSliceKeys; });
        Window1& w = run.w;
        QVERIFY2(w.CountRunsAside(), "the search is not counted aside");
        QVERIFY(gate.held());
        for (int i = 0; i < 3; ++i)
            run.s.writeOnce();
        gate.release();
        WaitUntilCounted(w);
        QVERIFY(w.mMatchesHeld);
        const QList<qint64> expected = run.s.expected();
        ExpectCounted(w, expected);
        w.SelectAllGridRows();
        QCOMPARE(w.SelectedPriKeys(), expected);
        w.Selection().clear();
        ExpectLocatedAtBoundaries(w, expected);
    }

    // Many contacts spread over the log written in one statement within
    // the change log's reach (a seventh of them edited into or out of the
    // search, or deleted), by either connection, on the settled list or
    // while its count reads: the list looks at each written contact as it
    // is now (more than one reader's share of them: several readers look
    // at once), neither counts anew nor misses one, and every read equals
    // the scan.
    void spreadWriteWithinReach_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<bool>("whileCounting");
        QTest::addColumn<bool>("deletes");
        QTest::addColumn<bool>("secondConnection");
        int row = 0;
        for (const int p : {0, 1, 4}) {
            for (const bool counting : {false, true}) {
                for (const bool deletes : {false, true}) {
                    const bool second = ++row % 2 == 0;
                    QTest::newRow(qPrintable(QStringLiteral("%1: %2 %3%4")
                                                 .arg(QLatin1String(kCountedRowByRow[p].name),
                                                      deletes ? QStringLiteral("a seventh deleted")
                                                              : QStringLiteral("a seventh edited"),
                                                      counting ? QStringLiteral("while it counts")
                                                               : QStringLiteral("once settled"),
                                                      second ? QStringLiteral(", another connection") : QString())))
                        << p << counting << deletes << second;
                }
            }
        }
    }

    void spreadWriteWithinReach()
    {
        QFETCH(int, path);
        QFETCH(bool, whileCounting);
        QFETCH(bool, deletes);
        QFETCH(bool, secondConnection);
        const Path& p = kCountedRowByRow[path];
        const QString file = testsupport::OpenGeneratedLogCopy(40000);
        QVERIFY(!file.isEmpty());
        std::optional<ReaderGate> gate;
        if (whileCounting)
            gate.emplace(1);
        Run run(p, Write::InsertMatching, secondConnection, file,
                [](Window1& w) { w.mCountSliceKeys = kTestSliceKeys; });
        Window1& w = run.w;
        QVERIFY2(w.CountRunsAside(), "the search is not counted aside");
        if (gate)
            QVERIFY(gate->held());
        else
            WaitForTheCount(w);
        if (deletes)
            run.s.exec("DELETE FROM Contacts WHERE PriKey % 7 = 3");
        else
            run.s.exec("UPDATE Contacts SET Comment = CASE PriKey % 2 WHEN 0 THEN ? ELSE 'edited' END "
                       "WHERE PriKey % 7 = 3",
                       {Matching(p.text, 0)});
        QVERIFY2(run.s.writer.getChanges() > 2 * 2048, "fewer contacts written than two readers' shares");
        const QList<qint64> expected = ReferenceKeys(p.exclude, p.text, w.mSortExpr);
        if (gate) {
            gate->release();
        } else {
            w.JumpToTopRow(0);
            QVERIFY2(w.mMatchesHeld && !w.mCountPending, "the list counts anew");
        }
        WaitForTheCount(w);
        QVERIFY(w.mMatchesHeld);
        ExpectCounted(w, expected);
        w.SelectAllGridRows();
        QCOMPARE(w.SelectedPriKeys(), expected);
        w.Selection().clear();
        ExpectLocatedAtBoundaries(w, expected);
    }

    // The reader stops at once, and nothing is left counting, when the
    // window closes, when the connection is replaced (a rebuild, the key
    // compaction) and at a quit signal, held between two parts or inside
    // the statement that counts one (its statement is interrupted: the
    // reader reads nothing further). After a replaced connection the list
    // counts the new one anew and equals the scan.
    void readerStops_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<bool>("inStatement");
        QTest::newRow("the window closed") << 0 << false;
        QTest::newRow("the connection replaced") << 1 << false;
        QTest::newRow("a quit signal") << 2 << false;
        QTest::newRow("the window closed, inside a statement") << 0 << true;
    }

    void readerStops()
    {
        QFETCH(int, how);
        QFETCH(bool, inStatement);
        const QString file = testsupport::OpenGeneratedLogCopy(40000);
        QVERIFY(!file.isEmpty());
        std::optional<ReaderGate> gate;
        if (inStatement)
            gate.emplace(ReaderGate::InStatement{1});
        else
            gate.emplace(1);
        Run run(kSlicedPaths[0], Write::InsertMatching, true, file,
                [](Window1& w) { w.mCountSliceKeys = kTestSliceKeys; });
        Window1& w = run.w;
        QVERIFY2(w.CountRunsAside(), "the search is not counted aside");
        QVERIFY(gate->held());
        switch (how) {
        case 0:
            QVERIFY(w.close());
            break;
        case 1:
            App().openDb(file);
            break;
        default:
            platform::noteQuitRequest();
            w.EndWorkForQuit();
            platform::forgetQuitRequest();
            break;
        }
        QVERIFY(!w.CountRunsAside() && !w.mCountPending && !w.mCarriedCount);
        QVERIFY(gate->stopped());
        QVERIFY2(!gate->readAfterStop(), "the reader's statement went on after the stop");
        if (how != 1)
            return;
        App().db()->exec("PRAGMA journal_mode=WAL");
        gate->release();
        w.ReloadContacts();
        WaitUntilCounted(w);
        ExpectCounted(w, run.s.expected());
    }

    // A reader that fails leaves the count to the window's thread, which
    // counts it between events from its first key (the reader's keys go
    // with it): when it cannot open the log (its file moved away as it
    // starts) and when it fails after its first part, once the window has
    // heard how far it got. Every read equals the scan.
    void readerThatFails_data()
    {
        QTest::addColumn<bool>("afterPartOne");
        QTest::newRow("it cannot open the log") << false;
        QTest::newRow("it fails after its first part") << true;
    }

    void readerThatFails()
    {
        QFETCH(bool, afterPartOne);
        const QString file = testsupport::OpenGeneratedLogCopy(40000);
        QVERIFY(!file.isEmpty());
        ReaderGate gate(afterPartOne ? 1 : -1, afterPartOne ? ReaderGate::FailsThere : ReaderGate::GoesOn);
        Run run(kSlicedPaths[1], Write::InsertMatching, true, file,
                [](Window1& w) { w.mCountSliceKeys = kTestSliceKeys; });
        Window1& w = run.w;
        QVERIFY2(w.CountRunsAside(), "the search is not counted aside");
        QVERIFY(gate.held());
        const QString moved = file + QStringLiteral(".moved");
        if (afterPartOne) {
            // The window hears how far the reader got, as when it tells.
            const qint64 from = w.mCount.reader->request().after;
            w.tmrListCount_Action();
            QVERIFY2(w.CountRunsAside() && w.mCount.countedThrough > from, "the window heard no progress");
        } else {
            QVERIFY(QFile::rename(file, moved));
        }
        gate.release();
        QVERIFY2(WaitPastReaders(w, [&] { return !w.CountRunsAside(); }, "the reader's failure"),
                 "the reader's failure was not taken in");
        if (!afterPartOne)
            QVERIFY(QFile::rename(moved, file));
        WaitUntilCounted(w);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(w.mMatchesHeld);
        ExpectCounted(w, run.s.expected());
    }
};

ORV_TEST_MAIN(TestContactListAside)
#include "test_contactlist_aside.moc"
