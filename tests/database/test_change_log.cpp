// The change log tells a reader exactly the contacts written since its
// position, or that it cannot tell: never fewer. Across the trim of its
// oldest entries, across a transaction rolled back, after the change log
// was put back (by this connection or another) once a trigger was gone, and
// with a trigger dropped while the position was read. Its objects are
// recognised by their stored text: one of another text is made anew, the
// entries kept.
#include "TestMain.h"
#include "AtStatement.h"

#include "database/ChangeLog.h"
#include "database/ContactsSchema.h"
#include "database/SchemaObjects.h"

#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <memory>
#include <optional>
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

// Three contacts, the position after them, then `writtenSince` more.
struct SinceScene {
    Log log;
    std::optional<changelog::Place> position;
    std::vector<qint64> written;
    explicit SinceScene(int writtenSince)
    {
        Insert(log.db, 3);
        position = changelog::Position(log.db);
        if (writtenSince > 0)
            written = Insert(log.db, writtenSince);
    }
};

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

// The change log's entries, each "number:key", in order.
QStringList Entries(SQLite::Database& db)
{
    QStringList entries;
    SQLite::Statement q(db, "SELECT Seq, PriKey FROM ContactsChanges ORDER BY Seq");
    while (q.executeStep())
        entries << QStringLiteral("%1:%2").arg(q.getColumn(0).getInt64()).arg(q.getColumn(1).getInt64());
    return entries;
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

    // A transaction's entries may still be undone, and their numbers given
    // again to the contacts written after the rollback: no position is read
    // while one is open. A reader at the position before it is told exactly
    // the contacts written after the rollback.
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
        const auto before = changelog::Position(log.db);
        QVERIFY(before);
        {
            SQLite::Transaction transaction(log.db);
            Insert(log.db, rolledBack);
            QVERIFY2(!changelog::Position(log.db), "a position read inside an open transaction");
        }
        std::vector<qint64> written;
        for (int i = 0; i < writtenAfter; ++i)
            written.push_back(Insert(log.db, 1).front());
        const auto told = changelog::Since(log.db, *before, kAnyCap);
        QVERIFY(told);
        QCOMPARE(KeysText(told->keys), KeysText(written));
    }

    // A trigger dropped (by another tool), a contact written meanwhile, the
    // change log put back as a start does, on this connection or another,
    // then more contacts written than the reader's position counts: the
    // reader is told that the change log cannot tell (it would miss the
    // contact written unlogged). A position read after the repair tells
    // every contact written since.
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
        Insert(tool, 1);
        changelog::Ensure(tool);
        const auto repaired = changelog::Position(log.db);
        QVERIFY(repaired);
        std::vector<qint64> written;
        for (int i = 0; i < 5; ++i)
            written.push_back(Insert(tool, 1).front());
        QVERIFY2(!changelog::Since(log.db, *position, kAnyCap), "told across the unlogged write");
        const auto told = changelog::Since(log.db, *repaired, kAnyCap);
        QVERIFY(told);
        QCOMPARE(KeysText(told->keys), KeysText(written));
    }

    // Another tool drops a trigger while a position is read: at the start
    // of each statement the read runs in turn, and once it has ended. A
    // contact written then goes unlogged, so a reader at that position
    // must never be told what was written since (it would be told
    // nothing). Nothing dropped, the same reader is told the contact.
    void positionReadAroundATriggerDropped()
    {
        int statements = 0;
        {
            Log log;
            Insert(log.db, 3);
            const std::unique_ptr<SQLite::Database> other = log.another();
            std::optional<changelog::Place> position;
            {
                testsupport::AtStatement count(log.db, [&](const std::string&) {
                    ++statements;
                    return false;
                }, testsupport::DropTrigger(*other, "ContactsChanges_insert"));
                position = changelog::Position(log.db);
            }
            QVERIFY(position && statements > 0);
            const std::vector<qint64> written = Insert(log.db, 1);
            const auto told = changelog::Since(log.db, *position, kAnyCap);
            QVERIFY(told);
            QCOMPARE(KeysText(told->keys), KeysText(written));
        }
        for (int at = 1; at <= statements + 1; ++at) {
            Log log;
            Insert(log.db, 3);
            const std::unique_ptr<SQLite::Database> other = log.another();
            std::optional<changelog::Place> position;
            {
                int started = 0;
                testsupport::AtStatement hook(log.db, [&](const std::string&) { return ++started == at; },
                                              testsupport::DropTrigger(*other, "ContactsChanges_insert"));
                position = changelog::Position(log.db);
                if (at > statements)
                    other->exec("DROP TRIGGER ContactsChanges_insert");
                else
                    QVERIFY2(hook.done(), qPrintable(QStringLiteral("statement %1").arg(at)));
            }
            Insert(log.db, 1);
            QVERIFY2(!position || !changelog::Since(log.db, *position, kAnyCap),
                     qPrintable(QStringLiteral("dropped as statement %1 of %2 began: the unlogged contact is missed")
                                    .arg(at)
                                    .arg(statements)));
        }
    }

    // Another tool drops a trigger while a reader is told what was written
    // since its position: at the start of each statement the read runs in
    // turn, and once it has ended. A contact written then goes unlogged, so
    // neither that answer nor one from the position it gives may be whole
    // without it. With nothing written since, the read stops early; with a
    // contact written since, it reads its entries too.
    void sinceReadAroundATriggerDropped_data()
    {
        QTest::addColumn<int>("writtenSince");
        QTest::newRow("nothing written since") << 0;
        QTest::newRow("a contact written since") << 1;
    }
    void sinceReadAroundATriggerDropped()
    {
        QFETCH(int, writtenSince);
        int statements = 0;
        {
            SinceScene scene(writtenSince);
            Log& log = scene.log;
            const auto& position = scene.position;
            QVERIFY(position);
            const std::vector<qint64>& written = scene.written;
            const std::unique_ptr<SQLite::Database> other = log.another();
            testsupport::AtStatement count(log.db, [&](const std::string&) {
                ++statements;
                return false;
            }, testsupport::DropTrigger(*other, "ContactsChanges_insert"));
            const auto told = changelog::Since(log.db, *position, kAnyCap);
            QVERIFY(told && statements > 0);
            QCOMPARE(KeysText(told->keys), KeysText(written));
        }
        for (int at = 1; at <= statements + 1; ++at) {
            SinceScene scene(writtenSince);
            Log& log = scene.log;
            const auto& position = scene.position;
            QVERIFY(position);
            const std::vector<qint64>& written = scene.written;
            const std::unique_ptr<SQLite::Database> other = log.another();
            std::optional<changelog::Written> told;
            {
                int started = 0;
                testsupport::AtStatement hook(log.db, [&](const std::string&) { return ++started == at; },
                                              testsupport::DropTrigger(*other, "ContactsChanges_insert"));
                told = changelog::Since(log.db, *position, kAnyCap);
                if (at > statements)
                    other->exec("DROP TRIGGER ContactsChanges_insert");
                else
                    QVERIFY2(hook.done(), qPrintable(QStringLiteral("statement %1").arg(at)));
            }
            const std::vector<qint64> unlogged = Insert(log.db, 1);
            const QString where = QStringLiteral("dropped as statement %1 of %2 began").arg(at).arg(statements);
            if (!told)
                continue;
            QVERIFY2(KeysText(told->keys) == KeysText(written), qPrintable(where));
            QVERIFY2(!changelog::Since(log.db, told->position, kAnyCap),
                     qPrintable(where + QStringLiteral(": the unlogged contact is missed")));
        }
    }

    // An object of the change log stored with another text (an older
    // version's, another tool's, one differing in blanks alone) is made
    // anew by Ensure: every object is then stored as it is made now, and
    // writes are logged. A trigger made anew leaves the table as it was:
    // the entries written before stay, and numbering goes on from them.
    void objectOfAnotherTextMadeAnew_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        QTest::newRow("insert trigger") << "ContactsChanges_insert"
                                        << "CREATE TRIGGER ContactsChanges_insert AFTER INSERT ON Contacts BEGIN "
                                           "SELECT 1; END";
        QTest::newRow("insert trigger, a blank doubled")
            << "ContactsChanges_insert"
            << QString::fromStdString(ContactsSchema::CreateChangeLog()[1]).replace(QStringLiteral(" VALUES "), QStringLiteral(" VALUES  "));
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
        Insert(log.db, 3);
        const QStringList before = Entries(log.db);
        QCOMPARE(before.size(), 3);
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
        if (!table)
            QCOMPARE(Entries(log.db), before);
        const auto position = changelog::Position(log.db);
        QVERIFY(position);
        const std::vector<qint64> written = Insert(log.db, 2);
        const auto told = changelog::Since(log.db, *position, kAnyCap);
        QVERIFY(told);
        QCOMPARE(KeysText(told->keys), KeysText(written));
        // Numbered on from the entries kept.
        const QStringList after{QStringLiteral("4:%1").arg(written[0]), QStringLiteral("5:%1").arg(written[1])};
        if (!table)
            QCOMPARE(Entries(log.db), before + after);
    }

    // A trigger is as made only when stored with the very text that makes
    // it: a blank or a letter's case inside a literal changes what it does.
    void storedTextComparedExactly_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("asMade");
        const QString made = QStringLiteral("CREATE TRIGGER t_flagged AFTER UPDATE ON Contacts WHEN new.QSOFlags = 'M' "
                                            "BEGIN SELECT 1; END");
        QTest::newRow("as made") << made << true;
        QTest::newRow("a blank inside a literal") << QString(made).replace(QStringLiteral("'M'"), QStringLiteral("' M'")) << false;
        QTest::newRow("a blank doubled") << QString(made).replace(QStringLiteral("= 'M'"), QStringLiteral("=  'M'")) << false;
        QTest::newRow("a letter's case inside a literal") << QString(made).replace(QStringLiteral("'M'"), QStringLiteral("'m'")) << false;
        QTest::newRow("missing") << QString() << false;
    }

    void storedTextComparedExactly()
    {
        QFETCH(QString, stored);
        QFETCH(bool, asMade);
        Log log;
        const dbschema::Trigger made{"t_flagged", "CREATE TRIGGER t_flagged AFTER UPDATE ON Contacts WHEN "
                                                  "new.QSOFlags = 'M' BEGIN SELECT 1; END"};
        if (!stored.isEmpty())
            log.db.exec(stored.toStdString());
        const std::vector<dbschema::Trigger> other = dbschema::NotAsMade(log.db, {made});
        QCOMPARE(other.empty(), asMade);
        dbschema::MakeAnew(log.db, other);
        QCOMPARE(Stored(log.db, "trigger", "t_flagged"), QString::fromStdString(made.sql));
    }
};

ORV_TEST_MAIN(TestChangeLog)
#include "test_change_log.moc"
