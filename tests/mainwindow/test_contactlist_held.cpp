// A search's held matches and the position sample of their order after
// writes: brought up to date from the change log where it can tell, counted
// anew where it cannot; every read equals a plain scan of the log.
#include "ListWritesFixture.h"
#include "TestMain.h"
#include "AtStatement.h"

using namespace listwrites;

namespace {

// The list's position moved past the change log's start by writes it took
// in; then a trigger dropped by another tool, a contact written unlogged,
// the change log put back as a start does, and more contacts written than
// that position counts.
void PutBackAfterAnUnloggedWrite(Scenario& s)
{
    for (int i = 0; i < 3; ++i) {
        s.writeOnce();
        s.w.LoadContactPagePreservingSelection(0);
    }
    s.exec("DROP TRIGGER ContactsChanges_insert");
    s.writeOnce();
    listindexes::Ensure(s.writer);
    for (int i = 0; i < 5; ++i)
        s.writeOnce();
}

// Large writes in one statement each, thousands of contacts at once.
enum class LargeWrite { Insert, EditSearchedColumn, EditSortedColumn, Delete };

const std::pair<LargeWrite, const char*> kLargeWrites[] = {
    {LargeWrite::Insert, "5,000 inserted"},
    {LargeWrite::EditSearchedColumn, "a searched column edited in bulk"},
    {LargeWrite::EditSortedColumn, "the sorted column edited in bulk"},
    {LargeWrite::Delete, "a seventh deleted"}};

// Call signs, dates and grids spread over the log's, every second contact
// holding the search's text.
const char* const kInsertMany = R"SQL(
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 4999)
INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, Comment, YOUR_GRID, THEIR_GRID, My_Call)
SELECT substr('ABKNWZ', i % 6 + 1, 1) || 'X' || i || 'N', date('2009-01-01', '+' || (i * 7 % 6000) || ' days'),
  printf('%02d:%02d:30', i % 24, i % 60), CASE i % 3 WHEN 0 THEN '20M' WHEN 1 THEN '40M' ELSE '6M' END, 'FT8',
  CASE i % 2 WHEN 0 THEN ? ELSE 'bulk ' || i END, CASE i % 4 WHEN 0 THEN NULL ELSE 'EM' || (i % 90) END,
  'DN' || (i % 70), 'W1AW'
FROM n
)SQL";

// About 5,000 contacts of the 40,000 written through the scenario's connection.
void WriteLarge(Scenario& s, LargeWrite write)
{
    const QString text = Matching(s.path.text, 0);
    const QString column = ContactListQuery::SortColumn(s.w.mSortExpr);
    switch (write) {
    case LargeWrite::Insert:
        s.exec(kInsertMany, {text});
        break;
    case LargeWrite::EditSearchedColumn:
        s.exec("UPDATE Contacts SET Comment = CASE PriKey % 2 WHEN 0 THEN ? ELSE 'bulk edited' END "
               "WHERE PriKey % 7 = 3",
               {text});
        break;
    case LargeWrite::EditSortedColumn:
        // Moved to either end of the order, among the NULLs, or among the
        // rest (beside another contact's value); in the key's order, past
        // the last key.
        if (column == QLatin1String("PriKey"))
            s.exec("UPDATE Contacts SET PriKey = PriKey + 100000 WHERE PriKey % 7 = 3");
        else
            s.exec(QStringLiteral("UPDATE Contacts SET %1 = CASE PriKey % 4 WHEN 0 THEN '~~~~' WHEN 1 THEN '' "
                                  "WHEN 2 THEN NULL ELSE COALESCE((SELECT c.%1 FROM Contacts AS c "
                                  "WHERE c.PriKey = Contacts.PriKey / 2), 'M') || '~' || PriKey END "
                                  "WHERE PriKey % 7 = 3")
                       .arg(column));
        break;
    case LargeWrite::Delete:
        s.exec("DELETE FROM Contacts WHERE PriKey % 7 = 3");
        break;
    }
    s.scan = ReferenceKeys(s.path.exclude, s.path.text, s.w.mSortExpr);
}

// Once the row's matches are held and the sample of their order is read,
// the large `write`, then the list read at its top.
void HoldThenWriteLarge(Run& run, LargeWrite write)
{
    Window1& w = run.w;
    QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending && w.mPositionSample && !w.mPositionSample->reading(),
                             testsupport::kPeerWaitMs);
    QVERIFY(w.mMatchesHeld);
    QVERIFY(w.mPositionSample->holds(*App().db(), HeldSampleSource(w)));
    WriteLarge(run.s, write);
    w.LoadContactPagePreservingSelection(0);
}

