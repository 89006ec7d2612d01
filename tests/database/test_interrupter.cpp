// What dbfiles::Interrupter reaches: the statements of the connections
// registered while their scopes last, and no others. The interrupt comes
// from inside the statement (an SQL function), so the statement is running
// when it comes, whatever the machine's speed.
#include "TestMain.h"

#include "database/Interrupter.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <optional>
#include <sqlite3.h>

namespace {

// A connection whose statement calls interrupt() on `interrupter` halfway
// through its rows.
struct Connection {
    SQLite::Database db{":memory:", SQLite::OPEN_READWRITE};

    explicit Connection(dbfiles::Interrupter& interrupter)
    {
        sqlite3_create_function(
            db.getHandle(), "interrupt_now", 0, SQLITE_UTF8, &interrupter,
            [](sqlite3_context* context, int, sqlite3_value**) {
                static_cast<dbfiles::Interrupter*>(sqlite3_user_data(context))->interrupt();
                sqlite3_result_int(context, 1);
            },
            nullptr, nullptr);
    }
    // Whether a statement that calls interrupt() halfway ran to its end.
    bool runsToItsEnd()
    {
        try {
            db.execAndGet("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                          "SELECT count(*) FROM n WHERE i <> 10000 OR interrupt_now()");
            return true;
        } catch (const SQLite::Exception& e) {
            if (e.getErrorCode() != SQLITE_INTERRUPT)
                throw;
            return false;
        }
    }
};

} // namespace

class TestInterrupter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Two connections, each registered or not, and the first one's scope
    // ended or not before the statements run.
    void reachesTheRegisteredConnectionsOnly_data()
    {
        QTest::addColumn<bool>("firstRegistered");
        QTest::addColumn<bool>("firstScopeEnded");
        QTest::addColumn<bool>("secondRegistered");
        QTest::newRow("registered") << true << false << false;
        QTest::newRow("never registered") << false << false << false;
        QTest::newRow("its scope ended") << true << true << false;
        QTest::newRow("its scope ended, another still registered") << true << true << true;
        QTest::newRow("both registered") << true << false << true;
    }
    void reachesTheRegisteredConnectionsOnly()
    {
        QFETCH(bool, firstRegistered);
        QFETCH(bool, firstScopeEnded);
        QFETCH(bool, secondRegistered);
        dbfiles::Interrupter interrupter;
        Connection first(interrupter), second(interrupter);
        std::optional<dbfiles::Interrupter::Scope> firstScope, secondScope;
        if (firstRegistered)
            firstScope.emplace(&interrupter, first.db.getHandle());
        if (secondRegistered)
            secondScope.emplace(&interrupter, second.db.getHandle());
        if (firstScopeEnded)
            firstScope.reset();

        QCOMPARE(first.runsToItsEnd(), !firstScope.has_value());
        QCOMPARE(second.runsToItsEnd(), !secondScope.has_value());
    }
};

ORV_TEST_MAIN(TestInterrupter)
#include "test_interrupter.moc"
