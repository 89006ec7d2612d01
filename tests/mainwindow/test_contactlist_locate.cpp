// Locating a contact in the list, the reload that keeps a row selected, and
// the openers of the editing windows.
#include "ContactListFixture.h"
#include "RecordingSeam.h"
#include "TestMain.h"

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

    void keyOnALaterPageWalksThePages()
    {
        testsupport::OpenGeneratedDb(1000);
        Window1& w = OpenWindow(12);
        QVERIFY(w.LoadPageContainingPK(651));
        QCOMPARE(w.lbContacts->rowCount(), 800);
        QCOMPARE(w.mPageOffset, qint64(600));
        QCOMPARE(w.lbContacts->selectedRowIndex(), 650);
        QCOMPARE(w.SelectedPriKey(), qint64(651));
        QCOMPARE(w.lbContacts->scrollPosition(), 650);
        // The rows held start at the first contact: the wheel at the top of
        // the held rows has nowhere further back to go.
        w.lbContacts->setScrollPosition(0);
        QVERIFY(!w.lbContacts_MouseWheel(0, 0, 0, -120));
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

    void walkStopsWhenALoadReadsNothing()
    {
        testsupport::OpenGeneratedDb(1000);
        Window1& w = OpenWindow(12);
        testsupport::RecordingSeam seam;
        w.mSortExpr = QStringLiteral("NoSuchColumn");
        QVERIFY(!w.LoadPageContainingPK(900));
        QCOMPARE(seam.messages.size(), 1);
        QVERIFY(seam.messages[0].startsWith("LoadNextPage failed:"));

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
