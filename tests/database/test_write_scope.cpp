// The nesting write scope and the import's batch: a scope nests inside
// whatever is open and ends only what it opened; a writer's scope has the
// import's open batch committed first, so a later rollback of the batch
// never takes the writer's rows away.
#include "TestMain.h"

#include "database/WriteScope.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

namespace {

struct Db {
    SQLite::Database db{":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE};
    Db() { db.exec("CREATE TABLE t (v TEXT)"); }
    void add(const char* value)
    {
        SQLite::Statement s(db, "INSERT INTO t VALUES (?)");
        s.bind(1, value);
        s.exec();
    }
    QString rows()
    {
        QStringList out;
        SQLite::Statement q(db, "SELECT v FROM t ORDER BY rowid");
        while (q.executeStep())
            out << QString::fromUtf8(q.getColumn(0).getText());
        return out.join(' ');
    }
    bool inTransaction() { return !sqlite3_get_autocommit(db.getHandle()); }
};

// Turns every commit into a rollback, as a commit that meets a full disk does.
int refuseCommit(void*) { return 1; }

} // namespace

class TestWriteScope : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Which scopes commit, outer and inner, and what stays.
    void nesting_data()
    {
        QTest::addColumn<bool>("outerCommits");
        QTest::addColumn<bool>("innerCommits");
        QTest::addColumn<QString>("kept");
        QTest::newRow("both commit") << true << true << "outer inner";
        QTest::newRow("inner rolls back") << true << false << "outer";
        QTest::newRow("outer rolls back") << false << true << "";
        QTest::newRow("neither") << false << false << "";
    }
    void nesting()
    {
        QFETCH(bool, outerCommits);
        QFETCH(bool, innerCommits);
        QFETCH(QString, kept);
        Db d;
        {
            dbwrite::Scope outer(d.db);
            QVERIFY(dbwrite::ScopeOpen());
            d.add("outer");
            {
                dbwrite::Scope inner(d.db);
                d.add("inner");
                if (innerCommits)
                    inner.commit();
            }
            QVERIFY(d.inTransaction()); // the inner scope ended only itself
            if (outerCommits)
                outer.commit();
        }
        QVERIFY(!dbwrite::ScopeOpen());
        QVERIFY(!d.inTransaction());
        QCOMPARE(d.rows(), kept);
    }

    // A transaction someone else began stays theirs: neither the scope's
    // commit nor its rollback ends it.
    void neverEndsAForeignTransaction()
    {
        Db d;
        d.db.exec("BEGIN");
        {
            dbwrite::Scope kept(d.db);
            d.add("kept");
            kept.commit();
        }
        {
            dbwrite::Scope dropped(d.db);
            d.add("dropped");
        }
        QVERIFY(d.inTransaction());
        QCOMPARE(d.rows(), QString("kept"));
        d.db.exec("ROLLBACK");
        QCOMPARE(d.rows(), QString());
    }

    // A scope that began the transaction leaves none open behind it, also
    // when its commit fails.
    void failedCommitLeavesNothingOpen()
    {
        Db d;
        sqlite3_commit_hook(d.db.getHandle(), &refuseCommit, nullptr);
        {
            dbwrite::Scope scope(d.db);
            d.add("lost");
            QVERIFY_THROWS_EXCEPTION(SQLite::Exception, scope.commit());
        }
        sqlite3_commit_hook(d.db.getHandle(), nullptr, nullptr);
        QVERIFY(!d.inTransaction());
        QCOMPARE(d.rows(), QString());
        dbwrite::Scope next(d.db); // the connection is usable again
        d.add("next");
        next.commit();
        QCOMPARE(d.rows(), QString("next"));
    }

    // The import's batch is committed before a writer's scope opens; the
    // batch opened after it may be rolled back without touching the writer.
    void writerCommitsTheBatchFirst()
    {
        Db d;
        int commitsForWriters = 0;
        const auto begin = [&] {
            QVERIFY(dbwrite::CanBeginBatch(d.db));
            dbwrite::BeginBatch(d.db, [&] {
                ++commitsForWriters;
                dbwrite::CommitBatch(d.db);
            });
        };
        begin();
        d.add("import1");
        {
            dbwrite::Scope writer(d.db);
            QCOMPARE(commitsForWriters, 1);
            QVERIFY(!dbwrite::BatchOpen());
            QVERIFY(!dbwrite::CanBeginBatch(d.db)); // the import waits for the writer
            d.add("writer");
            {
                dbwrite::Scope nested(d.db); // a nested scope commits nothing more
                d.add("nested");
                nested.commit();
            }
            writer.commit();
        }
        QCOMPARE(commitsForWriters, 1);
        begin();
        d.add("import2");
        dbwrite::RollBackBatch(d.db);
        QVERIFY(!dbwrite::BatchOpen());
        QVERIFY(!d.inTransaction());
        QCOMPARE(d.rows(), QString("import1 writer nested"));
    }
};

ORV_TEST_MAIN(TestWriteScope)
#include "test_write_scope.moc"
