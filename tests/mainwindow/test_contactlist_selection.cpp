// The selection kept across pages: clicks and keys on the list, select-all,
// page changes, the selection services and the record-count line.
#include "ContactListFixture.h"
#include "RecordingSeam.h"
#include "Deadlines.h"
#include "TestMain.h"

#include "core/modLog.h"
#include "mainwindow/ContactListQuery.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

using namespace listtest;

namespace {

// Runs one step of a selection script: "click 3", "shift 6", "ctrl 5",
// "selectall", "next" (the wheel's step to the next page), "keep 0" (the
// page at 0, keeping the selection), "bar 400", "append 190" (the top row,
// the next page appended below), "down", "shift-down", "ctrl-down".
void Run(Window1& w, const QString& step)
{
    const QStringList parts = step.split(' ');
    const QString verb = parts[0];
    // A step without a number, such as "next", gives 0 here, because value(1) of a one-part list
    // is an empty string. For the click verbs the number is a row among those held, not a key: on
    // the first page row 3 holds key 4.
    const int arg = parts.value(1).toInt();
    if (verb == "click")
        Click(w, arg);
    else if (verb == "shift")
        Click(w, arg, Qt::ShiftModifier);
    else if (verb == "ctrl")
        Click(w, arg, Qt::ControlModifier);
    else if (verb == "selectall")
        QTest::keyClick(w.lbContacts, Qt::Key_A, Qt::ControlModifier);
    else if (verb == "next") {
        // The wheel goes to the next page only from the end of the rows held, so the list is
        // scrolled there first.
        w.lbContacts->setScrollPosition(w.lbContacts->rowCount());
        QVERIFY(w.lbContacts_MouseWheel(0, 0, 0, 120));
    } else if (verb == "keep")
        w.LoadContactPagePreservingSelection(arg);
    else if (verb == "bar")
        w.sbContacts->setValue(arg);
    else if (verb == "append") {
        // A row whose screen reaches into the next page: it is appended.
        w.JumpToTopRow(arg);
        // More rows than one page proves that the next page was added below and did not replace
        // the one held; otherwise the script would test an ordinary page change.
        QVERIFY(w.lbContacts->rowCount() > w.mPageSize);
    }
    else if (verb == "down")
        QTest::keyClick(w.lbContacts, Qt::Key_Down);
    else if (verb == "shift-down")
        QTest::keyClick(w.lbContacts, Qt::Key_Down, Qt::ShiftModifier);
    else if (verb == "ctrl-down")
        QTest::keyClick(w.lbContacts, Qt::Key_Down, Qt::ControlModifier);
    else
        QFAIL(qPrintable("unknown step " + step));
}

// Opens a log of that many contacts, shows the list and gives it the focus, as the tests that send
// real clicks and keys or read painted pixels need. The reference stays valid until cleanup()
// destroys the instance.
Window1& ShownWindow(int contacts)
{
    testsupport::OpenGeneratedDb(contacts);
    Window1& w = OpenWindow(12);
    w.show();
    w.lbContacts->setFocus();
    // A window not exposed in time gives a warning only, and the test goes on; if it fails later,
    // this line in its output is the first hint.
    if (!QTest::qWaitForWindowExposed(&w))
        qWarning("window not exposed");
    return w;
}

} // namespace

