// The helper that makes another connection's write fall at a chosen
// statement: the write lands before that statement reads, once, and an
// action that fails or a moment that never comes says so through done()
// instead of throwing through SQLite or passing unseen.
#include "AtStatement.h"
#include "TestMain.h"

#include <QTemporaryDir>
#include <SQLiteCpp/Statement.h>
#include <stdexcept>

namespace {

qint64 Count(SQLite::Database& db, const char* table)
{
    SQLite::Statement q(db, std::string("SELECT COUNT(*) FROM ") + table);
    return q.executeStep() ? q.getColumn(0).getInt64() : -1;
}

} // namespace

class TestAtStatement : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runsOnceAsTheChosenStatementBegins_data()
    {
        QTest::addColumn<QString>("chosen"); // text the statement holds, or
        QTest::addColumn<int>("nth");        // the statement's place among those begun
        QTest::addColumn<bool>("actionThrows");
        QTest::addColumn<int>("actions");
        QTest::addColumn<bool>("done");
        QTest::addColumn<qint64>("counted"); // what the counts read: the write before them, or not
        const QString count = QStringLiteral("SELECT COUNT(*) FROM Log");
        QTest::newRow("the count") << count << 0 << false << 1 << true << qint64(3);
        // The insert's trigger begins no statement of the connection's: the
        // second begun is the count (inside the insert the write would wait
        // for the insert's lock, and fail).
        QTest::newRow("the second statement") << QString() << 2 << false << 1 << true << qint64(3);
        QTest::newRow("a statement never run") << "FROM Nowhere" << 0 << false << 0 << false << qint64(2);
        QTest::newRow("an action that fails") << count << 0 << true << 1 << false << qint64(2);
    }

    void runsOnceAsTheChosenStatementBegins()
    {
        QFETCH(QString, chosen);
        QFETCH(int, nth);
        QFETCH(bool, actionThrows);
        QFETCH(int, actions);
        QFETCH(bool, done);
        QFETCH(qint64, counted);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::string file = dir.filePath(QStringLiteral("at.sqlite")).toStdString();
        SQLite::Database db(file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("PRAGMA journal_mode=WAL");
        db.exec("CREATE TABLE Log (n INTEGER); CREATE TABLE Seen (n INTEGER); "
                "CREATE TRIGGER LogSeen AFTER INSERT ON Log BEGIN INSERT INTO Seen VALUES (new.n); END; "
                "INSERT INTO Log VALUES (1)");
        SQLite::Database other(file, SQLite::OPEN_READWRITE);
        other.setBusyTimeout(100);
        int ran = 0;
        int begun = 0;
        {
            testsupport::AtStatement at(
                db,
                [&](const std::string& sql) {
                    ++begun;
                    return nth > 0 ? begun == nth : sql.find(chosen.toStdString()) != std::string::npos;
                },
                [&] {
                    ++ran;
                    if (actionThrows)
                        throw std::runtime_error("the other connection's write failed");
                    other.exec("INSERT INTO Log VALUES (2)");
                });
            db.exec("INSERT INTO Log VALUES (0)"); // its trigger runs
            QCOMPARE(Count(db, "Log"), counted);
            QCOMPARE(Count(db, "Log"), counted); // chosen again: nothing more runs
            QCOMPARE(at.done(), done);
        }
        QCOMPARE(ran, actions);
        QCOMPARE(Count(db, "Seen"), counted);
    }
};

ORV_TEST_MAIN(TestAtStatement)

#include "test_at_statement.moc"
