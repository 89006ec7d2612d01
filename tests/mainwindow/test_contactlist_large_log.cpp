// The contact list over a log past the large-log mark (40,000 generated
// contacts): a common text's first page comes along the list's order and
// its count follows in slices, a rare one is counted at once, matches far
// down the order are held and walked to, and a contact far from both ends
// is counted from the nearer one. Every page, count and place is the
// plain scan's.
#include "ContactListFixture.h"
#include "Deadlines.h"
#include "GeneratedLog.h"
#include "ListScan.h"
#include "TestMain.h"

#include <limits>

namespace {

using listscan::ReferenceKeys;
using listscan::SetExclude;
using listscan::SetSort;

// The page after the first, the last page and the place of the contact at
// `place` equal the plain scan's `expected` (once the count is done).
void ExpectPagesAndPlace(Window1& w, const QList<qint64>& expected, qsizetype place, const QString& where)
{
    w.JumpToTopRow(w.mTotalRows - 1);
    QVERIFY2(listtest::HeldKeys(w).constLast() == expected.constLast(), qPrintable(where));
    if (expected.size() > w.mPageSize) {
        w.LoadContactPagePreservingSelection(w.mPageSize);
        QVERIFY2(listtest::HeldKeys(w) == expected.mid(w.mPageSize, w.mPageSize), qPrintable(where));
    }
    w.ReloadContacts();
    QVERIFY2(w.LoadPageContainingPK(expected[place]), qPrintable(where));
    QVERIFY2(w.mHeldStart + w.lbContacts->selectedRowIndex() == place, qPrintable(where));
}

} // namespace

