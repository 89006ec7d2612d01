// A search's held matches brought up to date on readers of their own after
// a large write spread over the log (a seek per contact written): a move
// says it waits and lands where it was aimed once they are, a read that
// cannot wait takes them in first, and a write, a reload or a close while
// they are read is met. Every read equals a plain scan of the log.
#include "AsideMoves.h"
#include "TestMain.h"

#include <QBitArray>
#include <stdexcept>

using namespace listwrites;

namespace {

// Writes by another connection to every 41st contact: each contact written
// lies in a range of keys of its own; or a block of contacts inserted
// together (one range), longer than the window looks at itself.
enum class Spread { EditSearchedColumn, EditSortedColumn, Delete, InsertBlock };
const std::pair<Spread, const char*> kSpreadWrites[] = {
    {Spread::EditSearchedColumn, "a searched column edited"},
    {Spread::EditSortedColumn, "the sorted column edited"},
    {Spread::Delete, "deleted"},
    {Spread::InsertBlock, "a block of 600 inserted together"},
};
// The writes spread over the log, taken in turn by the moves.
constexpr int kSpreadKinds = 3;
constexpr int kBlockInserted = 3;

void WriteSpread(Scenario& s, Spread write)
{
    const QString column = ContactListQuery::SortColumn(s.w.mSortExpr);
    switch (write) {
    case Spread::EditSearchedColumn:
        s.exec("UPDATE Contacts SET Comment = CASE PriKey % 2 WHEN 0 THEN ? ELSE 'edited aside' END "
               "WHERE PriKey % 41 = 5",
               {Matching(s.path.text, 0)});
        break;
    case Spread::EditSortedColumn:
        // To either end of the order, among the NULLs, or among the rest.
        if (column == QLatin1String("PriKey"))
            s.exec("UPDATE Contacts SET PriKey = PriKey + 100000 WHERE PriKey % 41 = 5");
        else
            s.exec(QStringLiteral("UPDATE Contacts SET %1 = CASE PriKey % 4 WHEN 0 THEN '~~~~' WHEN 1 THEN '' "
                                  "WHEN 2 THEN NULL ELSE 'M~' || PriKey END WHERE PriKey % 41 = 5")
                       .arg(column));
        break;
    case Spread::Delete:
        s.exec("DELETE FROM Contacts WHERE PriKey % 41 = 5");
        break;
    case Spread::InsertBlock:
        // Every second one found by the search, spread over its order.
        s.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 599) "
               "INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, Comment, My_Call) "
               "SELECT 'ZB' || i || 'K', date('2001-01-01', '+' || (i * 37 % 9000) || ' days'), '12:00', "
               "CASE i % 3 WHEN 0 THEN '20M' WHEN 1 THEN '40M' ELSE NULL END, 'SSB', "
               "CASE i % 2 WHEN 0 THEN ? || i ELSE 'block ' || i END, 'W1AW' FROM n",
               {Matching(s.path.text, 0)});
        break;
    }
    s.scan = ReferenceKeys(s.path.exclude, s.path.text, s.w.mSortExpr);
}

// The row's search settled, its sample read; two readers look at the
// contacts written once they lie in more than 2 x 64 ranges.
std::unique_ptr<Run> SettledForSpreadWrites(const Path& p)
{
    auto run = SettledRun(p);
    if (!run)
        return nullptr;
    Window1& w = run->w;
    w.mWrittenKeysPerReader = 64;
    w.mWrittenReaders = 2;
    w.mWrittenKeysHere = 256;
    if (!QTest::qWaitFor([&] { return w.mMatchesHeld && w.mPositionSample && !w.mPositionSample->reading(); },
                         testsupport::kPeerWaitMs))
        return nullptr;
    return run;
}

// Brought up to date from the change log, nothing counted anew, and every
// read equals the scan.
void ExpectBroughtUpToDate(Window1& w, const QList<qint64>& expected)
{
    QVERIFY2(w.mMatchesHeld && !w.mCountPending && !w.mHeldUpdate, "the list counted anew");
    QVERIFY2(w.mPositionSample->holds(*App().db(), HeldSampleSource(w)), "the sample was not brought up to date");
    ExpectCounted(w, expected);
    if (QTest::currentTestFailed())
        return;
    w.SelectAllGridRows();
    QCOMPARE(w.SelectedPriKeys(), expected);
    w.Selection().clear();
}

enum class Meanwhile { SelectionRead, Written, Reloaded, SearchedAnew, Released, ReadersFail };
const std::pair<Meanwhile, const char*> kMeanwhile[] = {
    {Meanwhile::SelectionRead, "a selection of two read"},
    {Meanwhile::Written, "one more contact written"},
    {Meanwhile::Reloaded, "the same list reloaded"},
    {Meanwhile::SearchedAnew, "another search"},
    {Meanwhile::Released, "the log's connection released"},
    {Meanwhile::ReadersFail, "its readers failing"},
};

} // namespace

