// A search's held matches and the position sample of their order after
// writes: brought up to date from the change log where it can tell, counted
// anew where it cannot; every read equals a plain scan of the log.
#include "ListWritesFixture.h"
#include "TestMain.h"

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
        const auto run = SampledRun();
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
            w.mAllMatchingSelected = false;
            // Nothing written meanwhile: the reads went through the sample.
            QVERIFY(w.mPositionSample->holds(*App().db(), source));
        }
    }

    // Where the change log cannot tell what was written since the matches
    // were held (more writes than it looks at, entries missing from it, a
    // read inside a transaction later rolled back, no change log at all,
    // a change log put back by a start after a trigger was gone), the list
    // counts anew: every read still equals the scan.
    void heldMatchesWhenTheChangeLogCannotTell_data()
    {
        AddSlicedRows({0, 5}, "how",
                      {"more writes than it looks at", "an entry missing", "read in a transaction rolled back",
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
                // Read while the write is open, then undone.
                dbwrite::Scope scope(*App().db());
                App().db()->exec("UPDATE Contacts SET Comment = 'ft8 ~rolled back' WHERE PriKey % 7 = 0");
                w.LoadContactPagePreservingSelection(0);
            }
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
        QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending, testsupport::kPeerWaitMs);
        ExpectCounted(w, expected);
        w.SelectAllGridRows();
        QCOMPARE(w.SelectedPriKeys(), expected);
        w.mAllMatchingSelected = false;
        ExpectLocated(w, expected, expected.size() * 2 / 3);
    }

    // A select-all made before the held matches' sample is read walks their
    // order once and keeps it as the sample: far pages and located contacts
    // then read through it, in the list's order either way, also after a write.
    void selectAllBeforeTheSample_data() { AddRows(kSlicedPaths, {Write::InsertMatching}); }

    void selectAllBeforeTheSample()
    {
        const auto run = SampledRun();
        QVERIFY(run);
        Window1& w = run->w;
        for (int round = 0; round < 2; ++round) {
            if (round > 0) {
                run->s.writeOnce();
                w.LoadContactPagePreservingSelection(0);
            }
            QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending, testsupport::kPeerWaitMs);
            QVERIFY(w.mMatchesHeld);
            w.mPositionSample.reset(); // none read yet
            const QList<qint64> expected = run->s.expected();
            w.SelectAllGridRows();
            QCOMPARE(w.SelectedPriKeys(), expected);
            w.mAllMatchingSelected = false;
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
