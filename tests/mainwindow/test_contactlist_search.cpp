// The search field, the exclude box and the header sort of the contact list.
#include "ContactListFixture.h"
#include "Deadlines.h"
#include "TestMain.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>

using namespace listtest;

namespace {

// Counts the reloads of the list (each one empties it first).
struct ReloadCounter {
    // The spy records from its construction on, so a test makes it after OpenWindow(): the load
    // done by the opening is left out and the count starts at 0.
    explicit ReloadCounter(Window1& w) : spy(w.lbContacts->model(), &QAbstractItemModel::modelReset) {}
    int count() const { return int(spy.count()); }
    QSignalSpy spy;
};

} // namespace

// Each test opens its own generated log and ends with the window destroyed. Window1 is reached
// through one shared instance, so without that its search text, sort and timers would carry over
// into the next test.
class TestContactListSearch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The totals expected below rest on these 700 contacts: K1ABC and K1TTT match 100 each, and a
    // first page without a filter holds 200 rows.
    void init() { testsupport::OpenGeneratedDb(700); }
    void cleanup() { Window1::destroyInstance(); }

    void typingReloadsOnceAfterThePause()
    {
        Window1& w = OpenWindow();
        ReloadCounter reloads(w);
        QTest::keyClicks(w.sfSearch, QStringLiteral("k1abc"));
        // The field's text is taken over as typed, in lower case and at once; only the reload
        // waits for the timer.
        QCOMPARE(w.mSearchText, QStringLiteral("k1abc"));
        // Each keystroke re-armed the wait; nothing is reloaded before it ends.
        QVERIFY(w.tmrSearchDebounce->isActive());
        QCOMPARE(w.tmrSearchDebounce->interval(), 300);
        QCOMPARE(reloads.count(), 0);
        // Waiting here runs the event loop, which lets the timer fire. Five keystrokes must end in
        // exactly one reload, not five.
        QTRY_COMPARE_WITH_TIMEOUT(reloads.count(), 1, testsupport::kPeerWaitMs);
        // mTotalRows counts the matches in the log, not the rows held in the list.
        QCOMPARE(w.mTotalRows, qint64(100));
        QCOMPARE(w.lbContacts->cellText(0, 1), QStringLiteral("K1ABC"));
        // The search reload leaves the selection to the operator.
        QCOMPARE(w.lbContacts->selectedRowCount(), 0);

        // Only the case or the blanks changed: no reload.
        w.sfSearch->setText(QStringLiteral(" K1ABC "));
        // The wait has to end before the count is read: while the timer still runs the count would
        // be 1 in any case, and the check would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!w.tmrSearchDebounce->isActive(), testsupport::kPeerWaitMs); // its wait has ended
        QCOMPARE(reloads.count(), 1);

        // Emptying the field drops the filter.
        w.sfSearch->clear();
        QTRY_COMPARE_WITH_TIMEOUT(reloads.count(), 2, testsupport::kPeerWaitMs);
        QCOMPARE(w.mTotalRows, qint64(700));
    }

    void debounceDuringLoadOrOpeningIsSkipped_data()
    {
        // One bool picks which of two flags is raised: true raises mIsLoading, false raises
        // mInStartup.
        QTest::addColumn<bool>("loading");
        QTest::newRow("loading") << true;
        QTest::newRow("opening") << false;
    }

    void debounceDuringLoadOrOpeningIsSkipped()
    {
        QFETCH(bool, loading);
        Window1& w = OpenWindow();
        ReloadCounter reloads(w);
        (loading ? w.mIsLoading : w.mInStartup) = true;
        // The text is set past the field and the timer's handler is called directly, so the
        // outcome depends on the raised flag alone and not on a running wait.
        w.mSearchText = QStringLiteral("K1ABC");
        w.tmrSearchDebounce_Action();
        (loading ? w.mIsLoading : w.mInStartup) = false;
        QCOMPARE(reloads.count(), 0);
        // The skipped text must not be recorded as applied, and the timer must not be armed again:
        // the search stays pending in mSearchText until another reload picks it up.
        QVERIFY(w.mLastAppliedSearch.isEmpty());
        QVERIFY(!w.tmrSearchDebounce->isActive());
        // The text applies at the next reload, whatever starts it.
        w.ReloadContacts();
        QCOMPARE(w.mTotalRows, qint64(100));
    }

    void enterKeepsFieldFilterAndListTogether()
    {
        Window1& w = OpenWindow();
        ReloadCounter reloads(w);
        w.sfSearch->setText(QStringLiteral("K1TTT"));
        // Setting the text has the debounce waiting; Return must reload without it and also end
        // that wait, or the same search would be loaded a second time.
        QTest::keyClick(w.sfSearch, Qt::Key_Return);
        QCOMPARE(reloads.count(), 1);  // at once
        QCOMPARE(w.sfSearch->text(), QStringLiteral("K1TTT"));
        QCOMPARE(w.mTotalRows, qint64(100));
        QCOMPARE(w.PriKey, qint64(6));  // the first match is current
        QVERIFY(!w.tmrSearchDebounce->isActive()); // nothing waits to reload again
        QCOMPARE(reloads.count(), 1);
        QCOMPARE(w.mTotalRows, qint64(100));
        // A further reload gives the same 100 matches, which shows that Enter left the filter in
        // force rather than using it for one load.
        w.ReloadContacts();
        QCOMPARE(w.mTotalRows, qint64(100));
    }

    void excludeBoxSavesAndReloads()
    {
        Window1& w = OpenWindow();
        ReloadCounter reloads(w);
        w.chkExclude->setChecked(true);
        QVERIFY(modSettings::Exclude);
        // The count is compared without waiting, so the box has to save the setting and reload
        // before setChecked() returns; it has no debounce.
        QCOMPARE(reloads.count(), 1);
        // Flags M and 1B (two of every six contacts) are hidden.
        QCOMPARE(w.mTotalRows, qint64(467));
        // 700 contacts are 116 full groups of six and four more. The groups hide 232 and the rest
        // hides one, so 700 - 233 = 467 remain. Unlike the reload after typing, this one leaves
        // one row selected.
        QCOMPARE(StatusLine(w), QStringLiteral("Records: 467   Selected: 1"));

        // Set by the program while the opening restores the setting: ignored.
        w.mIgnoreExcludeChange = true;
        // With the flag raised the box changes but the setting does not follow, so from here on
        // the two differ on purpose: the box is clear while Exclude is still true.
        w.chkExclude->setChecked(false);
        w.mIgnoreExcludeChange = false;
        QCOMPARE(reloads.count(), 1);
        QVERIFY(modSettings::Exclude);
    }

    void openingRestoresTheExcludeBoxWithoutReloading()
    {
        // The setting is read while a window is being opened, so an instance already there has to
        // go before instance() can show the restore.
        Window1::destroyInstance();
        modSettings::Exclude = true;
        Window1& w = Window1::instance();
        QVERIFY(w.chkExclude->isChecked());
        QVERIFY(modSettings::Exclude);
        // The setting outlives the window, so it is put back by hand; left true, it would hide
        // contacts from whatever opens a window next.
        modSettings::Exclude = false;
    }

    void headerClicksSortAndAreSaved_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<int>("savedColumn");
        QTest::addColumn<bool>("savedAscending");
        // A column not sorted by before starts ascending, with PriKey as the tie-break that gives
        // contacts of equal time a fixed order.
        QTest::newRow("one click") << QList<int>{3} << "ContactTime ASC, PriKey ASC" << 3 << true;
        // The second press on a column reverses the tie-break along with the column, so the
        // descending list is the exact reverse of the ascending one.
        QTest::newRow("same column again") << QList<int>{3, 3} << "ContactTime DESC, PriKey DESC" << 3
                                           << false;
        QTest::newRow("another column") << QList<int>{3, 3, 1} << "Callsign ASC, PriKey ASC" << 1
                                        << true;
        // The list opens sorted by column 0 ascending, so the first press there already reverses
        // it. PriKey is unique and needs no tie-break after it.
        QTest::newRow("current column reverses") << QList<int>{0} << "PriKey DESC" << 0
                                         << false;
        // The columns run from 0 to 18, so 19 changes neither the sort nor the settings; -1 is the
        // saved column as long as no sort was chosen.
        QTest::newRow("beyond the columns") << QList<int>{19} << "PriKey ASC" << -1
                                            << true;
    }

    void headerClicksSortAndAreSaved()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(QString, sort);
        QFETCH(int, savedColumn);
        QFETCH(bool, savedAscending);
        Window1& w = OpenWindow();
        for (int column : clicks)
            QVERIFY(w.lbContacts_HeaderPressed(column));
        QCOMPARE(w.mSortExpr, sort);
        QCOMPARE(modSettings::SortColumn, qint64(savedColumn));
        QCOMPARE(modSettings::SortAsc, savedAscending);
        // The key of the first row is kept so that the reopened list is compared by its contents
        // too, not by its sort expression alone.
        const qint64 first = w.lbContacts->rowTag(0);

        // The next opening restores the saved order.
        Window1::destroyInstance();
        Window1& reopened = Window1::instance();
        QCOMPARE(reopened.mSortExpr, sort);
        QCOMPARE(reopened.lbContacts->rowTag(0), first);
    }

    // Each column sorts by its own expression. (The key column sorts by the
    // integer key itself: it is the table's rowid, so a CAST of it would give
    // the same order through a needless sort.)
    void eachColumnSortsByItsOwnExpression_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("expression");
        QTest::newRow("0 PriKey") << 0 << "PriKey";
        QTest::newRow("1 Callsign") << 1 << "Callsign";
        QTest::newRow("2 ContactDate") << 2 << "ContactDate";
        QTest::newRow("3 ContactTime") << 3 << "ContactTime";
        QTest::newRow("4 Band") << 4 << "Band";
        QTest::newRow("5 Mode") << 5 << "Mode";
        QTest::newRow("6 Status") << 6 << "QSOFlags";
        QTest::newRow("7 RST_Sent") << 7 << "RST_Sent";
        QTest::newRow("8 RST_Rcvd") << 8 << "RST_Rcvd";
        QTest::newRow("9 Frequency") << 9 << "fldFrequency";
        QTest::newRow("10 Power") << 10 << "fldPower";
        QTest::newRow("11 Comment") << 11 << "Comment";
        QTest::newRow("12 Your_Park") << 12 << "Your_Park";
        QTest::newRow("13 Their_Park") << 13 << "Their_Park";
        QTest::newRow("14 Your_Grid") << 14 << "Your_Grid";
        QTest::newRow("15 Their Grid") << 15 << "Their_Grid";
        QTest::newRow("16 Last Card Sent") << 16 << "LastCardSentFile";
        QTest::newRow("17 Sent Timestamp") << 17 << "LastCardSentTimestamp";
        QTest::newRow("18 Sat Name") << 18 << "SAT_NAME";
    }

    void eachColumnSortsByItsOwnExpression()
    {
        QFETCH(int, column);
        QFETCH(QString, expression);
        Window1& w = OpenWindow();
        QCOMPARE(w.mColumnMap.value(column), expression);
        // Column 0 is the sort at opening, so pressing it at once would give "PriKey DESC".
        // Sorting by column 1 first makes it a newly chosen column.
        if (column == 0)
            QVERIFY(w.lbContacts_HeaderPressed(1)); // so that the click below sorts ascending
        QVERIFY(w.lbContacts_HeaderPressed(column));
        // Only the start is compared, since the tie-break follows for every column but PriKey. The
        // " ASC" keeps a longer name that begins alike from passing.
        QVERIFY2(w.mSortExpr.startsWith(expression + QStringLiteral(" ASC")), qPrintable(w.mSortExpr));
    }

    void headerClickDuringOpeningChangesNothing()
    {
        Window1& w = OpenWindow();
        w.mInStartup = true;
        // The press is reported as handled although it does nothing: neither the sort nor the
        // saved column may change while mInStartup is set.
        QVERIFY(w.lbContacts_HeaderPressed(2));
        w.mInStartup = false;
        QCOMPARE(w.mSortExpr, QStringLiteral("PriKey ASC"));
        QCOMPARE(modSettings::SortColumn, qint64(-1));
    }

    void savedSort_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<int>("sortColumn");
        QTest::addColumn<QString>("sort");
        // A saved column outside 0 to 18 falls back to column 0 ascending, and the saved direction
        // is dropped with it: 25 with false gives "PriKey ASC", not DESC.
        QTest::newRow("beyond the columns") << 25 << false << 0 << "PriKey ASC";
        QTest::newRow("negative") << -1 << true << 0 << "PriKey ASC";
        QTest::newRow("time descending") << 3 << false << 3 << "ContactTime DESC, PriKey DESC";
        QTest::newRow("park alias") << 12 << true << 12 << "Your_Park ASC, PriKey ASC";
    }

    void savedSort()
    {
        QFETCH(int, column);
        QFETCH(bool, ascending);
        QFETCH(int, sortColumn);
        QFETCH(QString, sort);
        Window1& w = OpenWindow();
        modSettings::SortColumn = column;
        modSettings::SortAsc = ascending;
        w.ApplySavedSort();
        QCOMPARE(w.mSortCol, sortColumn);
        QCOMPARE(w.mSortExpr, sort);
        // Loading a page runs the restored expression against the table; one that the database
        // refused could not fill the 200 rows of a full page.
        w.ResetAndLoadFirstPage();
        QCOMPARE(w.lbContacts->rowCount(), 200);
    }
};

ORV_TEST_MAIN(TestContactListSearch)
#include "test_contactlist_search.moc"