class TestContactListLargeLog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A text that many contacts hold, over a large log: the first page comes
    // at once along the list's order, the count follows in slices and ends
    // exact. A text that few hold is counted at once, unless the list is in
    // the key's order and the text needs its matches tested. Either way the
    // pages are the plain scan's.
    void searchOverALargeLog_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("exclude");
        QTest::addColumn<bool>("countsLater");
        QTest::newRow("short run") << QStringLiteral("1B") << false << true;
        QTest::newRow("common text") << QStringLiteral("FT8") << false << true;
        QTest::newRow("common text, exclude") << QStringLiteral("ft8") << true << true;
        QTest::newRow("comment word") << QStringLiteral("MüNCHEN") << false << true;
        QTest::newRow("wildcard") << QStringLiteral("tnx_fer%1") << false << true;
        QTest::newRow("wildcard, few of its candidates match") << QStringLiteral("tnx_fer%12") << false << false;
        QTest::newRow("wildcard, few of its candidates match, exclude") << QStringLiteral("tnx_fer%12") << true << false;
        QTest::newRow("wildcard, all of its candidates match") << QStringLiteral("us-12%") << false << false;
        QTest::newRow("just above the dense mark") << QStringLiteral("us-") << false << true;
        QTest::newRow("just below the dense mark") << QStringLiteral("us-1") << false << false;
        QTest::newRow("just below the dense mark, exclude") << QStringLiteral("us-1") << true << false;
        QTest::newRow("rare text") << QStringLiteral("qso 12") << false << false;
    }

    void searchOverALargeLog()
    {
        QFETCH(QString, text);
        QFETCH(bool, exclude);
        QFETCH(bool, countsLater);
        QVERIFY(!testsupport::OpenGeneratedLogCopy(40000).isEmpty());
        Window1& w = listtest::OpenWindow();
        SetExclude(w, exclude);
        // Matches held once counted stand in any order: the same search
        // sorted anew counts nothing.
        bool held = false;
        for (const auto& [column, ascending] :
             QList<std::pair<int, bool>>{{11, true}, {0, false}, {4, true}, {0, true}}) {
            SetSort(w, column, ascending);
            const QString where = QStringLiteral("sort %1 %2").arg(column).arg(ascending);
            w.ApplySearchFilter(text);
            const QList<qint64> expected = ReferenceKeys(exclude, text, w.mSortExpr);
            QVERIFY2(!expected.isEmpty(), qPrintable(where));
            // In the key's order a text its index matches must confirm is
            // read along the index, and its count always follows.
            const bool confirmed = exclude || text.contains(u'%') || text.contains(u'_');
            // Matches held in memory for a far walk are counted with them.
            const bool later =
                !held && (w.mWalkToFarMatches ? confirmed : (countsLater || (column == 0 && confirmed)));
            QVERIFY2(w.mCountPending == later, qPrintable(where));
            QVERIFY2(!held || w.mMatchesHeld, qPrintable(where));
            QVERIFY2(listtest::HeldKeys(w) == expected.mid(0, w.mPageSize), qPrintable(where));
            QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending, testsupport::kPeerWaitMs);
            QVERIFY2(w.mTotalRows == expected.size(), qPrintable(where));
            QVERIFY2(listtest::StatusLine(w).startsWith(QStringLiteral("Records: %1 ").arg(expected.size())),
                     qPrintable(where));
            // The place of a contact far down the list.
            ExpectPagesAndPlace(w, expected, expected.size() * 2 / 3, where);
            if (QTest::currentTestFailed())
                return;
            held = w.mMatchesHeld;
        }
    }

    // Without a position sample a contact far from both ends is counted
    // from the end it is estimated to lie nearer: either way its place is
    // the plain scan's.
    void locateCountsFromEitherEnd_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<bool>("exclude");
        QTest::newRow("key, descending") << 0 << false << false;
        QTest::newRow("Callsign") << 1 << true << false;
        QTest::newRow("Band, descending, exclude") << 4 << false << true;
        QTest::newRow("Comment") << 11 << true << false;
    }

    void locateCountsFromEitherEnd()
    {
        QFETCH(int, column);
        QFETCH(bool, ascending);
        QFETCH(bool, exclude);
        QVERIFY(!testsupport::OpenGeneratedLogCopy(40000).isEmpty());
        Window1& w = listtest::OpenWindow();
        w.mPositionSampleFrom = std::numeric_limits<qint64>::max();
        SetExclude(w, exclude);
        SetSort(w, column, ascending);
        w.ReloadContacts();
        QVERIFY(!w.mCountPending);
        const QList<qint64> expected = ReferenceKeys(exclude, QString(), w.mSortExpr);
        for (const double fraction : {0.1, 0.4, 0.6, 0.9}) {
            const qsizetype place = qsizetype(double(expected.size()) * fraction);
            w.ReloadContacts();
            QVERIFY(w.LoadPageContainingPK(expected[place]));
            QCOMPARE(w.mHeldStart + w.lbContacts->selectedRowIndex(), place);
        }
    }

    // Many matches that the list's order holds only at its far end (every
    // "München" contact's call sign starts with the last letter used): their
    // keys are held, the pages walk the sort index to them and equal the
    // plain scan's. An exact text's count is the number held; one that
    // still needs testing follows in slices.
    void searchFarDownTheOrder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("exclude");
        QTest::addColumn<bool>("countsLater");
        QTest::newRow("exact text") << QStringLiteral("MüNCHEN") << false << false;
        QTest::newRow("exact text, exclude") << QStringLiteral("münchen") << true << true;
        QTest::newRow("wildcard") << QStringLiteral("m_nchen") << false << true;
    }

    void searchFarDownTheOrder()
    {
        QFETCH(QString, text);
        QFETCH(bool, exclude);
        QFETCH(bool, countsLater);
        QVERIFY(!testsupport::OpenGeneratedLogCopy(40000).isEmpty());
        Window1& w = listtest::OpenWindow();
        SetExclude(w, exclude);
        SetSort(w, 1, true);
        w.ApplySearchFilter(text);
        const QList<qint64> expected = ReferenceKeys(exclude, text, w.mSortExpr);
        QVERIFY(expected.size() > w.mPageSize);
        QVERIFY(w.mWalkToFarMatches);
        QCOMPARE(w.mCountPending, countsLater);
        // They lie in the order's far half: a page whose count is known is
        // walked to from the far end.
        QVERIFY(!w.mFarMatchPlaces.empty() && w.mFarMatchPlaces.front() > 0.5);
        QCOMPARE(listtest::HeldKeys(w), expected.mid(0, w.mPageSize));
        QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending, testsupport::kPeerWaitMs);
        QCOMPARE(w.mTotalRows, expected.size());
        ExpectPagesAndPlace(w, expected, expected.size() / 2, text);
    }
};

ORV_TEST_MAIN(TestContactListLargeLog)
#include "test_contactlist_large_log.moc"