class TestContactListSettle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A search counted row by row, its matches held and their sample read;
    // another program writes to contacts spread over the log, and the
    // first move aims past the rows near the top while readers of their
    // own look at them (held before they read here). The move returns at
    // once: the list says it waits and shows what it showed. Once they are
    // taken in, the move lands where it was aimed in the log as it is, and
    // every read equals the scan; nothing was counted anew.
    void movesWaitForTheHeldMatches_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<int>("move");
        QTest::addColumn<int>("write");
        for (const int p : kAsidePaths) {
            for (int m = 0; m < int(std::size(kAimed)); ++m) {
                const int k = (p + m) % kSpreadKinds;
                QTest::newRow(qPrintable(QStringLiteral("%1: %2 after %3")
                                             .arg(QLatin1String(kCountedRowByRow[p].name),
                                                  QLatin1String(kAimed[m].second),
                                                  QLatin1String(kSpreadWrites[k].second))))
                    << p << m << k;
            }
        }
        // An import's block: every move, the paths in turn.
        for (int m = 0; m < int(std::size(kAimed)); ++m) {
            const int p = kAsidePaths[m % kAsidePaths.size()];
            QTest::newRow(qPrintable(QStringLiteral("%1: %2 after %3")
                                         .arg(QLatin1String(kCountedRowByRow[p].name), QLatin1String(kAimed[m].second),
                                              QLatin1String(kSpreadWrites[kBlockInserted].second))))
                << p << m << kBlockInserted;
        }
    }

    void movesWaitForTheHeldMatches()
    {
        QFETCH(int, path);
        QFETCH(int, move);
        QFETCH(int, write);
        const auto run = SettledForSpreadWrites(kCountedRowByRow[path]);
        QVERIFY2(run, "the search is not held");
        Window1& w = run->w;
        const Aimed aimed = kAimed[move].first;
        const char* name = kAimed[move].second;
        const AimedFrom from = PlaceForMove(w, aimed);

        ReaderGate gate(ReaderGate::WrittenReader{});
        WriteSpread(run->s, kSpreadWrites[write].first);
        const QList<qint64> expected = run->s.expected();
        QVERIFY(expected.size() > 4 * w.mPageSize);
        MakeAimedMove(w, aimed, expected, from);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(w.mHeldUpdate && w.mMatchesHeld && !w.mCountPending);
        ExpectWaitsThenLands(w, gate, aimed, expected, from, name, "the contacts written were not looked at aside");
        if (QTest::currentTestFailed())
            return;
        ExpectBroughtUpToDate(w, expected);
    }

    // A row past the end the list knew, aimed at while a block inserted
    // elsewhere is taken in aside, is where the list lands once it is taken
    // in (not its end); a row on the last screen known still means the end.
    void aRowPastTheEndKnownLandsThere_data()
    {
        QTest::addColumn<bool>("lastScreen");
        QTest::newRow("a row past the end known") << false;
        QTest::newRow("the last screen known") << true;
    }

    void aRowPastTheEndKnownLandsThere()
    {
        QFETCH(bool, lastScreen);
        const auto run = SettledForSpreadWrites(kCountedRowByRow[0]);
        QVERIFY2(run, "the search is not held");
        Window1& w = run->w;
        w.LoadContactPagePreservingSelection(0);
        const qint64 lastTopKnown = std::max<qint64>(0, w.mTotalRows - w.VisibleRowCount());
        ReaderGate gate(ReaderGate::WrittenReader{});
        WriteSpread(run->s, Spread::InsertBlock);
        const QList<qint64> expected = run->s.expected();
        const qint64 lastTop = std::max<qint64>(0, expected.size() - w.VisibleRowCount());
        QVERIFY(lastTop > lastTopKnown + w.VisibleRowCount() + 50);
        const qint64 target = lastScreen ? lastTopKnown : lastTopKnown + w.VisibleRowCount() + 20;
        w.JumpToTopRow(target);
        QVERIFY2(gate.held() && w.mHeldUpdate, "the contacts written were not looked at aside");
        gate.release();
        WaitForTheCount(w);
        if (QTest::currentTestFailed())
            return;
        ExpectShownFrom(w, expected, lastScreen ? lastTop : target, "the row aimed at", false);
        if (QTest::currentTestFailed())
            return;
        ExpectBroughtUpToDate(w, expected);
    }

    // While the readers look at the contacts written (End waiting for
    // them): a selection of two read at once (the one deleted leaves it)
    // and the same list reloaded (as after an import) take them in first;
    // one more contact written is taken in at the next read; another
    // search and the log's connection released stop the readers (the move
    // dropped); readers failing leave the contacts to be looked at on the
    // window's connection. Every read after it equals the scan.
    void whileTheHeldMatchesAreBroughtUpToDate_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<int>("meanwhile");
        for (int m = 0; m < int(std::size(kMeanwhile)); ++m) {
            const int p = kAsidePaths[m % kAsidePaths.size()];
            QTest::newRow(qPrintable(QStringLiteral("%1: %2")
                                         .arg(QLatin1String(kCountedRowByRow[p].name),
                                              QLatin1String(kMeanwhile[m].second))))
                << p << m;
        }
    }

    void whileTheHeldMatchesAreBroughtUpToDate()
    {
        QFETCH(int, path);
        QFETCH(int, meanwhile);
        const Meanwhile what = kMeanwhile[meanwhile].first;
        const QString otherText = kCountedRowByRow[kAsidePaths[(meanwhile + 1) % kAsidePaths.size()]].text;
        const auto run = SettledForSpreadWrites(kCountedRowByRow[path]);
        QVERIFY2(run, "the search is not held");
        Window1& w = run->w;
        w.LoadContactPagePreservingSelection(0);
        // Two rows selected: one the write deletes, one it leaves.
        const QList<qint64> held = listtest::HeldKeys(w);
        const auto deleted = std::find_if(held.cbegin(), held.cend(), [](qint64 k) { return k % 41 == 5; });
        const auto kept = std::find_if(held.cbegin(), held.cend(), [](qint64 k) { return k % 41 != 5; });
        if (what == Meanwhile::SelectionRead) {
            QVERIFY(deleted != held.cend() && kept != held.cend());
            QBitArray rows(int(held.size()));
            rows.setBit(int(deleted - held.cbegin()));
            rows.setBit(int(kept - held.cbegin()));
            w.lbContacts->setSelectedRows(rows);
            QCOMPARE(w.Selection().keyCount(), 2);
        }
        std::optional<ReaderGate> gate;
        if (what == Meanwhile::ReadersFail)
            WrittenMatchReader::gBeforeReadForTesting = [](const std::atomic_bool&) {
                throw std::runtime_error("no reader to be had");
            };
        else
            gate.emplace(ReaderGate::WrittenReader{});
        auto unhook = qScopeGuard([] { WrittenMatchReader::gBeforeReadForTesting = nullptr; });
        WriteSpread(run->s, Spread::Delete);
        w.JumpToTopRow(run->s.expected().size() - 1);
        QVERIFY2(w.mHeldUpdate, "the contacts written were not looked at aside");
        if (gate)
            QVERIFY(gate->held());
        switch (what) {
        case Meanwhile::SelectionRead: {
            // The readers done, but not yet heard: the read takes them in.
            gate->release();
            QList<qint64> keys = w.SelectedPriKeys();
            std::sort(keys.begin(), keys.end());
            QCOMPARE(keys, QList<qint64>({*kept}));
            QVERIFY(!w.mHeldUpdate);
            break;
        }
        case Meanwhile::Written:
            run->s.writeOnce();
            gate->release();
            break;
        case Meanwhile::Reloaded:
            gate->release();
            w.ReloadContacts();
            QVERIFY2(!w.mHeldUpdate && w.mMatchesHeld && !w.mCountPending, "the list counted anew");
            break;
        case Meanwhile::SearchedAnew:
            w.ApplySearchFilter(otherText);
            QVERIFY(!w.mHeldUpdate);
            QVERIFY2(gate->stopped(), "the readers were not stopped");
            break;
        case Meanwhile::Released:
            emit App().dbReleasing();
            QVERIFY(!w.SettlesAside() && !w.mMoveAfterCount && w.lbContacts->note().isEmpty());
            QVERIFY2(gate->stopped(), "the readers were not stopped");
            // The list's next read looks at them again.
            gate->release();
            break;
        case Meanwhile::ReadersFail:
            break;
        }
        WaitForTheCount(w);
        const QString text = what == Meanwhile::SearchedAnew ? otherText : run->s.path.text;
        run->s.scan = ReferenceKeys(run->s.path.exclude, text, w.mSortExpr);
        const QList<qint64>& expected = run->s.expected();
        if (what == Meanwhile::ReadersFail)
            ExpectShownFrom(w, expected, qMax<qint64>(0, expected.size() - w.VisibleRowCount()), "End", false);
        w.LoadContactPagePreservingSelection(0);
        WaitForTheCount(w);
        ExpectCounted(w, expected);
    }
};

ORV_TEST_MAIN(TestContactListSettle)
#include "test_contactlist_settle.moc"
