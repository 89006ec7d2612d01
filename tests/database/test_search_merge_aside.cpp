// The search index's segments read from its structure record, which merges
// count as large, and the large ones run aside: to the end, stopped by a
// writer on the window's connection, which then writes at once.
#include "../adif/AdifTestSupport.h"
#include "Deadlines.h"
#include "TestMain.h"

#include "core/modLog.h"
#include "database/DbFiles.h"
#include "database/ListIndexes.h"
#include "database/LockWaits.h"
#include "database/SearchMergeAside.h"
#include "database/SearchSegments.h"
#include "database/WriteScope.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QUrl>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

using searchsegments::Level;
Q_DECLARE_METATYPE(QList<Level>)

namespace {

// Each committed alone: every commit writes one segment of its own.
void addContacts(SQLite::Database& db, int first, int count)
{
    SQLite::Statement insert(db, "INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, My_Call, Comment) "
                                 "VALUES (?, '2024-01-01', '12:00', '20M', 'SSB', 'N0CALL', ?)");
    for (int i = first; i < first + count; ++i) {
        insert.bind(1, QStringLiteral("K%1AB").arg(i).toStdString());
        insert.bind(2, QStringLiteral("a comment long enough to fill a page %1 %2").arg(i).arg(i * 7).toStdString());
        insert.exec();
        insert.reset();
    }
}

qsizetype segmentCount(SQLite::Database& db)
{
    qsizetype n = 0;
    const QList<Level> levels = searchsegments::ReadLevels(db).value();
    for (const Level& level : levels)
        n += level.pages.size();
    return n;
}

Level level(QList<qint64> pages, int merging = 0)
{
    Level l;
    l.pages = std::move(pages);
    l.merging = merging;
    return l;
}

qint64 plainScan(SQLite::Database& db, const char* text)
{
    SQLite::Statement q(db, "SELECT COUNT(*) FROM Contacts WHERE Callsign LIKE ? OR Comment LIKE ?");
    const std::string like = std::string("%") + text + "%";
    q.bind(1, like);
    q.bind(2, like);
    q.executeStep();
    return q.getColumn(0).getInt64();
}

// The index holds its values with ASCII letters lowered.
qint64 indexFinds(SQLite::Database& db, const char* text)
{
    SQLite::Statement q(db, "SELECT COUNT(*) FROM ContactsSearch WHERE ContactsSearch MATCH ?");
    q.bind(1, "\"" + QByteArray(text).toLower().toStdString() + "\"");
    q.executeStep();
    return q.getColumn(0).getInt64();
}

// What the debug log got after its first `size` bytes.
QString logLinesSince(qint64 size)
{
    QFile log(modLog::GetLogFile());
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll().mid(size)) : QString();
}

} // namespace

