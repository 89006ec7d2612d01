// Locating a contact in the list, the reload that keeps a row selected, and
// the openers of the editing windows.
#include "ContactListFixture.h"
#include "RecordingSeam.h"
#include "TestMain.h"

#include "mainwindow/ContactListQuery.h"

#include <QSignalSpy>

using namespace listtest;

class TestContactListLocate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { Window1::destroyInstance(); }

    void keyOnTheHeldPageLoadsNothing()
    {
        testsupport::OpenGeneratedDb(1000);
        Window1& w = OpenWindow(12);
        QSignalSpy resets(w.lbContacts->model(), &QAbstractItemModel::modelReset);
        QVERIFY(w.LoadPageContainingPK(150));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(w.lbContacts->selectedRowIndex(), 149);
        QCOMPARE(w.lbContacts->scrollPosition(), 149);
    }

    // The key's page in the list's order (read here through the keys of a
    // select-all) is the one loaded.
    void keyOnAnotherPageLoadsItsPage_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<qint64>("key");
        QTest::newRow("key order, fourth page") << 0 << true << qint64(651);
        QTest::newRow("key order, near a page end") << 0 << true << qint64(396);
        QTest::newRow("call sign descending") << 1 << false << qint64(500);
        QTest::newRow("power, NULLs first") << 10 << true << qint64(999);
        QTest::newRow("last key, grid descending") << 14 << false << qint64(1000);
    }

    void keyOnAnotherPageLoadsItsPage()
    {
        QFETCH(int, column);
        QFETCH(bool, ascending);
        QFETCH(qint64, key);
        testsupport::OpenGeneratedDb(1000);
        Window1& w = OpenWindow(12);
        w.mSortExpr = ContactListQuery::SortExpression(w.mColumnMap[column], ascending);
        w.ResetAndLoadFirstPage();
        w.SelectAllGridRows();
        const QList<qint64> order = w.SelectedPriKeys();
        const qint64 position = order.indexOf(key);
        const qint64 pageStart = position / 200 * 200;
        w.ResetAndLoadFirstPage();

        QVERIFY(w.LoadPageContainingPK(key));
        QCOMPARE(w.mHeldStart, pageStart);
        QCOMPARE(HeldKeys(w).mid(0, 200), order.mid(pageStart, 200));
        QCOMPARE(w.SelectedPriKey(), key);
        // The key's row is at the top, unless the log ends before a full view.
        const int row = int(position - pageStart);
        const int top = w.lbContacts->scrollPosition();
        QVERIFY(top == row || (top < row && pageStart + w.lbContacts->rowCount() == 1000));
        QCOMPARE(w.sbContacts->value(), int(qMin<qint64>(pageStart + top, w.sbContacts->maximum())));
    }

    void hiddenKeyIsNotFound()
    {
        testsupport::OpenGeneratedDb(1000);
        Window1& w = OpenWindow(12);
        w.ApplySearchFilter(QStringLiteral("K1ABC"));  // keys 1, 8, 15, ...
        testsupport::RecordingSeam seam;
        w.OpenADIFEditor(2, false);
        QCOMPARE(seam.messages, QStringList{"Unable to locate record 2"});
        QCOMPARE(w.lbContacts->rowCount(), int(w.mTotalRows));
    }

    void locatingStopsWhenNothingCanBeRead()
    {
        testsupport::OpenGeneratedDb(1000);
        Window1& w = OpenWindow(12);
        testsupport::RecordingSeam seam;
        w.mSortExpr = QStringLiteral("NoSuchColumn");
        QVERIFY(!w.LoadPageContainingPK(900));
        QCOMPARE(seam.messages, QStringList{"LoadPageContainingPK failed:\nno such column: NoSuchColumn"});

        App().setDb(nullptr);
        QVERIFY(!w.LoadPageContainingPK(900));
        QCOMPARE(seam.messages.size(), 1);
    }

    void reloadAfterDeletingTheLastRowOfTheLastPage()
    {
        testsupport::OpenGeneratedDb(401);
        Window1& w = OpenWindow(12);
        w.lbContacts->removeAllRows();
        w.mPageOffset = 400;
        w.mHasMore = true;
        w.LoadNextPage();
        QCOMPARE(HeldKeys(w), QList<qint64>{401});
        App().db()->exec("DELETE FROM Contacts WHERE PriKey = 401");

        w.RefreshContactsAndSelect(401);
        QCOMPARE(w.mPageOffset, qint64(200));
        QCOMPARE(HeldKeys(w), KeyRange(201, 400));
        QCOMPARE(w.SelectedPriKey(), qint64(201));
        QCOMPARE(w.PriKey, qint64(201));
    }

    void reloadSelectsTheKeyOnTheCurrentPage_data()
    {
        QTest::addColumn<qint64>("key");
        QTest::addColumn<qint64>("selected");
        QTest::newRow("on the page") << qint64(250) << qint64(250);
        QTest::newRow("on another page") << qint64(5) << qint64(201);
        QTest::newRow("no key") << qint64(0) << qint64(201);
    }

    void reloadSelectsTheKeyOnTheCurrentPage()
    {
        QFETCH(qint64, key);
        QFETCH(qint64, selected);
        testsupport::OpenGeneratedDb(450);
        Window1& w = OpenWindow(12);
        w.JumpToTopRow(200);
        w.RefreshContactsAndSelect(key);
        QCOMPARE(w.SelectedPriKey(), selected);
        QCOMPARE(w.PriKey, selected);
    }

    void reloadOfAnEmptyResult()
    {
        testsupport::OpenGeneratedDb(30);
        Window1& w = OpenWindow(12);
        App().db()->exec("DELETE FROM Contacts");
        w.RefreshContactsAndSelect(3);
        QCOMPARE(w.lbContacts->rowCount(), 0);
        QCOMPARE(w.mPageOffset, qint64(0));
        QCOMPARE(StatusLine(w), QStringLiteral("Records: 0   Selected: 0"));
        QCOMPARE(w.PriKey, qint64(0));
    }

    void reloadStandsBackWhileLoadingAndReportsACountFailure()
    {
        testsupport::OpenGeneratedDb(30);
        Window1& w = OpenWindow(12);
        testsupport::RecordingSeam seam;
        w.mIsLoading = true;
        w.RefreshContactsAndSelect(3);
        w.mIsLoading = false;
        QCOMPARE(w.SelectedPriKey(), qint64(1));

        App().db()->exec("DROP TABLE Contacts");
        w.RefreshContactsAndSelect(3);
        QCOMPARE(seam.messages, QStringList{"RefreshContactsAndSelect failed:\nno such table: Contacts"});
        QCOMPARE(w.lbContacts->rowCount(), 30);
    }

    void recordEditorOpenerChecksTheSelection()
    {
        testsupport::OpenContactsDb({});
        Window1& w = OpenWindow(12);
        testsupport::RecordingSeam seam;
        w.OpenADIFEditor();
        QCOMPARE(seam.lastMessage(), QStringLiteral("There is no record to edit."));

        testsupport::OpenGeneratedDb(30);
        w.ReloadContacts();
        w.lbContacts->setSelectedRowIndex(-1);
        w.OpenADIFEditor();
        QCOMPARE(seam.lastMessage(), QStringLiteral("Please select a record to edit."));

        // Several rows selected: the first one is opened, and stays selected.
        seam.messages.clear();
        w.lbContacts->setSelectedRowIndex(7);
        w.lbContacts->setRowSelected(9, true);
        w.OpenADIFEditor();
        QVERIFY(!seam.messages.contains("Unable to locate record 8"));
        QCOMPARE(w.lbContacts->selectedRowIndex(), 7);
    }

    void bulkEditorNeedsTwoContacts()
    {
        testsupport::OpenGeneratedDb(30);
        Window1& w = OpenWindow(12);
        testsupport::RecordingSeam seam;
        w.OpenEditSelectedQSOs();
        QCOMPARE(seam.messages, QStringList{"Please select two or more QSOs."});
    }

    void editorsAreCentredOverTheMainWindow()
    {
        testsupport::OpenContactsDb({});
        Window1& w = OpenWindow(12);
        w.setMaximumSize(4000, 4000);
        w.setGeometry(100, 50, 1200, 800);
        QWidget editor;
        editor.resize(760, 560);
        w.CenterOverMainWindow(&editor);
        QCOMPARE(editor.pos(), QPoint(320, 170));
    }

    void logButtonShowsTheOneLogger()
    {
        testsupport::OpenContactsDb({});
        Window1& w = OpenWindow(12);
        testsupport::RecordingSeam seam;
        QWidget logger;
        w.mStandardLogger = &logger;
        w.btnEditRecord_Pressed();
        w.btnEditRecord_Pressed();
        QVERIFY(logger.isVisible());
        QVERIFY(seam.messages.isEmpty());  // no second logger was made
        w.mStandardLogger = nullptr;
    }
};

ORV_TEST_MAIN(TestContactListLocate)
#include "test_contactlist_locate.moc"