// The count, "Records:", the bar, a far page, the contacts at page
// boundaries located and the middle of the bar are the scan's.
void ExpectEveryMove(Window1& w, const QList<qint64>& expected)
{
    ExpectCounted(w, expected);
    ExpectLocatedAtBoundaries(w, expected);
    if (QTest::currentTestFailed())
        return;
    const qint64 middle = qMax<qint64>(0, expected.size() - w.VisibleRowCount()) / 2;
    w.sbContacts->setValue(int(middle));
    ExpectShownFrom(w, expected, middle, "the bar dragged to the middle", false);
}

// Every move, and the keys of a select-all, are the scan's.
void ExpectEveryRead(Window1& w, const QList<qint64>& expected)
{
    ExpectEveryMove(w, expected);
    if (QTest::currentTestFailed())
        return;
    w.SelectAllGridRows();
    QCOMPARE(w.SelectedPriKeys(), expected);
    w.Selection().clear();
}

} // namespace

class TestContactListHeld : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Once its count in slices has ended, a search's matches are held and a
    // position sample of them is read between events: far pages, located
    // contacts, a far jump and the keys of a select-all go through them.
    // After each write the first read brings the held matches and their
    // sample up to date from the change log, counting nothing, and every
    // read equals the scan. A contact the search does not hold is not
    // located, and the list stays where it was.
    void sampledSearchAfterWrites_data() { AddRows(kSlicedPaths); }

    void sampledSearchAfterWrites()
    {
        const auto run = SampledRun(RowWrite());
        QVERIFY(run);
        Window1& w = run->w;
        for (int round = 0; round < 3; ++round) {
            if (round > 0) {
                run->s.writeOnce();
                w.LoadContactPagePreservingSelection(0);
                QVERIFY2(w.mMatchesHeld && !w.mCountPending, "the first read after the write counted anew");
                QVERIFY2(w.mPositionSample && w.mPositionSample->holds(*App().db(), HeldSampleSource(w)),
                         "the sample of the held matches was not brought up to date");
            }
            QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending && w.mPositionSample && !w.mPositionSample->reading(),
                                     testsupport::kPeerWaitMs);
            QVERIFY(w.mMatchesHeld);
            const ContactPositionSample::Source source = HeldSampleSource(w);
            QVERIFY(w.mPositionSample->holds(*App().db(), source));
            QVERIFY(w.mPositionSample->points() > 2);
            const QList<qint64> expected = run->s.expected();
            ExpectCounted(w, expected);
            ExpectNotLocated(w, expected);
            if (QTest::currentTestFailed())
                return;
            ExpectLocatedAtBoundaries(w, expected);
            if (QTest::currentTestFailed())
                return;
            const qint64 middle = expected.size() / 2;
            w.JumpToTopRow(middle);
            ExpectShownFrom(w, expected, middle, "JumpToTopRow to the middle", false);
            if (QTest::currentTestFailed())
                return;
            w.SelectAllGridRows();
            QCOMPARE(w.SelectedPriKeys(), expected);
            w.Selection().clear();
            // Nothing written meanwhile: the reads went through the sample.
            QVERIFY(w.mPositionSample->holds(*App().db(), source));
        }
    }

    // One large write within the change log's reach (thousands of contacts
    // inserted, edited or deleted in one statement, as an import, a bulk
    // edit or another program makes it), from either connection: the first
    // read brings the held matches up to date from the change log, counting
    // nothing. The sample of their order is brought up to date with them,
    // or, where many written contacts would have to be placed by their sort
    // values, read anew between events: the moves made before it is read go
    // without it, those after it through it, and every read equals the scan.
    void heldMatchesAfterALargeWrite_data()
    {
        AddPathWriteRows(kSlicedPaths, WriteNames(kLargeWrites), {}, "largeWrite");
    }

    void heldMatchesAfterALargeWrite()
    {
        QFETCH(int, largeWrite);
        // The row's large write is made below; the scenario writes nothing itself.
        const auto run = SampledRun(Write::InsertMatching);
        QVERIFY(run);
        Window1& w = run->w;
        HoldThenWriteLarge(*run, kLargeWrites[largeWrite].first);
        if (QTest::currentTestFailed())
            return;
        const QList<qint64> expected = run->s.expected();
        QVERIFY2(w.mMatchesHeld && !w.mCountPending, "the first read after the write counted anew");
        // Brought up to date in the read that found the write, those
        // written put back by their keys or their sort values: no event
        // runs before the moves below.
        const ContactPositionSample::Source source = HeldSampleSource(w);
        QVERIFY2(w.mPositionSample->holds(*App().db(), source) && !w.mPositionSample->reading(),
                 "the sample of the held matches is not brought up to date");
        QCOMPARE(listtest::HeldKeys(w), expected.mid(0, w.mPageSize));
        ExpectEveryRead(w, expected);
    }

    // A search whose few matches are read by their keys (an exact text's
    // candidates, or candidates tested once) after a large write by another
    // connection: the first read looks at the contacts written, from the
    // change log, instead of counting anew (grown many, they are held as a
    // count would have left them), and every read equals the scan.
    void keyedMatchesAfterALargeWrite_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<int>("largeWrite");
        QTest::addColumn<int>("keysHere");
        for (const int p : {3, 4}) {
            for (int l = 0; l < int(std::size(kLargeWrites)); ++l)
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(kLargeLogPaths[p].name),
                                                                      QLatin1String(kLargeWrites[l].second))))
                    << p << l << 0;
            // The insert's one block longer than the window looks at itself.
            QTest::newRow(qPrintable(QStringLiteral("%1: %2, shared out").arg(QLatin1String(kLargeLogPaths[p].name),
                                                                              QLatin1String(kLargeWrites[0].second))))
                << p << 0 << 1024;
        }
    }

    void keyedMatchesAfterALargeWrite()
    {
        QFETCH(int, path);
        QFETCH(int, largeWrite);
        QFETCH(int, keysHere);
        const QString file = testsupport::OpenGeneratedLogCopy(40000);
        QVERIFY(!file.isEmpty());
        Run run(kLargeLogPaths[path], Write::InsertMatching, true, file, {});
        Window1& w = run.w;
        if (keysHere > 0)
            w.mWrittenKeysHere = size_t(keysHere);
        QCOMPARE(WayOf(w), Way::CandidateKeys);
        WriteLarge(run.s, kLargeWrites[largeWrite].first);
        w.LoadContactPagePreservingSelection(0);
        QVERIFY2(!w.mCountPending, "the first read after the write counted anew");
        QVERIFY(WayOf(w) == Way::CandidateKeys || (WayOf(w) == Way::MatchSet && w.mMatchesHeld));
        const QList<qint64> expected = run.s.expected();
        QCOMPARE(listtest::HeldKeys(w), expected.mid(0, w.mPageSize));
        ExpectEveryRead(w, expected);
    }

    // A select-all's keys read in the list's order while the sample is read
    // anew become that sample, sort values and all (read last first in a
    // descending order): a large write after it brings it up to date at
    // once, and every read equals the scan.
    void sampleFromTheKeysOfASelectAll_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<bool>("secondConnection");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("ascending");
        QTest::newRow("common text, call sign") << 0 << true << 1 << true;
        QTest::newRow("common text, call sign descending") << 0 << false << 1 << false;
        QTest::newRow("common text, grid descending") << 0 << true << 14 << false;
        QTest::newRow("two characters, date descending") << 3 << false << 2 << false;
        QTest::newRow("exclude with a text, key descending") << 5 << true << 0 << false;
    }

    void sampleFromTheKeysOfASelectAll()
    {
        QFETCH(int, column);
        QFETCH(bool, ascending);
        const auto run = SampledRun(Write::InsertMatching);
        QVERIFY(run);
        Window1& w = run->w;
        const auto settled = [&] { return !w.mCountPending && w.mPositionSample && !w.mPositionSample->reading(); };
        QTRY_VERIFY_WITH_TIMEOUT(settled(), testsupport::kPeerWaitMs);
        SetSort(w, column, ascending);
        w.ReloadContacts();
        run->s.scan = ReferenceKeys(run->s.path.exclude, run->s.path.text, w.mSortExpr);
        QTRY_VERIFY_WITH_TIMEOUT(settled(), testsupport::kPeerWaitMs);
        QVERIFY(w.mMatchesHeld);
        w.mPositionSample->start(*App().db(), HeldSampleSource(w));
        w.SelectAllGridRows();
        QCOMPARE(w.SelectedPriKeys(), run->s.expected());
        QVERIFY2(w.mPositionSample->holds(*App().db(), HeldSampleSource(w)), "the keys did not become the sample");
        WriteLarge(run->s, LargeWrite::EditSortedColumn);
        w.LoadContactPagePreservingSelection(0);
        QVERIFY2(w.mPositionSample->holds(*App().db(), HeldSampleSource(w)) && !w.mPositionSample->reading(),
                 "the sample of the held matches is not brought up to date");
        ExpectEveryRead(w, run->s.expected());
    }

    // A large write while the sample of the held matches is read anew (as
    // after a change of order), noticed first by the list's next read or by
    // the reading's next step: the sample is read for the matches as they
    // are then, and every read equals the scan.
    void writeWhileTheSampleIsReadAnew_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<bool>("secondConnection");
        QTest::addColumn<bool>("readFirst");
        for (const int p : {0, 2}) {
            for (const bool readFirst : {true, false})
                QTest::newRow(qPrintable(QStringLiteral("%1: %2 first")
                                             .arg(QLatin1String(kSlicedPaths[p].name),
                                                  readFirst ? QStringLiteral("the list's read")
                                                            : QStringLiteral("the sample's step"))))
                    << p << readFirst << readFirst;
        }
    }

    void writeWhileTheSampleIsReadAnew()
    {
        QFETCH(bool, readFirst);
        const auto run = SampledRun(Write::InsertMatching);
        QVERIFY(run);
        Window1& w = run->w;
        QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending && w.mPositionSample && !w.mPositionSample->reading(),
                                 testsupport::kPeerWaitMs);
        // Read anew between events, as the window reads it.
        w.mPositionSample->start(*App().db(), HeldSampleSource(w));
        QVERIFY(w.tmrPositionSample);
        w.tmrPositionSample->start();
        // Its first keys read: the clock is looked at every spacing-th key.
        w.mPositionSample->step(*App().db(), 0);
        QVERIFY(w.mPositionSample->reading());
        WriteLarge(run->s, LargeWrite::Insert);
        if (readFirst)
            w.LoadContactPagePreservingSelection(0);
        else
            w.mPositionSample->step(*App().db(), 0);
        const QList<qint64> expected = run->s.expected();
        QTRY_VERIFY_WITH_TIMEOUT(!w.mPositionSample->reading(), testsupport::kPeerWaitMs);
        w.LoadContactPagePreservingSelection(0);
        QTRY_VERIFY_WITH_TIMEOUT(!w.mPositionSample->reading(), testsupport::kPeerWaitMs);
        QVERIFY(w.mMatchesHeld);
        QVERIFY(w.mPositionSample->holds(*App().db(), HeldSampleSource(w)));
        ExpectEveryRead(w, expected);
    }

    // A large write while the count runs in slices: at its end the count
    // looks again at the contacts written since it began, which the change
    // log names, and holds its matches, counting nothing more.
    void largeWriteWhileCounting_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<int>("largeWrite");
        QTest::addColumn<bool>("secondConnection");
        for (int p = 0; p < kSlicedPaths.size(); ++p) {
            const int k = p % int(std::size(kLargeWrites));
            const bool second = p % 2 == 0;
            QTest::newRow(qPrintable(QStringLiteral("%1: %2%3")
                                         .arg(QLatin1String(kSlicedPaths[p].name),
                                              QLatin1String(kLargeWrites[k].second),
                                              second ? QStringLiteral(", another connection") : QString())))
                << p << k << second;
        }
    }

    void largeWriteWhileCounting()
    {
        QFETCH(int, largeWrite);
        const auto run = SlicedRun(Write::InsertMatching, CountBetweenEvents);
        QVERIFY(run);
        Window1& w = run->w;
        QVERIFY(w.mCountPending);
        CountAllButTheLastSlice(w);
        QVERIFY(w.mCountPending);
        WriteLarge(run->s, kLargeWrites[largeWrite].first);
        w.tmrListCount_Action();
        QVERIFY2(w.mMatchesHeld && !w.mCountPending, "the count overtaken by the write counted anew");
        ExpectEveryRead(w, run->s.expected());
    }

    // Where the change log cannot tell what was written since the matches
    // were held (more writes than it keeps, entries missing from it, a
    // read inside a transaction later rolled back, no change log at all,
    // a change log put back by a start after a trigger was gone), the list
    // counts anew: every read still equals the scan.
    void heldMatchesWhenTheChangeLogCannotTell_data()
    {
        AddSlicedRows({0, 5}, "how",
                      {"more writes than it keeps", "an entry missing", "read in a transaction rolled back",
                       "no change log", "a trigger dropped, the change log put back"});
    }

    void heldMatchesWhenTheChangeLogCannotTell()
    {
        QFETCH(int, path);
        QFETCH(int, how);
        const QString file = testsupport::OpenGeneratedLogCopy(40000);
        QVERIFY(!file.isEmpty());
        Run run(kSlicedPaths[path], Write::InsertMatching, true, file, {});
        Window1& w = run.w;
        QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending, testsupport::kPeerWaitMs);
        QVERIFY(w.mMatchesHeld);
        Scenario& s = run.s;
        switch (how) {
        case 0:
            WriteBeyondTheChangeLog(s.writer);
            s.exec("UPDATE Contacts SET Comment = Comment || ' FT8' WHERE PriKey % 20 = 0");
            break;
        case 1:
            s.writeOnce();
            s.writeOnce();
            s.exec("DELETE FROM ContactsChanges WHERE Seq = (SELECT MIN(Seq) FROM ContactsChanges WHERE PriKey = "
                   "(SELECT MAX(PriKey) FROM Contacts))");
            break;
        case 2:
            {
                // Two contacts written, and the list counted to its end,
                // while the write is open; then undone, and more contacts
                // written than it undid: their entries take the numbers the
                // undone ones had.
                dbwrite::Scope scope(*App().db());
                App().db()->exec("UPDATE Contacts SET Comment = 'ft8 ~rolled back' WHERE PriKey IN "
                                 "(SELECT PriKey FROM Contacts ORDER BY PriKey LIMIT 2)");
                w.LoadContactPagePreservingSelection(0);
                QVERIFY2(w.mCountPending, "the list did not count anew inside the transaction");
                for (int slices = 0; w.mCountPending && slices < 1000; ++slices)
                    w.tmrListCount_Action();
                QVERIFY(w.mMatchesHeld);
            }
            for (int i = 0; i < 3; ++i)
                s.writeOnce();
            break;
        case 3:
            s.exec("DROP TRIGGER ContactsChanges_update");
            s.writeOnce();
            s.exec("UPDATE Contacts SET Comment = 'ft8 ~unlogged' WHERE PriKey % 11 = 0");
            break;
        default:
            PutBackAfterAnUnloggedWrite(s);
            break;
        }
        s.scan = ReferenceKeys(s.path.exclude, s.path.text, w.mSortExpr);
        const QList<qint64> expected = s.expected();
        w.LoadContactPagePreservingSelection(0);
        QVERIFY2(w.mCountPending, "the list did not count anew");
        QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending, testsupport::kPeerWaitMs);
        ExpectCounted(w, expected);
        w.SelectAllGridRows();
        QCOMPARE(w.SelectedPriKeys(), expected);
        w.Selection().clear();
        ExpectLocated(w, expected, expected.size() * 2 / 3);
    }

    // Another tool drops a trigger of the change log while the list reads
    // the change log's place (counting anew after more writes than the
    // change log keeps, on a search whose matches are held as soon as they
    // are counted): once the trigger's text has been checked, before the
    // read is done. A contact written then goes unlogged: the list must
    // not take that place, and every read equals the scan.
    void placeReadAroundATriggerDropped_data()
    {
        QTest::addColumn<bool>("secondConnection");
        QTest::newRow("written by this connection") << false;
        QTest::newRow("written by another connection") << true;
    }

    void placeReadAroundATriggerDropped()
    {
        QFETCH(bool, secondConnection);
        const QString file = testsupport::OpenGeneratedLogCopy(40000);
        QVERIFY(!file.isEmpty());
        const Path& p = kLargeLogPaths[0];
        Run run(p, Write::InsertMatching, secondConnection, file, {});
        Window1& w = run.w;
        QCOMPARE(WayOf(w), p.way);
        QVERIFY(w.mMatchesHeld && !w.mCountPending);
        WriteBeyondTheChangeLog(run.s.writer);
        // The tool is the writer when that is another connection (the one
        // that made the schema change knows it before its next write).
        std::unique_ptr<SQLite::Database> tool;
        if (!secondConnection) {
            tool = std::make_unique<SQLite::Database>(file.toStdString(), SQLite::OPEN_READWRITE);
            tool->setBusyTimeout(10000);
        }
        {
            bool checked = false;
            testsupport::AtStatement hook(*App().db(), [&](const std::string& sql) {
                const bool drop = checked;
                checked = sql.find("sqlite_schema") != std::string::npos
                          && sql.find("'ContactsChanges_insert'") != std::string::npos;
                return drop;
            }, testsupport::DropTrigger(tool ? *tool : run.s.writer, "ContactsChanges_insert"));
            w.LoadContactPagePreservingSelection(0);
            QVERIFY2(hook.done(), "the list checked no trigger of the change log");
        }
        run.s.writeOnce();
        const QList<qint64> expected = run.s.expected();
        w.LoadContactPagePreservingSelection(0);
        QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending, testsupport::kPeerWaitMs);
        ExpectCounted(w, expected);
        w.SelectAllGridRows();
        QCOMPARE(w.SelectedPriKeys(), expected);
    }

    // A select-all made before the held matches' sample is read (or read
    // anew after a large write) walks their order once and keeps it as the
    // sample: far pages and located contacts then read through it, in the
    // list's order either way, also after a write.
    void selectAllBeforeTheSample_data() { AddRows(kSlicedPaths, {Write::InsertMatching}); }

    void selectAllBeforeTheSample()
    {
        const auto run = SampledRun(RowWrite());
        QVERIFY(run);
        Window1& w = run->w;
        for (int round = 0; round < 3; ++round) {
            if (round == 1)
                run->s.writeOnce();
            else if (round == 2)
                WriteLarge(run->s, LargeWrite::Insert);
            if (round > 0)
                w.LoadContactPagePreservingSelection(0);
            QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending, testsupport::kPeerWaitMs);
            QVERIFY(w.mMatchesHeld);
            // None read yet; after the large write, none read anew yet (no
            // event has run since).
            if (round < 2)
                w.mPositionSample.reset();
            const QList<qint64> expected = run->s.expected();
            w.SelectAllGridRows();
            QCOMPARE(w.SelectedPriKeys(), expected);
            w.Selection().clear();
            const ContactPositionSample::Source source = HeldSampleSource(w);
            QVERIFY(w.mPositionSample && w.mPositionSample->everyKey());
            QVERIFY(w.mPositionSample->holds(*App().db(), source));
            const qint64 middle = expected.size() / 2;
            w.JumpToTopRow(middle);
            ExpectShownFrom(w, expected, middle, "JumpToTopRow to the middle", false);
            if (QTest::currentTestFailed())
                return;
            ExpectLocatedAtBoundaries(w, expected);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // A write while the position sample is read: the sample is read again,
    // and the first reads after it (the count, a far page through the
    // sample, a located contact) equal the scan.
    void writeWhileSampling_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("exclude");
        QTest::addColumn<int>("write");
        QTest::addColumn<bool>("secondConnection");
        QTest::newRow("Callsign, insert, another connection") << 1 << false << 0 << true;
        QTest::newRow("Band, exclude, delete") << 4 << true << 3 << false;
    }

    void writeWhileSampling()
    {
        QFETCH(int, column);
        QFETCH(bool, exclude);
        QFETCH(int, write);
        QFETCH(bool, secondConnection);
        const QString file = testsupport::OpenGeneratedLogCopy(40000);
        QVERIFY(!file.isEmpty());
        const Path p{"no search", QString(), exclude, column, true, Way::Any};
        Run run(p, kWrites[write].first, secondConnection, file, [](Window1& w) {
            w.mPositionSampleFrom = 0;
            w.mPositionSampleSpacing = 64;
        });
        Window1& w = run.w;
        QList<qint64> expected = run.s.expected();
        QVERIFY(w.LoadPageContainingPK(expected[expected.size() * 3 / 4]));
        QVERIFY(w.mPositionSample && w.mPositionSample->reading());
        run.s.writeOnce();
        QTRY_VERIFY_WITH_TIMEOUT(!w.mPositionSample->reading(), testsupport::kPeerWaitMs);
        // Read again since the write, it serves the reads below.
        QVERIFY(w.mPositionSample->holds(*App().db(), {ContactListQuery::SortColumn(w.mSortExpr), w.mWhereClause,
                                                       w.mWhereArgs}));
        expected = run.s.expected();
        ExpectLocated(w, expected, expected.size() * 2 / 3);
        ExpectCounted(w, expected);
    }
};

ORV_TEST_MAIN(TestContactListHeld)
#include "test_contactlist_held.moc"
