// Page loading, sort order, the scroll bar, the wheel and the lazy load of
// the contact list, on generated databases.
#include "ContactListFixture.h"
#include "RecordingSeam.h"
#include "Deadlines.h"
#include "TestMain.h"

#include "mainwindow/ContactListQuery.h"

#include <QSet>
#include <QSignalSpy>
#include <QTimer>
#include <QWheelEvent>

using namespace listtest;

namespace {

// A sort value as SQLite orders it: NULL, then numbers, then text (BINARY).
struct SortValue {
    int kind = 0;  // 0 NULL, 1 integer, 2 text
    qint64 number = 0;
    QByteArray text;
};

int Compare(const SortValue& a, const SortValue& b)
{
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    if (a.kind == 1)
        return a.number < b.number ? -1 : a.number > b.number;
    return a.text < b.text ? -1 : a.text > b.text;
}

// Each key's value of the column a list column sorts by, read from the table.
QHash<qint64, SortValue> SortValues(const QString& expression)
{
    static const QHash<QString, QString> aliases = {{"Your_Park", "My_Sig_Info"},
                                                    {"Their_Park", "Sig_Info"},
                                                    {"Your_Grid", "YOUR_GRID"},
                                                    {"Their_Grid", "THEIR_GRID"}};
    SQLite::Statement q(*App().db(), ("SELECT PriKey, " + aliases.value(expression, expression)
                                      + " FROM Contacts")
                                         .toStdString());
    QHash<qint64, SortValue> values;
    while (q.executeStep()) {
        const SQLite::Column c = q.getColumn(1);
        SortValue v;
        if (c.isInteger()) {
            v.kind = 1;
            v.number = c.getInt64();
        } else if (!c.isNull()) {
            v.kind = 2;
            v.text = QByteArray(c.getText(), c.getBytes());
        }
        values.insert(q.getColumn(0).getInt64(), v);
    }
    return values;
}

// Loads the page at `start` in place of the rows held, as a page move does.
void LoadPage(Window1& w, qint64 start)
{
    w.lbContacts->removeAllRows();
    w.mPageOffset = start;
    w.mHasMore = true;
    QVERIFY(w.LoadNextPage());
}

void Wheel(Window1& w, int qtDeltaY)
{
    const QPointF at(10, 40);
    QWheelEvent e(at, w.lbContacts->mapToGlobal(at), QPoint(), QPoint(0, qtDeltaY), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w.lbContacts->viewport(), &e);
}

} // namespace

