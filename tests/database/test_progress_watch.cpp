// Progress watches on one connection: while a later one lives, the earlier
// one is still asked and may stop a statement; when it ends, the earlier one
// is set again, and when that ends, none is.
#include "TestMain.h"

#include "database/ProgressWatch.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <optional>
#include <sqlite3.h>

namespace {

// A watch that counts how often it is asked and stops when told to.
struct Asked {
    int times = 0;
    bool stop = false;
    std::function<bool()> check()
    {
        return [this] {
            ++times;
            return stop;
        };
    }
};

// Whether a statement of many steps runs to its end on `db`.
bool RunsToItsEnd(SQLite::Database& db)
{
    try {
        db.execAndGet("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                      "SELECT count(*) FROM n");
        return true;
    } catch (const SQLite::Exception& e) {
        if (e.getErrorCode() != SQLITE_INTERRUPT)
            throw;
        return false;
    }
}

} // namespace

class TestProgressWatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Which watch says stop, and which watches live then.
    void laterWatchAsksTheEarlierOne_data()
    {
        QTest::addColumn<bool>("earlierStops");
        QTest::addColumn<bool>("laterStops");
        QTest::addColumn<bool>("laterLives");
        QTest::addColumn<bool>("runsToItsEnd");
        QTest::newRow("neither stops") << false << false << true << true;
        QTest::newRow("the earlier stops, the later one living") << true << false << true << false;
        QTest::newRow("the later stops") << false << true << true << false;
        QTest::newRow("the earlier stops after the later one ended") << true << false << false << false;
        QTest::newRow("the later one ended, its stop no longer asked") << false << true << false << true;
    }

    void laterWatchAsksTheEarlierOne()
    {
        QFETCH(bool, earlierStops);
        QFETCH(bool, laterStops);
        QFETCH(bool, laterLives);
        QFETCH(bool, runsToItsEnd);
        SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
        Asked earlier, later;
        const dbprogress::ProgressWatch first(db.getHandle(), 100, earlier.check());
        std::optional<dbprogress::ProgressWatch> second;
        second.emplace(db.getHandle(), 1000, later.check());
        if (!laterLives)
            second.reset();
        earlier.stop = earlierStops;
        later.stop = laterStops;
        QCOMPARE(RunsToItsEnd(db), runsToItsEnd);
        // The later one is asked first: its stop leaves the earlier one unasked.
        QCOMPARE(earlier.times > 0, !(laterLives && laterStops));
        QCOMPARE(later.times > 0, laterLives);
    }

    // The last watch ended: no handler is left on the connection, and a
    // watch made then has none before it.
    void lastWatchEndedLeavesNone()
    {
        SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
        Asked first, second;
        first.stop = true;
        std::optional<dbprogress::ProgressWatch> watch;
        watch.emplace(db.getHandle(), 100, first.check());
        QVERIFY(!RunsToItsEnd(db));
        watch.reset();
        QVERIFY(RunsToItsEnd(db));
        watch.emplace(db.getHandle(), 100, second.check());
        QVERIFY(RunsToItsEnd(db));
        QVERIFY(second.times > 0);
        QCOMPARE(first.times, 1);
    }

    // A connection closed while its watch lives: the watch ends without
    // touching it, and a watch on the next connection has none before it.
    void connectionClosedUnderItsWatch()
    {
        Asked closed, next;
        closed.stop = true;
        auto db = std::make_unique<SQLite::Database>(":memory:", SQLite::OPEN_READWRITE);
        std::optional<dbprogress::ProgressWatch> watch;
        watch.emplace(db->getHandle(), 100, closed.check());
        db.reset(); // the next connection may well get the same address
        watch->connectionClosed();
        watch.reset();
        db = std::make_unique<SQLite::Database>(":memory:", SQLite::OPEN_READWRITE);
        const dbprogress::ProgressWatch own(db->getHandle(), 100, next.check());
        QVERIFY(RunsToItsEnd(*db));
        QVERIFY(next.times > 0);
        QCOMPARE(closed.times, 0);
    }
};

ORV_TEST_MAIN(TestProgressWatch)
#include "test_progress_watch.moc"
