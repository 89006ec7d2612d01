// The change log tells a reader exactly the contacts written since its
// position, or that it cannot tell: never fewer. Across the trim of its
// oldest entries, after a transaction the position was read in was rolled
// back, and after the change log was put back (by this connection or
// another) once a trigger was gone. Its objects are recognised by their
// stored text: one of another text is made anew.
#include "TestMain.h"

#include "database/ChangeLog.h"
#include "database/ContactsSchema.h"
#include "database/SchemaObjects.h"

#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Large enough never to be the reason Since gives none.
constexpr qint64 kAnyCap = qint64(1) << 40;

// A log of no contacts with its change log, in a file a second connection
// may open too.
struct Log {
    QTemporaryDir dir;
    std::string path = dir.filePath(QStringLiteral("contacts.sqlite")).toStdString();
    SQLite::Database db{path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE};

    Log()
    {
        db.exec("PRAGMA journal_mode=WAL");
        db.exec(ContactsSchema::kCreateTable);
        changelog::Ensure(db);
    }

    std::unique_ptr<SQLite::Database> another() const
    {
        auto other = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE);
        other->setBusyTimeout(10000);
        return other;
    }
};

// Inserts `count` contacts in one statement; returns their keys.
std::vector<qint64> Insert(SQLite::Database& db, qint64 count)
{
    SQLite::Statement last(db, "SELECT COALESCE(MAX(PriKey), 0) FROM Contacts");
    last.executeStep();
    const qint64 before = last.getColumn(0).getInt64();
    SQLite::Statement insert(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                 "INSERT INTO Contacts (PriKey, Callsign, My_Call) SELECT ? + i, 'K' || i, 'W1AW' "
                                 "FROM n");
    insert.bind(1, int64_t(count));
    insert.bind(2, int64_t(before));
    insert.exec();
    std::vector<qint64> keys;
    for (qint64 i = 1; i <= count; ++i)
        keys.push_back(before + i);
    return keys;
}

QString KeysText(const std::vector<qint64>& keys)
{
    QStringList text;
    for (qint64 key : keys)
        text << QString::number(key);
    return text.join(u' ');
}

QString Stored(SQLite::Database& db, const char* type, const char* name)
{
    return QString::fromStdString(dbschema::StoredSql(db, type, name).value_or("<none>"));
}

// What Since tells a reader at `position` agrees with the contacts written
// since: all of them, or none at all.
void ExpectToldOrNone(SQLite::Database& db, const changelog::Place& position, const std::vector<qint64>& written)
{
    const auto told = changelog::Since(db, position, kAnyCap);
    if (told)
        QCOMPARE(KeysText(told->keys), KeysText(written));
}

} // namespace

class TestChangeLog : public QObject {
    Q_OBJECT

private slots:
    // One statement writes past the kept length: a trim drops the oldest
    // entries at the last write. A reader that holds the oldest position
    // kept is told every contact written since; one a single entry older
    // is told that the change log cannot tell.
    void sinceAcrossATrim()
    {
        Log log;
        constexpr qint64 kept = ContactsSchema::kChangeLogKept;
        constexpr qint64 every = ContactsSchema::kChangeLogTrimEvery;
        Insert(log.db, every * 5 - 1);
        const auto tooOld = changelog::Position(log.db);
        Insert(log.db, 1);
        const auto oldestKept = changelog::Position(log.db);
        QVERIFY(tooOld && oldestKept);
        // Ends on a trim: about 70,000 entries then.
        const std::vector<qint64> written = Insert(log.db, kept);

        const auto told = changelog::Since(log.db, *oldestKept, kAnyCap);
        QVERIFY2(told, "the entries the trim must keep are gone");
        QCOMPARE(KeysText(told->keys), KeysText(written));
        const auto again = changelog::Since(log.db, told->position, kAnyCap);
        QVERIFY(again && again->keys.empty());
        QVERIFY2(!changelog::Since(log.db, *tooOld, kAnyCap), "an entry past the kept length is still there");
    }

    // A position read while a transaction is open is undone with it: the
    // entries' numbers are given again to the contacts written after the
    // rollback, which a reader at that position must still be told.
    void positionReadInATransactionRolledBack_data()
    {
        QTest::addColumn<int>("rolledBack");
        QTest::addColumn<int>("writtenAfter");
        QTest::newRow("one contact, one after") << 1 << 1;
        QTest::newRow("two contacts, two after") << 2 << 2;
        QTest::newRow("one contact, two after") << 1 << 2;
    }