class TestContactListPaging : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { Window1::destroyInstance(); }

    // Every key comes exactly once and in the sort's order, ties broken by
    // the key in the same direction, across every page.
    void everySortPagesEachKeyOnce_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("ascending");
        for (int c = 0; c < ContactListQuery::kColumnCount; ++c) {
            QTest::addRow("column %d ASC", c) << c << true;
            QTest::addRow("column %d DESC", c) << c << false;
        }
    }

    void everySortPagesEachKeyOnce()
    {
        QFETCH(int, column);
        QFETCH(bool, ascending);
        const int total = 2510;
        testsupport::OpenGeneratedDb(total);
        Window1& w = OpenWindow();
        w.mSortCol = column;
        w.mSortAsc = ascending;
        w.mSortExpr = ContactListQuery::SortExpression(w.mColumnMap[column], ascending);
        w.ResetAndLoadFirstPage();
        QCOMPARE(w.mTotalRows, qint64(total));

        QList<qint64> walked;
        for (qint64 start = 0; start < w.mTotalRows; start += w.mPageSize) {
            LoadPage(w, start);
            walked << HeldKeys(w);
        }
        QCOMPARE(walked.size(), total);
        QCOMPARE(QSet<qint64>(walked.begin(), walked.end()).size(), total);

        const QHash<qint64, SortValue> values = SortValues(w.mColumnMap[column]);
        const int direction = ascending ? 1 : -1;
        for (int i = 1; i < walked.size(); ++i) {
            const int byValue = Compare(values[walked[i - 1]], values[walked[i]]) * direction;
            const bool keyInOrder = (walked[i] - walked[i - 1]) * direction > 0;
            if (byValue > 0 || (byValue == 0 && !keyInOrder))
                QFAIL(qPrintable(QStringLiteral("keys %1 and %2 out of order at %3")
                                     .arg(walked[i - 1])
                                     .arg(walked[i])
                                     .arg(i)));
        }
    }

    void pagesOfAFilteredLog()
    {
        testsupport::OpenGeneratedDb(450);
        Window1& w = OpenWindow();
        QCOMPARE(w.mTotalRows, qint64(450));
        QCOMPARE(HeldKeys(w), KeyRange(1, 200));
        QVERIFY(w.mHasMore);

        LoadPage(w, 400);
        QCOMPARE(HeldKeys(w), KeyRange(401, 450));
        QVERIFY(!w.mHasMore);

        // Nothing more to read, or a load running: nothing happens.
        QVERIFY(!w.LoadNextPage());
        w.mHasMore = true;
        w.mIsLoading = true;
        QVERIFY(!w.LoadNextPage());
        QCOMPARE(w.lbContacts->rowCount(), 50);
    }

    void rowsCarryTextsAndTags()
    {
        testsupport::OpenGeneratedDb(13);
        Window1& w = OpenWindow();
        // Key 2 (generated row 1): QSL_Sent " y", QSOFlags "", SAT_NAME NULL.
        QCOMPARE(w.lbContacts->cellText(1, 0), QStringLiteral("2"));
        QCOMPARE(w.lbContacts->cellTag(1, 7), QStringLiteral("Y"));
        QCOMPARE(w.lbContacts->cellText(1, 7), QStringLiteral("59"));
        QCOMPARE(w.lbContacts->cellText(1, 18), QString());
        // Key 3: status letter M, shown through the status text, raw in the tag.
        QCOMPARE(w.lbContacts->cellTag(2, 6), QStringLiteral("M"));
        QCOMPARE(w.lbContacts->cellText(2, 6), w.QSOFlagToStatusText(QStringLiteral("M")));
        // Key 13: the satellite name and the aliased park and grid columns.
        QCOMPARE(w.lbContacts->cellText(12, 18), QStringLiteral("AO-91"));
        QCOMPARE(w.lbContacts->cellText(8, 12), QStringLiteral("K-1234"));
        QCOMPARE(w.lbContacts->cellText(9, 13), QStringLiteral("US-0001"));
        QCOMPARE(w.lbContacts->cellText(0, 15), QString());
        QCOMPARE(w.lbContacts->contactModel()->headings().value(15), QStringLiteral("Their Grid"));
    }

    void scrollBarSpansTheLog()
    {
        testsupport::OpenGeneratedDb(1000);
        Window1& w = OpenWindow(12);
        QCOMPARE(w.VisibleRowCount(), 12);
        QCOMPARE(w.sbContacts->maximum(), 988);
        QCOMPARE(w.sbContacts->pageStep(), 12);

        w.sbContacts->setValue(450);
        QCOMPARE(w.mPageOffset, qint64(400));
        QCOMPARE(w.lbContacts->scrollPosition(), 50);
        QCOMPARE(w.lbContacts->rowTag(50), qint64(451));
        QCOMPARE(w.sbContacts->value(), 450);

        // A move inside the rows held only scrolls the list.
        QSignalSpy resets(w.lbContacts->model(), &QAbstractItemModel::modelReset);
        w.sbContacts->setValue(470);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(w.lbContacts->scrollPosition(), 70);

        // A jump beyond the end is held to the last top row.
        w.JumpToTopRow(5000);
        QCOMPARE(w.mPageOffset, qint64(800));
        QCOMPARE(w.lbContacts->scrollPosition(), 188);
        QCOMPARE(w.sbContacts->value(), 988);
    }

    // With 410 contacts and 12 rows the bar's end lies on page 200; the
    // view there still reaches the last contact.
    void scrollBarEndShowsTheLastContact()
    {
        testsupport::OpenGeneratedDb(410);
        Window1& w = OpenWindow(12);
        w.sbContacts->setValue(w.sbContacts->maximum());
        QCOMPARE(w.sbContacts->value(), 398);
        QCOMPARE(w.lbContacts->rowTag(w.lbContacts->scrollPosition()), qint64(399));
        QCOMPARE(HeldKeys(w), KeyRange(201, 410));
        QVERIFY(!w.mHasMore);
    }

    void fewerContactsThanRowsKeepTheTop()
    {
        testsupport::OpenGeneratedDb(10);
        Window1& w = OpenWindow(12);
        QCOMPARE(w.sbContacts->maximum(), 0);
        w.JumpToTopRow(7);
        QCOMPARE(w.lbContacts->scrollPosition(), 0);
        QCOMPARE(w.sbContacts->value(), 0);
    }

    void wheelStepsBetweenPages()
    {
        testsupport::OpenGeneratedDb(450);
        Window1& w = OpenWindow(12);
        QVERIFY(!w.lbContacts_MouseWheel(0, 0, 0, -120));  // up at the top of the log

        w.lbContacts->setScrollPosition(188);
        Wheel(w, -120);  // down (Qt's sign) at the bottom of page 0
        QCOMPARE(HeldKeys(w), KeyRange(201, 400));
        QCOMPARE(w.lbContacts->scrollPosition(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(w.sbContacts->value(), 200, testsupport::kPeerWaitMs);

        w.lbContacts->setScrollPosition(188);
        QVERIFY(w.lbContacts_MouseWheel(0, 0, 0, 120));
        QCOMPARE(HeldKeys(w), KeyRange(401, 450));
        QCOMPARE(w.lbContacts->scrollPosition(), 0);

        w.lbContacts->setScrollPosition(38);
        QVERIFY(!w.lbContacts_MouseWheel(0, 0, 0, 120));  // the end of the log
        QVERIFY(!w.lbContacts_MouseWheel(0, 0, -120, 0));  // sideways

        w.lbContacts->setScrollPosition(0);
        QVERIFY(w.lbContacts_MouseWheel(0, 0, 0, -120));
        QCOMPARE(HeldKeys(w), KeyRange(201, 400));
        QCOMPARE(w.lbContacts->scrollPosition(), 0);
        QCOMPARE(w.sbContacts->value(), 200);

        w.mIsLoading = true;
        QVERIFY(w.lbContacts_MouseWheel(0, 0, 0, -120));
        QCOMPARE(w.mPageOffset, qint64(200));
        w.mIsLoading = false;
    }

    void lazyLoadAppendsOnlyTheFollowingRows()
    {
        testsupport::OpenGeneratedDb(450);
        Window1& w = OpenWindow(12);
        w.lbContacts->setScrollPosition(150);  // 37 rows above the end held
        w.lbContacts_MouseUp(0, 0);
        QTRY_COMPARE_WITH_TIMEOUT(w.lbContacts->rowCount(), 200, testsupport::kPeerWaitMs);

        w.lbContacts->setScrollPosition(170);
        w.lbContacts_MouseUp(0, 0);
        QTRY_COMPARE_WITH_TIMEOUT(w.lbContacts->rowCount(), 400, testsupport::kPeerWaitMs);
        QCOMPARE(HeldKeys(w), KeyRange(1, 400));
        QCOMPARE(w.lbContacts->scrollPosition(), 170);
        QCOMPARE(w.sbContacts->value(), 170);
        QVERIFY(w.mHasMore);

        // The wheel then steps on from the end of the rows held.
        w.lbContacts->setScrollPosition(388);
        QVERIFY(w.lbContacts_MouseWheel(0, 0, 0, 120));
        QCOMPARE(HeldKeys(w), KeyRange(401, 450));
        QVERIFY(!w.mHasMore);
        w.lbContacts_MouseUp(0, 0);
        // The check the release asks for runs from a timer; one started
        // after it with the same time fires after it.
        bool checked = false;
        QTimer::singleShot(1, &w, [&] { checked = true; });
        QTRY_VERIFY_WITH_TIMEOUT(checked, testsupport::kPeerWaitMs);
        QCOMPARE(w.lbContacts->rowCount(), 50);
    }

    void reloadReturnsToTheFirstPage()
    {
        testsupport::OpenGeneratedDb(450);
        Window1& w = OpenWindow(12);
        w.JumpToTopRow(420);
        w.lbContacts->setSelectedRowIndex(3);
        w.ReloadContacts();
        QCOMPARE(w.mPageOffset, qint64(0));
        QCOMPARE(w.sbContacts->value(), 0);
        QCOMPARE(w.lbContacts->scrollPosition(), 0);
        QCOMPARE(w.lbContacts->rowTag(0), qint64(1));
        QCOMPARE(w.SelectedPriKeys(), QList<qint64>{1});
        QCOMPARE(StatusLine(w), QStringLiteral("Records: 450   Selected: 1"));
    }

    void loadFailureIsReportedAndDoesNotBlock()
    {
        testsupport::OpenGeneratedDb(30);
        Window1& w = OpenWindow();
        testsupport::RecordingSeam seam;
        const QString sort = w.mSortExpr;
        w.mSortExpr = QStringLiteral("NoSuchColumn ASC");
        w.ResetAndLoadFirstPage();
        QCOMPARE(seam.messages, QStringList{"LoadNextPage failed:\nno such column: NoSuchColumn"});
        QVERIFY(!w.mIsLoading);
        QVERIFY(w.mAllowScrollLoad);
        w.mSortExpr = sort;
        w.ResetAndLoadFirstPage();
        QCOMPARE(w.lbContacts->rowCount(), 30);
    }

    void emptyLogFitsColumnsToHeadings()
    {
        testsupport::OpenContactsDb({});
        Window1& w = OpenWindow();
        QCOMPARE(w.lbContacts->rowCount(), 0);
        QVERIFY(!w.mHasMore);
        // The opening's load already fitted the columns (once per run).
        w.mDidAutoSize = false;
        w.ReloadContacts();
        QFont bold = w.lbContacts->font();
        bold.setBold(true);
        const QFontMetricsF metrics(bold);
        QCOMPARE(w.lbContacts->columnWidth(3), int(metrics.horizontalAdvance("ContactTime")) + 22);
    }

    void keyColumnFitsTheLargestKey()
    {
        testsupport::OpenGeneratedDb(300);  // the large key lies on the second page
        App().db()->exec("UPDATE Contacts SET PriKey = 1234567 WHERE PriKey = 300");
        Window1& w = OpenWindow();
        w.mDidAutoSize = false;
        w.ReloadContacts();
        const QFontMetricsF metrics(w.lbContacts->font());
        QVERIFY(w.lbContacts->columnWidth(0) >= int(metrics.horizontalAdvance("1234567")) + 16);
    }

    void noDatabaseLeavesTheListEmpty()
    {
        testsupport::OpenGeneratedDb(30);
        Window1& w = OpenWindow();
        testsupport::RecordingSeam seam;
        App().setDb(nullptr);
        w.ReloadContacts();
        QCOMPARE(w.lbContacts->rowCount(), 0);
        QCOMPARE(w.mTotalRows, qint64(0));
        QVERIFY(seam.messages.isEmpty());
        w.StartInitialLoad();  // does nothing without a connection
        QVERIFY(seam.messages.isEmpty());
    }

    void visibleRowCount_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("header");
        QTest::addColumn<int>("expected");
        QTest::newRow("shorter than four rows") << 60 << false << 15;
        QTest::newRow("at least five") << 100 << true << 5;
        QTest::newRow("header row taken off") << 13 * kRowHeight << true << 12;
        QTest::newRow("no header") << 13 * kRowHeight << false << 13;
    }

    void visibleRowCount()
    {
        QFETCH(int, height);
        QFETCH(bool, header);
        QFETCH(int, expected);
        testsupport::OpenContactsDb({});
        Window1& w = OpenWindow();
        w.lbContacts->horizontalHeader()->setHidden(!header);
        w.lbContacts->resize(300, height);
        QCOMPARE(w.VisibleRowCount(), expected);
    }
};

ORV_TEST_MAIN(TestContactListPaging)
#include "test_contactlist_paging.moc"
