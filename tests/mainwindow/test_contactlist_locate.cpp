// Locating a contact in the list, the reload that keeps a row selected, and
// the openers of the editing windows.
#include "ContactListFixture.h"
#include "RecordingSeam.h"
#include "Deadlines.h"
#include "TestFiles.h"
#include "TestMain.h"

#include "core/Platform.h"
#include "core/modPaths.h"

#include "database/ListIndexes.h"
#include "mainwindow/ContactListQuery.h"
#include "recordeditor/wndADIFDBEditor.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <algorithm>
#include <iterator>

using namespace listtest;

namespace {

// The keys of the filtered contacts by row_number() over the list's order.
QList<qint64> ExactOrder(const Window1& w)
{
    SQLite::Statement q(*App().db(),
                        ("SELECT PriKey FROM (SELECT PriKey, row_number() OVER (ORDER BY " + w.mSortExpr
                         + ") AS n FROM (SELECT *, My_Sig_Info AS Your_Park, Sig_Info AS Their_Park, "
                           "YOUR_GRID AS Your_Grid, THEIR_GRID AS Their_Grid FROM Contacts NOT INDEXED "
                         + w.mWhereClause + ")) ORDER BY n")
                            .toStdString());
    ContactListQuery::BindFilter(q, w.mWhereArgs);
    QList<qint64> keys;
    while (q.executeStep())
        keys << q.getColumn(0).getInt64();
    return keys;
}

} // namespace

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
        // Selected before: the first row (the reload's), or every match.
        QTest::addColumn<bool>("everySelected");
        QTest::newRow("key order, fourth page") << 0 << true << qint64(651) << false;
        QTest::newRow("key order, near a page end") << 0 << true << qint64(396) << false;
        QTest::newRow("call sign descending") << 1 << false << qint64(500) << false;
        QTest::newRow("power, NULLs first") << 10 << true << qint64(999) << false;
        QTest::newRow("last key, grid descending") << 14 << false << qint64(1000) << false;
        QTest::newRow("key order, fourth page, every match selected") << 0 << true << qint64(651) << true;
    }

    void keyOnAnotherPageLoadsItsPage()
    {
        QFETCH(int, column);
        QFETCH(bool, ascending);
        QFETCH(qint64, key);
        QFETCH(bool, everySelected);
        testsupport::OpenGeneratedDb(1000);
        Window1& w = OpenWindow(12);
        w.mSortExpr = ContactListQuery::SortExpression(w.mColumnMap[column], ascending);
        w.ResetAndLoadFirstPage();
        w.SelectAllGridRows();
        const QList<qint64> order = w.SelectedPriKeys();
        const qint64 position = order.indexOf(key);
        const qint64 pageStart = position / 200 * 200;
        w.ResetAndLoadFirstPage();
        if (everySelected)
            w.SelectAllGridRows();

        QVERIFY(w.LoadPageContainingPK(key));
        QCOMPARE(w.mHeldStart, pageStart);
        QCOMPARE(HeldKeys(w).mid(0, 200), order.mid(pageStart, 200));
        QCOMPARE(w.CurrentContactKey(), key);
        // The contact the program selects is the selection, alone.
        QCOMPARE(w.SelectedPriKeys(), QList<qint64>{key});
        QCOMPARE(SelectedOnScreen(w), QList<qint64>{key});
        // The key's row is at the top, unless the log ends before a full view.
        const int row = int(position - pageStart);
        const int top = w.lbContacts->scrollPosition();
        QVERIFY(top == row || (top < row && pageStart + w.lbContacts->rowCount() == 1000));
        QCOMPARE(w.sbContacts->value(), int(qMin<qint64>(pageStart + top, w.sbContacts->maximum())));
    }

    // With a position sample a located contact lands where row_number()
    // over the list's order puts it. A write (here, from another connection
    // or inside a rolled-back savepoint) makes the sample stale: contacts are
    // then placed by the exact count while a new sample is read.
    void locateThroughThePositionSample_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<bool>("exclude");
        QTest::addColumn<QString>("write");
        QTest::addColumn<bool>("otherConnection");
        const QString insert = QStringLiteral(
            "INSERT INTO Contacts (Callsign, ContactDate, Band, Comment, fldPower, THEIR_GRID, My_Call) "
            "VALUES ('AA1A', '2020-01-01', '160M', 'aaa', NULL, 'AA00', 'W1AW'), "
            "('ZZ9Z', '2030-01-01', '10M', 'zzz', '5', 'RR99', 'W1AW')");
        const QString update = QStringLiteral("UPDATE Contacts SET Callsign = 'A', Band = '6M', Comment = 'c', "
                                              "fldPower = NULL, ContactDate = '1999-01-01' WHERE PriKey % 5 = 0");
        const QString hide = QStringLiteral("UPDATE Contacts SET QSOFlags = 'M' WHERE PriKey % 4 = 1");
        const QString remove = QStringLiteral("DELETE FROM Contacts WHERE PriKey % 3 = 0");
        const QString rolledBack =
            QStringLiteral("SAVEPOINT s; ") + remove + QStringLiteral("; ROLLBACK TO s; RELEASE s");
        QTest::newRow("key order, insert") << 0 << true << false << insert << false;
        QTest::newRow("key order descending, delete") << 0 << false << false << remove << false;
        QTest::newRow("call sign, update of the sort value") << 1 << true << false << update << false;
        QTest::newRow("call sign descending, exclude, hiding") << 1 << false << true << hide << false;
        QTest::newRow("date, exclude, insert") << 2 << true << true << insert << false;
        QTest::newRow("band descending, other connection") << 4 << false << false << insert << true;
        QTest::newRow("power (NULLs first), delete") << 10 << true << false << remove << false;
        QTest::newRow("power descending, update") << 10 << false << false << update << false;
        QTest::newRow("comment, other connection delete") << 11 << true << false << remove << true;
        QTest::newRow("comment descending, exclude, rolled back") << 11 << false << true << rolledBack << false;
        QTest::newRow("grid descending, exclude, update") << 15 << false << true << update << false;
    }

    void locateThroughThePositionSample()
    {
        QFETCH(int, column);
        QFETCH(bool, ascending);
        QFETCH(bool, exclude);
        QFETCH(QString, write);
        QFETCH(bool, otherConnection);
        testsupport::OpenGeneratedDb(1000);
        Window1& w = OpenWindow(12);
        w.mPositionSampleFrom = 0;
        w.mPositionSampleSpacing = 16;
        w.mIgnoreExcludeChange = true;
        w.chkExclude->setChecked(exclude);
        w.mIgnoreExcludeChange = false;
        w.mSortExpr = ContactListQuery::SortExpression(w.mColumnMap[column], ascending);
        w.ReloadContacts();
        const auto sampleHolds = [&] {
            const ContactPositionSample::Source source{ContactListQuery::SortColumn(w.mSortExpr), w.mWhereClause,
                                                       w.mWhereArgs};
            return w.mPositionSample && w.mPositionSample->holds(*App().db(), source);
        };
        // Contacts at places spread over the list, each located from a page
        // that does not hold it; true when each lands on its exact place.
        const auto locateSpread = [&] {
            const QList<qint64> order = ExactOrder(w);
            for (qsizetype place = 0; place < order.size(); place += place < 40 ? 13 : 97) {
                w.JumpToTopRow(place < order.size() / 2 ? w.mTotalRows - 1 : 0);
                if (!w.LoadPageContainingPK(order[place]) || w.mHeldStart + w.lbContacts->selectedRowIndex() != place)
                    return false;
            }
            w.JumpToTopRow(0);
            return w.LoadPageContainingPK(order.constLast())
                   && w.mHeldStart + w.lbContacts->selectedRowIndex() == order.size() - 1;
        };

        QVERIFY(locateSpread());  // counted exactly; the sample is read meanwhile
        QTRY_VERIFY_WITH_TIMEOUT(w.mPositionSample && !w.mPositionSample->reading(), testsupport::kPeerWaitMs);
        QVERIFY(sampleHolds());
        QVERIFY(locateSpread());
        QVERIFY(sampleHolds());  // reading the list leaves it holding

        if (otherConnection) {
            SQLite::Database other(App().db()->getFilename(), SQLite::OPEN_READWRITE);
            other.exec(write.toStdString());
        } else {
            App().db()->exec(write.toStdString());
        }
        w.ReloadContacts();
        QVERIFY(!sampleHolds());
        QVERIFY(locateSpread());
        QTRY_VERIFY_WITH_TIMEOUT(!w.mPositionSample->reading(), testsupport::kPeerWaitMs);
        QVERIFY(sampleHolds());
        QVERIFY(locateSpread());
    }

    // An open transaction may still be rolled back: no sample is read or
    // trusted until it ends.
    void noPositionSampleWithinATransaction()
    {
        testsupport::OpenGeneratedDb(300);
        SQLite::Database& db = *App().db();
        const ContactPositionSample::Source source{QStringLiteral("Comment"), QString(), {}};
        ContactPositionSample sample(10);
        db.exec("SAVEPOINT s");
        sample.start(db, source);
        QVERIFY(!sample.step(db, 50));
        QVERIFY(!sample.reading());
        QVERIFY(!sample.holds(db, source));
        db.exec("RELEASE s");

        sample.start(db, source);
        // A sample that stopped reading before it was done holds nothing.
        QVERIFY(testsupport::RunStepsToEnd("the position sample",
                                           [&] { return sample.step(db, 50) || !sample.reading(); }));
        QVERIFY(sample.holds(db, source));
        db.exec("SAVEPOINT s");
        QVERIFY(!sample.holds(db, source));
        db.exec("RELEASE s");
        QVERIFY(sample.holds(db, source));
        QVERIFY(!sample.holds(db, {QStringLiteral("Band"), QString(), {}}));
    }

    // The search index's merge steps (the window runs them while idle) write
    // no contact: the sample keeps holding until a contact is written.
    void searchIndexMergingKeepsTheSample()
    {
        testsupport::OpenGeneratedDb(300);
        SQLite::Database& db = *App().db();
        listindexes::Ensure(db, {});
        for (int i = 0; i < 20; ++i) // a segment each, for the merge to work on
            db.exec("INSERT INTO Contacts (Callsign, Comment, My_Call) VALUES ('MG" + std::to_string(i) + "', 'merge me', 'W1AW')");
        const ContactPositionSample::Source source{QStringLiteral("Comment"), QString(), {}};
        ContactPositionSample sample(10);
        sample.start(db, source);
        // A sample that stopped reading before it was done holds nothing.
        QVERIFY(testsupport::RunStepsToEnd("the position sample",
                                           [&] { return sample.step(db, 50) || !sample.reading(); }));
        QVERIFY(sample.holds(db, source));
        // Steps with work to do and the step that finds none.
        QVERIFY(listindexes::MergeSearchIndexStep(db, 64));
        QVERIFY(testsupport::RunStepsToEnd("the search index's merging",
                                           [&] { return !listindexes::MergeSearchIndexStep(db, 64); }));
        QVERIFY(sample.holds(db, source));
        db.exec("UPDATE Contacts SET Comment = 'moved' WHERE PriKey = 1");
        QVERIFY(!sample.holds(db, source));
    }

    // Sort values packed in a row come back as they went in, each kind, a
    // run copied whole and the whole reversed.
    void packedSortValuesKeepEveryKind()
    {
        std::vector<ContactSortValue> values(6);
        values[1].type = SQLITE_INTEGER;
        values[1].integer = -(qint64(1) << 62);
        values[2].type = SQLITE_FLOAT;
        values[2].real = 2.5;
        values[3].type = SQLITE_TEXT;
        values[3].bytes = "a text longer than a short string's own room";
        values[4].type = SQLITE_TEXT;  // empty
        values[5].type = SQLITE_BLOB;
        values[5].bytes = std::string("\0\xff", 2);
        ContactSortValues packed;
        for (const ContactSortValue& v : values)
            packed.append(v);
        ContactSortValues copied;
        copied.append(packed, 0, 2);
        copied.append(packed, 2, 6);
        const ContactSortValues reversed = packed.reversed();
        QCOMPARE(copied.size(), values.size());
        QCOMPARE(reversed.size(), values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            for (const ContactSortValues* list : {&packed, &copied}) {
                QCOMPARE(CompareContactSortValues(list->at(i), values[i]), 0);
                QCOMPARE(list->at(i).type, values[i].type);
                for (const ContactSortValue& other : values)
                    QCOMPARE(list->compare(i, other), CompareContactSortValues(values[i], other));
            }
            QCOMPARE(CompareContactSortValues(reversed.at(values.size() - 1 - i), values[i]), 0);
        }
    }

    // A sample of every match brought up to date after many contacts were
    // written puts them back by their sort values as they are now, in
    // SQLite's own order: NULL, numbers of either kind (2 and 2.0 alike),
    // texts, blobs, ties broken by the key; the key's order by keys. Only
    // the sample of the matches as they were held is patched: one said to
    // be held at a later moment than the sample was read (its stamp not
    // the sample's) is left as it was.
    void sampleOfEveryMatchPatchedByValue_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("write");
        QTest::addColumn<bool>("heldLater");
        const char* const writes[] = {
            // Every kind of value, many alike.
            "UPDATE Contacts SET Comment = CASE PriKey % 9 WHEN 0 THEN NULL WHEN 1 THEN 2 WHEN 2 THEN 2.0 "
            "WHEN 3 THEN -7.5 WHEN 4 THEN '' WHEN 5 THEN 'zz' WHEN 6 THEN X'00ff' WHEN 7 THEN 'A' ELSE 'a' END "
            "WHERE PriKey % 4 = 1",
            // Inserted at both ends and among the rest, deleted.
            "INSERT INTO Contacts (Callsign, Comment, My_Call) SELECT 'PV' || PriKey, "
            "CASE PriKey % 3 WHEN 0 THEN NULL WHEN 1 THEN '~~~~' ELSE Comment END, 'W1AW' FROM Contacts "
            "WHERE PriKey % 5 = 0",
            "DELETE FROM Contacts WHERE PriKey % 6 = 2",
        };
        for (const char* column : {"Comment", "PriKey"}) {
            for (const char* write : writes)
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(column), QLatin1String(write).left(30))))
                    << QString::fromLatin1(column) << QString::fromLatin1(write) << false;
        }
        QTest::newRow("Comment: the matches held later than the sample")
            << QStringLiteral("Comment") << QString::fromLatin1(writes[0]) << true;
    }

    void sampleOfEveryMatchPatchedByValue()
    {
        QFETCH(QString, column);
        QFETCH(QString, write);
        QFETCH(bool, heldLater);
        testsupport::OpenGeneratedDb(600);
        SQLite::Database& db = *App().db();
        // Values of every kind before the write too.
        db.exec("UPDATE Contacts SET Comment = CASE PriKey % 7 WHEN 0 THEN NULL WHEN 1 THEN 3 WHEN 2 THEN 1.5 "
                "WHEN 3 THEN X'01' ELSE Comment END");
        const auto order = [&] {
            std::vector<qint64> keys;
            SQLite::Statement q(db, ("SELECT PriKey FROM Contacts ORDER BY " + column + ", PriKey").toStdString());
            while (q.executeStep())
                keys.push_back(q.getColumn(0).getInt64());
            return keys;
        };
        const auto keysOf = [&](const QString& sql) {
            std::vector<qint64> keys;
            SQLite::Statement q(db, sql.toStdString());
            while (q.executeStep())
                keys.push_back(q.getColumn(0).getInt64());
            return keys;
        };
        // A sample of every key (the filter keeps every contact).
        const ContactPositionSample::Source source{column, QString(), {}, 1};
        ContactPositionSample sample(10);
        sample.start(db, source);
        QVERIFY(testsupport::RunStepsToEnd("the position sample",
                                           [&] { return sample.step(db, 0) || !sample.reading(); }));
        QVERIFY(sample.holds(db, source));
        QCOMPARE(sample.keys(), order());
        const dbstamp::WriteStamp heldAt = dbstamp::Of(db);
        const std::vector<qint64> before = keysOf(QStringLiteral("SELECT PriKey FROM Contacts ORDER BY PriKey"));
        db.exec(write.toStdString());
        // Written: every contact the statement touched, ascending.
        const std::vector<qint64> after = keysOf(QStringLiteral("SELECT PriKey FROM Contacts ORDER BY PriKey"));
        std::vector<qint64> written;
        std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(),
                                      std::back_inserter(written));
        if (write.startsWith(QLatin1String("UPDATE")))
            written = keysOf(QStringLiteral("SELECT PriKey FROM Contacts WHERE PriKey % 4 = 1"));
        std::vector<qint64> matching;
        std::vector<ContactSortValue> values;
        for (const qint64 key : written) {
            SQLite::Statement q(db, ("SELECT " + column + " FROM Contacts WHERE PriKey = ?").toStdString());
            q.bind(1, int64_t(key));
            if (!q.executeStep())
                continue;  // deleted
            matching.push_back(key);
            values.push_back(ContactSortValue::read(q.getColumn(0)));
        }
        const ContactPositionSample::Source patched{column, QString(), {}, 2};
        const dbstamp::WriteStamp now = dbstamp::Of(db);
        if (heldLater) {
            const std::vector<qint64> sampled = sample.keys();
            QVERIFY(!(now == heldAt));
            QVERIFY(!sample.patch(source, now, patched, now, written, matching, values));
            QCOMPARE(sample.keys(), sampled);
            QVERIFY(sample.source() == source);
            return;
        }
        QVERIFY(sample.patch(source, heldAt, patched, now, written, matching, values));
        QVERIFY(sample.holds(db, patched));
        QCOMPARE(sample.keys(), order());
        QCOMPARE(sample.total(), qint64(order().size()));
        // Brought up to date again, from the values it holds now.
        db.exec("UPDATE Contacts SET Comment = 'again' WHERE PriKey % 11 = 0");
        const std::vector<qint64> again = keysOf(QStringLiteral("SELECT PriKey FROM Contacts WHERE PriKey % 11 = 0"));
        std::vector<ContactSortValue> againValues;
        for (const qint64 key : again) {
            SQLite::Statement q(db, ("SELECT " + column + " FROM Contacts WHERE PriKey = ?").toStdString());
            q.bind(1, int64_t(key));
            QVERIFY(q.executeStep());
            againValues.push_back(ContactSortValue::read(q.getColumn(0)));
        }
        QVERIFY(sample.patch(patched, now, source, dbstamp::Of(db), again, again, againValues));
        QCOMPARE(sample.keys(), order());
        // Only the sample as it was held is patched.
        QVERIFY(!sample.patch(patched, now, source, dbstamp::Of(db), again, again, againValues));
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

    // A page read interrupted (the start's first load of a large log): by
    // the quit signal it is no failure to show (a box would hold the program
    // up on its way out), by anything else it is.
    void interruptedFirstLoad_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("logged");
        QTest::newRow("by the quit signal")
            << true << QStringList() << QStringLiteral("LoadNextPage stopped by the quit signal: interrupted");
        QTest::newRow("otherwise") << false << QStringList{QStringLiteral("LoadNextPage failed:\ninterrupted")}
                                   << QStringLiteral("LoadNextPage failed: interrupted");
    }
    void interruptedFirstLoad()
    {
        QFETCH(bool, quit);
        QFETCH(QStringList, boxes);
        QFETCH(QString, logged);
        testsupport::OpenGeneratedDb(1000);
        Window1& w = OpenWindow(12);
        w.lbContacts->removeAllRows();
        w.mPageOffset = 0;
        w.mHasMore = true;
        testsupport::RecordingSeam seam;
        sqlite3* handle = App().db()->getHandle();
        // Every so many steps, as the start watches: the page read is the one
        // long enough to be stopped.
        sqlite3_progress_handler(handle, 500, [](void*) { return 1; }, nullptr);
        if (quit)
            platform::noteQuitRequest();
        auto restore = qScopeGuard([&] {
            platform::forgetQuitRequest();
            sqlite3_progress_handler(handle, 0, nullptr, nullptr);
        });
        QVERIFY(!w.LoadNextPage());
        QCOMPARE(seam.messages, boxes);
        QCOMPARE(w.lbContacts->rowCount(), 0);
        QVERIFY2(testsupport::logEntries(modPaths::GetAppDataFolder()).contains(logged),
                 qPrintable(testsupport::logEntries(modPaths::GetAppDataFolder()).join(u'\n')));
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
        QCOMPARE(w.CurrentContactKey(), qint64(201));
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
        QCOMPARE(w.CurrentContactKey(), selected);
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
        QCOMPARE(w.CurrentContactKey(), qint64(1));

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

        // The sample contact stands in for none of the log.
        testsupport::OpenGeneratedDb(30);
        w.ReloadContacts();
        w.SetSampleGlobals();
        w.OpenADIFEditor();
        QCOMPARE(seam.lastMessage(), QStringLiteral("Please select a record to edit."));

        // The current contact deleted elsewhere since its row was read.
        w.ReloadContacts();
        App().db()->exec("DELETE FROM Contacts WHERE PriKey = 1");
        w.OpenADIFEditor();
        QCOMPARE(seam.lastMessage(), QStringLiteral("Unable to locate record 1"));
        QVERIFY(w.findChildren<wndADIFDBEditor*>().isEmpty());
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