class TestSearchMergeAside : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The record as the index writes it: each commit adds a segment to the
    // first level, a full merge leaves one; a record cut short or with
    // bytes past its end is no record known here.
    void readsTheIndexsOwnRecord()
    {
        adiftest::TestDb t;
        SQLite::Database& db = t.db();
        addContacts(db, 0, 5);
        QCOMPARE(searchsegments::ReadLevels(db).value().value(0).pages.size(), 5);
        QCOMPARE(segmentCount(db), 5);
        db.exec("INSERT INTO ContactsSearch(ContactsSearch, rank) VALUES ('merge', -16)");
        QCOMPARE(segmentCount(db), 1);

        SQLite::Statement q(db, "SELECT block FROM ContactsSearch_data WHERE id = 10");
        QVERIFY(q.executeStep());
        const QByteArray record(static_cast<const char*>(q.getColumn(0).getBlob()), q.getColumn(0).getBytes());
        QVERIFY(searchsegments::ParseLevels(record));
        QVERIFY(!searchsegments::ParseLevels(record.chopped(1)));
        QVERIFY(!searchsegments::ParseLevels(record + '\0'));
        QVERIFY(!searchsegments::ParseLevels(QByteArray()));
    }

    void largeMergeDue_data()
    {
        QTest::addColumn<QList<Level>>("levels");
        QTest::addColumn<int>("usermerge");
        QTest::addColumn<bool>("due");
        QTest::newRow("nothing to merge") << QList<Level>{level({100}), level({5000})} << 4 << false;
        QTest::newRow("small segments to merge") << QList<Level>{level({1, 1, 1, 1}), level({5000})} << 4 << false;
        QTest::newRow("the large one among enough")
            << QList<Level>{level({1}), level({5000, 40, 40, 40})} << 4 << true;
        QTest::newRow("the large one among too few") << QList<Level>{level({5000, 40, 40, 40})} << 5 << false;
        QTest::newRow("many small ones, large together")
            << QList<Level>{level(QList<qint64>(16, 300))} << 4 << true;
        QTest::newRow("one short, a level below to merge")
            << QList<Level>{level({1, 1, 1, 1}), level({5000, 40, 40})} << 4 << true;
        QTest::newRow("one short, nothing below to merge")
            << QList<Level>{level({1, 1, 1}), level({5000, 40, 40})} << 4 << false;
        QTest::newRow("one short, a level two below to merge")
            << QList<Level>{level({1, 1, 1, 1}), level({2}), level({5000, 40, 40})} << 4 << false;
        QTest::newRow("one short above one short above a level to merge")
            << QList<Level>{level({1, 1, 1, 1}), level({2, 2, 2}), level({5000, 40, 40})} << 4 << true;
        QTest::newRow("its merge begun") << QList<Level>{level({5000, 40}, 2)} << 4 << true;
        QTest::newRow("a merge begun takes its first ones only")
            << QList<Level>{level({40, 40, 5000}, 2)} << 4 << false;
    }

    void largeMergeDue()
    {
        QFETCH(QList<Level>, levels);
        QFETCH(int, usermerge);
        QFETCH(bool, due);
        QCOMPARE(searchsegments::LargeMergeDue(levels, usermerge, 4096), due);
    }

    // Run aside, it merges until no large merge is due, and no further:
    // the small merges are the idle steps' on the window's connection (the
    // file import's slices wait while it runs). The window's connection
    // sees the result, and the index still finds what a plain scan finds.
    void mergesAsideUntilSmall_data()
    {
        QTest::addColumn<qint64>("largePages");
        QTest::addColumn<bool>("merges");
        QTest::newRow("a large merge due") << qint64(4) << true;
        QTest::newRow("only small merges due") << (qint64(1) << 40) << false;
    }

    void mergesAsideUntilSmall()
    {
        QFETCH(qint64, largePages);
        QFETCH(bool, merges);
        adiftest::TestDb t;
        SQLite::Database& db = t.db();
        addContacts(db, 0, 12);
        QCOMPARE(searchsegments::LargeMergeDue(db, largePages), merges);
        QVERIFY(mergeaside::Start(db, largePages, true));
        QVERIFY(QTest::qWaitFor([] { return !mergeaside::Running(); }, testsupport::kPeerWaitMs));
        QCOMPARE(mergeaside::TakeEnd(), std::optional<QString>(QString()));
        QVERIFY(!mergeaside::TakeEnd());
        QVERIFY(!searchsegments::LargeMergeDue(db, largePages));
        QCOMPARE(segmentCount(db) < 12, merges);
        QCOMPARE(listindexes::MergeSearchIndexStep(db, 32), !merges); // what is left merges here
        db.exec("INSERT INTO ContactsSearch(ContactsSearch) VALUES ('integrity-check')");
        QCOMPARE(indexFinds(db, "K11AB"), plainScan(db, "K11AB"));
        QCOMPARE(indexFinds(db, "page 3 21"), 1);
    }

    // A writer on the window's connection stops it (the step under way
    // undone) and writes at once: the window's connection waits for no
    // lock of it (it would fail after its busy wait). Started again, it
    // merges the rest.
    void aWriterStopsItAndWrites()
    {
        adiftest::TestDb t;
        SQLite::Database& db = t.db();
        addContacts(db, 0, 40);
        const qsizetype before = segmentCount(db);
        // Another program holds the lock: the merge aside waits for it.
        SQLite::Database other(t.path.toStdString(), SQLite::OPEN_READWRITE);
        other.exec("BEGIN IMMEDIATE");
        QVERIFY(mergeaside::Start(db, 4, true));
        QVERIFY(mergeaside::Running());
        QVERIFY(!mergeaside::Start(db, 4, true)); // one at a time
        {
            dbwrite::Scope scope(db);
            other.exec("COMMIT");
            addContacts(db, 100, 1);
            scope.commit();
        }
        QCOMPARE(t.count(), 41);
        QVERIFY(QTest::qWaitFor([] { return !mergeaside::Running(); }, testsupport::kPeerWaitMs));
        QCOMPARE(mergeaside::TakeEnd(), std::optional<QString>(QString())); // a stop is no failure
        QCOMPARE(segmentCount(db), before + 1); // stopped before its first step
        QVERIFY(mergeaside::Start(db, 4, true));
        QVERIFY(QTest::qWaitFor([] { return !mergeaside::Running(); }, testsupport::kPeerWaitMs));
        QCOMPARE(mergeaside::TakeEnd(), std::optional<QString>(QString()));
        QVERIFY(!searchsegments::LargeMergeDue(db, 4));
        db.exec("INSERT INTO ContactsSearch(ContactsSearch) VALUES ('integrity-check')");
        QCOMPARE(indexFinds(db, "K100AB"), 1);
    }

    // The idle merging starts a large merge aside instead of a step, and
    // merges nothing itself while it runs; not while a transaction is open.
    void idleMergingStartsItAside()
    {
        adiftest::TestDb t;
        SQLite::Database& db = t.db();
        addContacts(db, 0, 12);
        db.exec("BEGIN");
        QVERIFY(!listindexes::MergeSearchIndexWhileIdle(4));
        QVERIFY(!mergeaside::Running());
        db.exec("COMMIT");
        SQLite::Database other(t.path.toStdString(), SQLite::OPEN_READWRITE);
        other.exec("BEGIN IMMEDIATE"); // holds it at its first step
        const qsizetype before = segmentCount(db);
        QVERIFY(!listindexes::MergeSearchIndexWhileIdle(4));
        QVERIFY(mergeaside::Running());
        // While it runs, nothing here; the next idle turn comes soon.
        QVERIFY(listindexes::MergeSearchIndexWhileIdle(4));
        QCOMPARE(segmentCount(db), before);
        other.exec("COMMIT");
        QVERIFY(QTest::qWaitFor([] { return !mergeaside::Running(); }, testsupport::kPeerWaitMs));
        QCOMPARE(mergeaside::TakeEnd(), std::optional<QString>(QString()));
        QVERIFY(!searchsegments::LargeMergeDue(db, 4));
        db.exec("INSERT INTO ContactsSearch(ContactsSearch) VALUES ('integrity-check')");
    }

    // Another program holds the log's write lock (a long write of its
    // own): the idle turn tries once and comes back later, with nothing
    // logged, rather than the window waiting for that write. A large merge
    // aside waits for the lock on its own thread as long as the window
    // would; held longer, it ends with no failure (it stays aside for the
    // session) and the next idle turn starts it again. Once the lock is
    // gone the merging goes on, and the window waits for locks as before.
    void idleTurnWaitsForNoOtherProgram_data()
    {
        QTest::addColumn<qint64>("largePages");
        QTest::newRow("a step here") << (qint64(1) << 40);
        QTest::newRow("a large merge aside") << qint64(4);
    }

    void idleTurnWaitsForNoOtherProgram()
    {
        QFETCH(qint64, largePages);
        adiftest::TestDb t;
        SQLite::Database& db = t.db();
        addContacts(db, 0, 12);
        const qsizetype before = segmentCount(db);
        const qint64 logged = QFileInfo(modLog::GetLogFile()).size();
        SQLite::Database other(t.path.toStdString(), SQLite::OPEN_READWRITE);
        other.exec("BEGIN IMMEDIATE");
        QVERIFY(!listindexes::MergeSearchIndexWhileIdle(largePages));
        QCOMPARE(mergeaside::Running(), largePages == 4);
        QVERIFY(QTest::qWaitFor([] { return !mergeaside::Running(); }, testsupport::kPeerWaitMs));
        QCOMPARE(mergeaside::TakeEnd().value_or(QString()), QString()); // no failure
        QVERIFY(mergeaside::CanRunAside(db));
        QCOMPARE(segmentCount(db), before);
        QCOMPARE(dbfiles::PragmaInt(db, "busy_timeout"), dbfiles::kLockWaitMs);
        other.exec("COMMIT");

        QVERIFY(QTest::qWaitFor(
            [&] {
                if (!mergeaside::Running())
                    listindexes::MergeSearchIndexWhileIdle(largePages);
                return segmentCount(db) < before && !mergeaside::Running();
            },
            testsupport::kPeerWaitMs));
        QCOMPARE(mergeaside::TakeEnd().value_or(QString()), QString());
        const QString lines = logLinesSince(logged);
        QVERIFY2(!lines.contains(QStringLiteral("Could not")), qPrintable(lines));
    }

    // A step of the idle merging here (a merge below the size that runs
    // aside) leaves the copy of the write-ahead log into the file to the
    // thread aside, which makes it after the step: the file alone then
    // holds the merge.
    void idleStepCopiesTheLogAside()
    {
        adiftest::TestDb t;
        SQLite::Database& db = t.db();
        addContacts(db, 0, 12);
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        // The segments as the database file holds them, without its log.
        const auto inTheFile = [&] {
            SQLite::Database file((QUrl::fromLocalFile(t.path).toString() + QStringLiteral("?immutable=1")).toStdString(),
                                  SQLite::OPEN_READONLY | SQLITE_OPEN_URI);
            return segmentCount(file);
        };
        const qsizetype before = inTheFile();
        QCOMPARE(segmentCount(db), before);
        QVERIFY(listindexes::MergeSearchIndexWhileIdle(qint64(1) << 40));
        QVERIFY(segmentCount(db) < before);
        QVERIFY(QTest::qWaitFor([] { return !mergeaside::Running(); }, testsupport::kPeerWaitMs));
        QCOMPARE(inTheFile(), segmentCount(db));
        QCOMPARE(mergeaside::TakeEnd(), std::optional<QString>(QString()));
    }

    // Not aside where there is no second connection to be had.
    void notAsideForALogInMemory()
    {
        SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
        QVERIFY(!mergeaside::Start(db, 4, true));
        QVERIFY(!mergeaside::Running());
    }
};

ORV_TEST_MAIN(TestSearchMergeAside)
#include "test_search_merge_aside.moc"