    void positionReadInATransactionRolledBack()
    {
        QFETCH(int, rolledBack);
        QFETCH(int, writtenAfter);
        Log log;
        Insert(log.db, 3);
        std::optional<changelog::Place> position;
        {
            SQLite::Transaction transaction(log.db);
            Insert(log.db, rolledBack);
            position = changelog::Position(log.db);
        }
        std::vector<qint64> written;
        for (int i = 0; i < writtenAfter; ++i)
            written.push_back(Insert(log.db, 1).front());
        if (position)
            ExpectToldOrNone(log.db, *position, written);
    }

    // A trigger dropped (by another tool), a contact written meanwhile, the
    // change log put back as a start does, on this connection or another,
    // then more contacts written than the reader's position counts: the
    // reader is told all of them or that the change log cannot tell.
    void positionAcrossARepair_data()
    {
        QTest::addColumn<bool>("whole");
        QTest::addColumn<bool>("otherConnection");
        QTest::newRow("a trigger dropped") << false << false;
        QTest::newRow("a trigger dropped, put back by another connection") << false << true;
        QTest::newRow("the change log dropped") << true << false;
        QTest::newRow("the change log dropped, put back by another connection") << true << true;
    }

    void positionAcrossARepair()
    {
        QFETCH(bool, whole);
        QFETCH(bool, otherConnection);
        Log log;
        Insert(log.db, 3);
        const auto position = changelog::Position(log.db);
        QVERIFY(position);
        const std::unique_ptr<SQLite::Database> other = log.another();
        SQLite::Database& tool = otherConnection ? *other : log.db;
        tool.exec("DROP TRIGGER ContactsChanges_insert");
        if (whole) {
            for (const char* trigger : {"ContactsChanges_update", "ContactsChanges_delete"})
                tool.exec(std::string("DROP TRIGGER ") + trigger);
            tool.exec("DROP TABLE ContactsChanges");
        }
        std::vector<qint64> written = Insert(tool, 1);
        changelog::Ensure(tool);
        for (int i = 0; i < 5; ++i)
            written.push_back(Insert(tool, 1).front());
        ExpectToldOrNone(log.db, *position, written);
    }

    // An object of the change log stored with another text (an older
    // version's, another tool's) is made anew by Ensure: every object is
    // then stored as it is made now, and writes are logged.
    void objectOfAnotherTextMadeAnew_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        QTest::newRow("insert trigger") << "ContactsChanges_insert"
                                        << "CREATE TRIGGER ContactsChanges_insert AFTER INSERT ON Contacts BEGIN "
                                           "SELECT 1; END";
        QTest::newRow("update trigger") << "ContactsChanges_update"
                                        << "CREATE TRIGGER ContactsChanges_update AFTER UPDATE ON Contacts BEGIN "
                                           "INSERT INTO ContactsChanges(PriKey) VALUES (old.PriKey); END";
        QTest::newRow("delete trigger") << "ContactsChanges_delete"
                                        << "CREATE TRIGGER ContactsChanges_delete AFTER DELETE ON Contacts BEGIN "
                                           "SELECT 1; END";
        QTest::newRow("trim trigger") << "ContactsChanges_trim"
                                      << "CREATE TRIGGER ContactsChanges_trim AFTER INSERT ON ContactsChanges BEGIN "
                                         "DELETE FROM ContactsChanges WHERE Seq < new.Seq; END";
        QTest::newRow("table") << "ContactsChanges"
                               << "CREATE TABLE ContactsChanges (Seq INTEGER PRIMARY KEY, PriKey INTEGER)";
    }

    void objectOfAnotherTextMadeAnew()
    {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        Log log;
        const std::vector<std::string> made = ContactsSchema::CreateChangeLog();
        const bool table = name == QLatin1String(ContactsSchema::kChangeLogTable);
        log.db.exec(QStringLiteral("DROP %1 %2").arg(table ? "TABLE" : "TRIGGER", name).toStdString());
        log.db.exec(stored.toStdString());
        // The trim trigger goes with its table: made again as it is now.
        if (table)
            log.db.exec(made.back());
        QVERIFY(!changelog::Has(log.db));

        changelog::Ensure(log.db);
        QVERIFY(changelog::Has(log.db));
        QCOMPARE(Stored(log.db, "table", ContactsSchema::kChangeLogTable), QString::fromStdString(made[0]));
        for (size_t i = 0; i < std::size(ContactsSchema::kChangeLogTriggers); ++i)
            QCOMPARE(Stored(log.db, "trigger", ContactsSchema::kChangeLogTriggers[i]),
                     QString::fromStdString(made[i + 1]));
        const auto position = changelog::Position(log.db);
        QVERIFY(position);
        const std::vector<qint64> written = Insert(log.db, 2);
        const auto told = changelog::Since(log.db, *position, kAnyCap);
        QVERIFY(told);
        QCOMPARE(KeysText(told->keys), KeysText(written));
    }
};

ORV_TEST_MAIN(TestChangeLog)
#include "test_change_log.moc"