// There is no common init(): each test opens a log of the size it needs, 450 contacts where pages
// matter and 30 where one page is enough. Keys run from 1 in list order, so the row r of a page
// that starts at s holds key s + r + 1.
class TestContactListSelection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { Window1::destroyInstance(); }

    void acrossPages_data()
    {
        // Two results are kept apart: "expected" is the whole selection in the order it is handed
        // out, "onScreen" the part of it among the rows held. They differ as soon as a selected
        // contact lies on a page no longer held.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<qint64>>("expected");  // empty: every contact
        QTest::addColumn<QList<qint64>>("onScreen");
        const QList<qint64> all;
        QTest::newRow("plain click") << QStringList{"click 3"} << QList<qint64>{4} << QList<qint64>{4};
        QTest::newRow("shift click") << QStringList{"click 3", "shift 6"} << KeyRange(4, 7)
                                     << KeyRange(4, 7);
        QTest::newRow("ctrl click") << QStringList{"click 3", "ctrl 6"} << QList<qint64>{4, 7}
                                    << QList<qint64>{4, 7};
        // Row 5 of the second page is key 200 + 5 + 1 = 206. Key 4 stays selected though its row
        // is gone, so only 206 shows as selected.
        QTest::newRow("ctrl click on the next page")
            << QStringList{"click 3", "next", "ctrl 5"} << QList<qint64>{4, 206}
            << QList<qint64>{206};
        QTest::newRow("plain click on the next page")
            << QStringList{"click 3", "next", "click 5"} << QList<qint64>{206}
            << QList<qint64>{206};
        QTest::newRow("page loads keep the selection")
            << QStringList{"click 3", "ctrl 4", "next", "keep 0"} << QList<qint64>{4, 5}
            << QList<qint64>{4, 5};
        QTest::newRow("a page appended below keeps the selection")
            << QStringList{"click 3", "ctrl 5", "append 190"} << QList<qint64>{4, 6} << QList<qint64>{4, 6};
        // With row 390 on top, the second and third pages are held. Key 206 is among them and key
        // 4 is not, yet both stay selected.
        QTest::newRow("a page appended below keeps keys not held")
            << QStringList{"click 3", "next", "ctrl 5", "append 390"} << QList<qint64>{4, 206}
            << QList<qint64>{206};
        // The anchor, key 4, is not held when Shift is clicked, so the range has to come from the
        // log: 203 keys from 4 to 206, of which the page shows 201 to 206.
        QTest::newRow("shift click on the wheel's next page ranges from the anchor")
            << QStringList{"click 3", "next", "shift 5"} << KeyRange(4, 206) << KeyRange(201, 206);
        QTest::newRow("select all") << QStringList{"selectall"} << all << KeyRange(1, 200);
        QTest::newRow("select all, next page")
            << QStringList{"selectall", "next"} << all << KeyRange(201, 400);
        QTest::newRow("click after select all")
            << QStringList{"selectall", "click 5"} << QList<qint64>{6} << QList<qint64>{6};
        // Taking one row out ends the select-all mode and leaves a plain list of keys made from
        // the rows held: 1 to 200 without 6, which is 199 keys and not 449. mid(0, 5) gives the
        // keys 1 to 5.
        QTest::newRow("ctrl click after select all")
            << QStringList{"selectall", "ctrl 5"} << KeyRange(1, 200).mid(0, 5) + KeyRange(7, 200)
            << KeyRange(1, 200).mid(0, 5) + KeyRange(7, 200);
        // Moving the bar to 400 makes the row of key 401 the keyboard's, so Down reaches 402. A
        // plain key replaces the selection, and key 4 drops out.
        QTest::newRow("plain key on another page starts anew")
            << QStringList{"click 3", "bar 400", "down"} << QList<qint64>{402}
            << QList<qint64>{402};
        QTest::newRow("shift key extends")
            << QStringList{"click 3", "shift-down"} << QList<qint64>{4, 5} << QList<qint64>{4, 5};
        // The click selects key 4. Two Ctrl+Down steps move the keyboard's row to key 6 and select
        // nothing, so Shift+Down ranges from 6 to 7 and adds that to key 4.
        QTest::newRow("ctrl key moves the anchor a shift key ranges from")
            << QStringList{"click 3", "ctrl-down", "ctrl-down", "shift-down"} << QList<qint64>{4, 6, 7}
            << QList<qint64>{4, 6, 7};
    }

    void acrossPages()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<qint64>, expected);
        QFETCH(QList<qint64>, onScreen);
        // 450 contacts make two full pages of 200 and a last one of 50, so a script can leave a
        // page, come back, or reach the end of the log.
        Window1& w = ShownWindow(450);
        for (const QString& step : steps)
            Run(w, step);
        QCOMPARE(SelectedOnScreen(w), onScreen);
        if (expected.isEmpty()) {
            QVERIFY(w.Selection().every());
            // All 450 keys are handed out although only one page is held: in this mode they are
            // read from the table when asked for.
            QCOMPARE(w.SelectedPriKeys(), KeyRange(1, 450));
            QCOMPARE(StatusLine(w), QStringLiteral("Records: 450   Selected: 450"));
        } else {
            QVERIFY(!w.Selection().every());
            QCOMPARE(w.SelectedPriKeys(), expected);
            QCOMPARE(StatusLine(w), QStringLiteral("Records: 450   Selected: %1").arg(expected.size()));
        }
    }

    // In select-all mode the keys come from the table in the list's order,
    // under the list's filter and any sort.
    void selectAllKeysFollowFilterAndSort()
    {
        testsupport::OpenGeneratedDb(1000);
        Window1& w = OpenWindow();
        w.mSearchText = QStringLiteral("k1");
        // Column 14 is Your_Grid and false asks for descending, an order unlike that of the keys,
        // so keys handed out in table order would fail the comparison below.
        w.mSortExpr = ContactListQuery::SortExpression(w.mColumnMap[14], false);
        w.ResetAndLoadFirstPage();
        QList<qint64> listOrder;
        // The reference order is put together page by page with the list's own loader: 286 matches
        // take two rounds, starting at 0 and at 200.
        for (qint64 start = 0; start < w.mTotalRows; start += w.mPageSize) {
            // The loader adds to the rows held, so they are removed first, or the second round
            // would list the first page again. Offset and mHasMore are set by hand so that nothing
            // left by the load before decides what is read.
            w.lbContacts->removeAllRows();
            w.mPageOffset = start;
            w.mHasMore = true;
            w.LoadNextPage();
            listOrder << HeldKeys(w);
        }
        // The loop leaves the list on its last page with a forced offset; a regular first load
        // puts that right before everything is selected.
        w.ResetAndLoadFirstPage();
        w.SelectAllGridRows();
        QCOMPARE(w.mTotalRows, qint64(286));
        QCOMPARE(w.SelectedPriKeys(), listOrder);
        QCOMPARE(w.SelectedContactCount(), qint64(listOrder.size()));
        QCOMPARE(StatusLine(w), QStringLiteral("Records: 286   Selected: 286"));
    }

    void selectAllFailureGivesNoKeys()
    {
        testsupport::OpenGeneratedDb(30);
        Window1& w = OpenWindow();
        // Select-all keeps a mode and not a list of keys, which is why the table can be dropped
        // afterwards and the failure shows only when the keys are asked for.
        w.SelectAllGridRows();
        App().db()->exec("DROP TABLE Contacts");
        testsupport::RecordingSeam seam;
        QCOMPARE(w.SelectedPriKeys(), QList<qint64>());
        QCOMPARE(seam.messages, QStringList{"Could not build full selection: no such table: Contacts"});
        // A caller acting on the selection does nothing further.
        w.OpenEditSelectedQSOs();
        // The editor asks for the keys again and reports the same failure. A count of 2 also shows
        // that the empty answer was not taken for a selection too small, which has a message of
        // its own.
        QCOMPARE(seam.messages.size(), 2);
        QCOMPARE(seam.messages[1], seam.messages[0]);
        QFile log(modLog::GetLogFile());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("Could not build full selection: no such table: Contacts"));
    }

    void selectAllOnAnEmptyListChangesNothing()
    {
        testsupport::OpenContactsDb({});
        Window1& w = OpenWindow();
        // With no contact there is nothing to select, so the mode must stay off; switched on, it
        // would take in contacts that arrive later.
        w.SelectAllGridRows();
        QVERIFY(!w.Selection().every());
    }

    // The services of one contact read the current contact, whose card is
    // shown (the row last clicked), never the first row painted selected;
    // its row need not be held, nor selected.
    void singleContactServicesReadTheCurrentContact()
    {
        Window1& w = ShownWindow(450);
        Click(w, 5);
        Click(w, 2, Qt::ControlModifier);
        // The keys come in the order clicked, 6 before 3, not in the order of the list.
        QCOMPARE(w.SelectedPriKeys(), (QList<qint64>{6, 3}));
        QCOMPARE(w.CurrentContactKey(), qint64(3));
        QCOMPARE(w.ContactRow(), 2);
        const QString call = w.lbContacts->cellText(2, 1).trimmed().toUpper();
        QCOMPARE(w.CurrentCallsign(), call);
        // Taken out of the selection, the row clicked is still the card's.
        Click(w, 2, Qt::ControlModifier);
        // A second Ctrl+click takes the row out of the selection but still makes it the current
        // contact, so the two part here: selected is 6, current is 3.
        QCOMPARE(w.SelectedPriKeys(), QList<qint64>{6});
        QCOMPARE(w.CurrentContactKey(), qint64(3));
        // Its row no longer held: the card still tells it.
        w.sbContacts->setValue(300);
        QVERIFY(!HeldKeys(w).contains(3));
        // ContactRow() looks among the rows held and gives -1 when the contact is not there; key
        // and call sign must not depend on it.
        QCOMPARE(w.ContactRow(), -1);
        QCOMPARE(w.CurrentContactKey(), qint64(3));
        QCOMPARE(w.CurrentCallsign(), call);
        // The sample contact is none of the log.
        w.SetSampleGlobals();
        // Key 0 and an empty call sign stand for "no contact of the log", so a caller has to test
        // for them before acting.
        QCOMPARE(w.CurrentContactKey(), qint64(0));
        QCOMPARE(w.CurrentCallsign(), QString());
    }

    void selectionChangesIgnoredWhileBusy_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::newRow("search") << "search";
        QTest::newRow("batch") << "batch";
        QTest::newRow("loading") << "loading";
        QTest::newRow("suppressed") << "suppressed";
        QTest::newRow("page change") << "page change";
    }

    void selectionChangesIgnoredWhileBusy()
    {
        QFETCH(QString, flag);
        testsupport::OpenGeneratedDb(30);
        Window1& w = OpenWindow();
        // The reference lets one test body raise any of the five flags; a name not matched above,
        // here "page change", falls to the last one.
        bool& busy = flag == "search"    ? w.mSearchInProgress
                     : flag == "batch"   ? w.mBatchRunning
                     : flag == "loading" ? w.mIsLoading
                     : flag == "suppressed" ? w.mSuppressSelectionWork
                                            : w.mChangingSelectionPage;
        // A lookup may be waiting since the opening. It is stopped, and a text of its own is put
        // in the status line, so that whatever is seen afterwards comes from the change made under
        // the flag.
        w.tmrLookupTimer->stop();
        w.ConRightPanel1->lblProcessStatus->setText(QStringLiteral("job text"));
        busy = true;
        w.lbContacts->setSelectedRowIndex(4);
        busy = false;
        // The program's own change is the one selection, shown and handed
        // out alike; it only does no selection work.
        QCOMPARE(w.SelectedPriKeys(), QList<qint64>{5});
        QCOMPARE(SelectedOnScreen(w), QList<qint64>{5});
        QVERIFY(!w.tmrLookupTimer->isActive());
        QCOMPARE(StatusLine(w), QStringLiteral("job text"));
    }

    void clickMakesTheRowCurrentAndArmsOneLookup()
    {
        Window1& w = ShownWindow(30);
        QSignalSpy lookups(w.tmrLookupTimer, &QTimer::timeout);
        // The caption is set to a wrong value first, so that "Send" below can only come from the
        // clicks.
        w.btnSendEmail->setText(QStringLiteral("Stop"));
        Click(w, 2);
        Click(w, 5);
        Click(w, 7);
        QCOMPARE(w.PriKey, qint64(8));
        QCOMPARE(w.btnSendEmail->text(), QStringLiteral("Send"));
        // Each click starts the same timer over, so three quick clicks end in one timeout and only
        // the contact clicked last is looked up.
        QTRY_COMPARE_WITH_TIMEOUT(lookups.count(), 1, testsupport::kPeerWaitMs);
        // Nothing armed is left to fire again.
        QVERIFY(!w.tmrLookupTimer->isActive());
        QCOMPARE(lookups.count(), 1);

        // No call sign, no lookup.
        w.lbContacts->setCellText(9, 1, QStringLiteral("  "));
        Click(w, 9);
        // The timer was seen at rest just before, so an active one here could only come from this
        // click on a row whose call sign is blank.
        QVERIFY(!w.tmrLookupTimer->isActive());
    }

    void keysMoveTheCurrentContact()
    {
        Window1& w = ShownWindow(30);
        Click(w, 2);
        QTest::keyClick(w.lbContacts, Qt::Key_Down);
        // The contact follows a key after a short wait on tmrUpdateSelection and not at once,
        // hence the waiting comparisons in this test.
        QTRY_COMPARE_WITH_TIMEOUT(w.PriKey, qint64(4), testsupport::kPeerWaitMs);
        QTest::keyClick(w.lbContacts, Qt::Key_End);
        QTRY_COMPARE_WITH_TIMEOUT(w.PriKey, qint64(30), testsupport::kPeerWaitMs);
        QTest::keyClick(w.lbContacts, Qt::Key_Home);
        QTRY_COMPARE_WITH_TIMEOUT(w.PriKey, qint64(1), testsupport::kPeerWaitMs);
        QTest::keyClick(w.lbContacts, Qt::Key_A);  // plain A stays with the list
        QVERIFY(!w.Selection().every());
        // Shift: the row keyed, the last of the range; Ctrl moves the
        // keyboard's row alone, and the card stays.
        QTest::keyClick(w.lbContacts, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(w.lbContacts, Qt::Key_Down, Qt::ShiftModifier);
        QTRY_COMPARE_WITH_TIMEOUT(w.PriKey, qint64(3), testsupport::kPeerWaitMs);
        QTest::keyClick(w.lbContacts, Qt::Key_Down, Qt::ControlModifier);
        // Ctrl+Down must not even arm that timer. Checking it directly proves at once that no
        // change of contact is on its way, where comparing PriKey alone could be too early.
        QVERIFY(!w.tmrUpdateSelection->isActive());
        QCOMPARE(w.PriKey, qint64(3));
        QCOMPARE(w.SelectedPriKeys(), (QList<qint64>{1, 2, 3}));
    }

    // A row Ctrl+clicked on another page is the second of two selected: no
    // lookup, as for two rows on one page.
    void secondRowOnAnotherPageStartsNoLookup()
    {
        Window1& w = ShownWindow(450);
        Click(w, 2);
        w.sbContacts->setValue(300);
        // The first click armed a lookup of its own; it is stopped so that the check below sees
        // only what the Ctrl+click does.
        w.tmrLookupTimer->stop();
        Click(w, 3, Qt::ControlModifier);
        QCOMPARE(w.SelectedPriKeys().size(), 2);
        QVERIFY(!w.tmrLookupTimer->isActive());
    }

    void statusCellOpensTheFlagDialogInsteadOfSelecting()
    {
        Window1& w = ShownWindow(30);
        Click(w, 1);
        Click(w, 3, Qt::NoModifier, 6);
        QCOMPARE(SelectedOnScreen(w), QList<qint64>{2});
        // Column 6 is Status. The press only notes the row and arms a timer, and the dialog opens
        // from that timer, after the press has been handled; the selection stays on key 2.
        QCOMPARE(w.mPendingQSOFlagRow, 3);
        QVERIFY(w.tmrShowQSOFlag->isActive());

        w.mPendingQSOFlagRow = -1;
        // -1 means that no row is pending. While a dialog is open, a press on another Status cell
        // must neither queue a second one nor select its row.
        w.mQSOFlagDialogOpen = true;
        Click(w, 4, Qt::NoModifier, 6);
        QCOMPARE(w.mPendingQSOFlagRow, -1);
        QCOMPARE(SelectedOnScreen(w), QList<qint64>{2});
    }

    void clickWhileLoadingIsSwallowed()
    {
        Window1& w = ShownWindow(30);
        Click(w, 1);
        w.mIsLoading = true;
        // The rows may be replaced during a load, so a click then is dropped, not kept for later:
        // key 2 is still selected after the flag is cleared.
        Click(w, 6);
        w.mIsLoading = false;
        QCOMPARE(SelectedOnScreen(w), QList<qint64>{2});
    }

    // The rows are painted selected exactly as the selection has them,
    // whatever the table's own selection model holds (nothing).
    void rowsArePaintedFromTheSelection()
    {
        Window1& w = ShownWindow(30);
        // Whether a row's background is (near) the colour of a selected row.
        QColor selected;
        // Samples one pixel beside the left edge of the first cell, at half its height, away from
        // the text. The lambda holds "selected" by reference, so it may be called only after that
        // colour has been read from row 1 below.
        const auto paintedSelected = [&](int row) {
            const QRect cell = w.lbContacts->visualRect(w.lbContacts->model()->index(row, 0));
            const QColor c =
                w.lbContacts->viewport()->grab().toImage().pixelColor(cell.left() + 1, cell.center().y());
            // The three channel differences are added up: 7 on each gives 21 and still counts as
            // the same colour, 8 on each gives 24 and does not.
            return qAbs(c.red() - selected.red()) + qAbs(c.green() - selected.green())
                       + qAbs(c.blue() - selected.blue())
                   < 24;
        };
        w.lbContacts->setSelectedRowIndex(1);
        QVERIFY(w.lbContacts->selectionModel()->selection().isEmpty());
        const QRect cell = w.lbContacts->visualRect(w.lbContacts->model()->index(1, 0));
        selected = w.lbContacts->viewport()->grab().toImage().pixelColor(cell.left() + 1, cell.center().y());
        w.lbContacts->setRowSelected(3, true);
        const auto paintedRows = [&] {
            QList<int> rows;
            for (int row = 0; row < 6; ++row) {
                if (paintedSelected(row))
                    rows << row;
            }
            return rows;
        };
        QCOMPARE(paintedRows(), (QList<int>{1, 3}));
        w.SelectAllGridRows();
        QCOMPARE(paintedRows(), (QList<int>{0, 1, 2, 3, 4, 5}));
        // The change is made on the selection itself, without a call on the list, and the painting
        // has to follow it all the same.
        w.Selection().selectOnly(w.lbContacts->rowTag(2));
        QCOMPARE(paintedRows(), QList<int>{2});
    }

    void headerClickNeverSelects()
    {
        Window1& w = ShownWindow(30);
        QHeaderView* header = w.lbContacts->horizontalHeader();
        // The point is given in the header viewport's coordinates, five pixels into section 3,
        // clear of the border where a press would resize the column.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(3) + 5, header->height() / 2));
        QCOMPARE(w.mSortExpr, QStringLiteral("ContactTime ASC, PriKey ASC"));
        // A QTableView by default selects the whole column when its header is pressed, which would
        // mark all 30 rows; one selected row shows that this does not happen here.
        QCOMPARE(w.lbContacts->selectedRowCount(), 1);
    }
};

ORV_TEST_MAIN(TestContactListSelection)
#include "test_contactlist_selection.moc"
