// The held set of a search's matches and its SQL test: keys close together
// are held as bits, keys spread over a wide span sorted; either way a key
// is found exactly when it was given, at both ends of the 64-bit range, and
// after a set was brought up to date; the rows of given keys are read by
// key ranges.
#include "TestMain.h"

#include "database/MatchSet.h"
#include "database/RawStatement.h"
#include "mainwindow/WrittenMatchReader.h"

#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <limits>

class TestMatchSet : public QObject {
    Q_OBJECT

private slots:
    void containsExactlyItsKeys_data()
    {
        QTest::addColumn<QList<qint64>>("keys");
        QTest::addColumn<QList<qint64>>("absent");
        constexpr qint64 kMax = std::numeric_limits<qint64>::max();
        constexpr qint64 kMin = std::numeric_limits<qint64>::min();
        QTest::newRow("close together, unsorted, repeated")
            << QList<qint64>{70, 5, 64, 63, 5, 128} << QList<qint64>{4, 6, 62, 65, 127, 129, 0, -1, kMax};
        QTest::newRow("one key") << QList<qint64>{42} << QList<qint64>{41, 43};
        QTest::newRow("negative keys") << QList<qint64>{-3, -1, 2} << QList<qint64>{-2, 0, 1, 3};
        QTest::newRow("wide span") << QList<qint64>{1, qint64(1) << 40, kMax}
                                   << QList<qint64>{0, 2, (qint64(1) << 40) + 1, kMax - 1};
        QTest::newRow("both ends") << QList<qint64>{kMin, kMax} << QList<qint64>{kMin + 1, 0, kMax - 1};
        QTest::newRow("empty") << QList<qint64>{} << QList<qint64>{0, 1, kMax};
    }

    void containsExactlyItsKeys()
    {
        QFETCH(QList<qint64>, keys);
        QFETCH(QList<qint64>, absent);
        const matchset::KeySet set(std::vector<qint64>(keys.cbegin(), keys.cend()));
        QCOMPARE(set.size(), qint64(QSet<qint64>(keys.cbegin(), keys.cend()).size()));
        for (qint64 key : keys)
            QVERIFY2(set.contains(key), qPrintable(QString::number(key)));
        for (qint64 key : absent)
            QVERIFY2(!set.contains(key), qPrintable(QString::number(key)));
    }

    // A set brought up to date after writes holds exactly the keys it held
    // less those removed, plus those added, however it holds them: bits
    // that grow for new keys above the last, keys below the first or beyond
    // the bits' reach, a sorted set, an emptied one.
    void patchHoldsExactlyTheKeysLeft_data()
    {
        QTest::addColumn<QList<qint64>>("keys");
        QTest::addColumn<QList<qint64>>("removed");
        QTest::addColumn<QList<qint64>>("added");
        constexpr qint64 kMax = std::numeric_limits<qint64>::max();
        QTest::newRow("bits, a new key past the last word") << QList<qint64>{10, 11, 70} << QList<qint64>{}
                                                             << QList<qint64>{70 + 64 * 3, 71};
        QTest::newRow("bits, removed and added back") << QList<qint64>{10, 11, 12} << QList<qint64>{11, 12, 13}
                                                       << QList<qint64>{12};
        QTest::newRow("bits, a key below the first") << QList<qint64>{100, 101} << QList<qint64>{101}
                                                      << QList<qint64>{3};
        QTest::newRow("bits, a key beyond their reach") << QList<qint64>{1, 2} << QList<qint64>{}
                                                         << QList<qint64>{qint64(1) << 40};
        QTest::newRow("sorted, removed and added") << QList<qint64>{1, qint64(1) << 40, kMax}
                                                   << QList<qint64>{qint64(1) << 40, 5} << QList<qint64>{2, kMax};
        QTest::newRow("emptied, then one added") << QList<qint64>{7} << QList<qint64>{7} << QList<qint64>{9};
        QTest::newRow("empty set") << QList<qint64>{} << QList<qint64>{4} << QList<qint64>{4, 8};
    }

    void patchHoldsExactlyTheKeysLeft()
    {
        QFETCH(QList<qint64>, keys);
        QFETCH(QList<qint64>, removed);
        QFETCH(QList<qint64>, added);
        matchset::KeySet set(std::vector<qint64>(keys.cbegin(), keys.cend()));
        set.patch(std::vector<qint64>(removed.cbegin(), removed.cend()), std::vector<qint64>(added.cbegin(), added.cend()));
        QSet<qint64> expected(keys.cbegin(), keys.cend());
        for (qint64 key : removed)
            expected.remove(key);
        for (qint64 key : added)
            expected.insert(key);
        QCOMPARE(set.size(), qint64(expected.size()));
        QSet<qint64> probes = expected;
        for (qint64 key : keys + removed + added) {
            probes << key;
            if (key > std::numeric_limits<qint64>::min())
                probes << key - 1;
            if (key < std::numeric_limits<qint64>::max())
                probes << key + 1;
        }
        for (qint64 key : probes)
            QVERIFY2(set.contains(key) == expected.contains(key), qPrintable(QString::number(key)));
    }

    // Installed on any connection, once or again, the SQL test reads the
    // set held now; a value that is not an integer key is never in it.
    void sqlTestReadsTheHeldSet()
    {
        SQLite::Database db(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("CREATE TABLE t (k INTEGER PRIMARY KEY); INSERT INTO t VALUES (1), (2), (3), (4)");
        const auto held = [&db] {
            QList<qint64> keys;
            SQLite::Statement q(db, std::string("SELECT k FROM t WHERE ") + "InMatchSet(k) ORDER BY k");
            while (q.executeStep())
                keys << q.getColumn(0).getInt64();
            return keys;
        };
        matchset::Install(db);
        matchset::Install(db);
        matchset::SetCurrent(matchset::KeySet({2, 4}));
        QCOMPARE(held(), (QList<qint64>{2, 4}));
        matchset::SetCurrent(matchset::KeySet({1}));
        QCOMPARE(held(), (QList<qint64>{1}));
        SQLite::Statement odd(db, "SELECT InMatchSet('1'), InMatchSet(1.0), InMatchSet(NULL), InMatchSet(1)");
        QVERIFY(odd.executeStep());
        QCOMPARE(odd.getColumn(0).getInt(), 0);
        QCOMPARE(odd.getColumn(1).getInt(), 0);
        QCOMPARE(odd.getColumn(2).getInt(), 0);
        QCOMPARE(odd.getColumn(3).getInt(), 1);
        matchset::SetCurrent(matchset::KeySet());
    }

    // The rows of given keys read by key ranges: each contact of those keys
    // that the statement's filter keeps, once, in key order; none between
    // the keys of a run, none for a key no contact holds. Keys at most 32
    // apart are read in one range, one further from both its neighbours
    // alone ("runs": the ranges that read a row, as "first-last").
    void keyRunsReadTheirOwnRows_data()
    {
        QTest::addColumn<QList<qint64>>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("runs");
        // Every range, a row read in it or not (KeyRunCount).
        QTest::addColumn<int>("ranges");
        QTest::newRow("close together") << QList<qint64>{10, 11, 12, 15, 40} << QStringLiteral("a")
                                        << QStringList{"10-40"} << 1;
        QTest::newRow("far apart") << QList<qint64>{5, 100, 200, 290} << QStringLiteral("a")
                                   << QStringList{"5-5", "100-100", "200-200", "290-290"} << 4;
        QTest::newRow("gaps of 32 and 33") << QList<qint64>{50, 82, 115, 116} << QStringLiteral("%")
                                           << QStringList{"50-82", "115-116"} << 2;
        QTest::newRow("keys no contact holds") << QList<qint64>{0, 7, 301, 400} << QStringLiteral("a")
                                               << QStringList{"0-7"} << 3;
        QTest::newRow("the first and the last") << QList<qint64>{1, 300} << QStringLiteral("%")
                                                << QStringList{"1-1", "300-300"} << 2;
        QTest::newRow("none") << QList<qint64>{} << QStringLiteral("a") << QStringList{} << 0;
    }

    void keyRunsReadTheirOwnRows()
    {
        QFETCH(QList<qint64>, keys);
        QFETCH(QString, text);
        QFETCH(QStringList, runs);
        QFETCH(int, ranges);
        SQLite::Database db(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("CREATE TABLE t (PriKey INTEGER PRIMARY KEY, v TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                "SELECT i + 1 FROM n WHERE i < 300) INSERT INTO t SELECT i, CASE i % 3 WHEN 0 THEN 'b' ELSE 'a' END "
                "FROM n");
        QList<qint64> expected;
        for (const qint64 key : keys) {
            const bool held = key >= 1 && key <= 300;
            const bool kept = text == QLatin1String("%") || (key % 3 == 0) == (text == QLatin1String("b"));
            if (held && kept)
                expected << key;
        }
        QList<qint64> read;
        QStringList readIn;
        matchset::ForEachKeyRun(db,
                                matchset::KeyRunsSql(QStringLiteral("PriKey, %1 || '-' || %2")
                                                         .arg(QLatin1String(matchset::kRunFirst),
                                                              QLatin1String(matchset::kRunLast)),
                                                     QStringLiteral("t"), QStringLiteral("v LIKE ?")),
                                {text}, std::vector<qint64>(keys.cbegin(), keys.cend()),
                                [&](const dbraw::Statement& row) {
                                    read << row.int64(0);
                                    const QString run = QString::fromUtf8(row.text(1));
                                    if (readIn.isEmpty() || readIn.constLast() != run)
                                        readIn << run;
                                });
        QCOMPARE(read, expected);
        QCOMPARE(readIn, runs);
        QCOMPARE(matchset::KeyRunCount(std::vector<qint64>(keys.cbegin(), keys.cend())), size_t(ranges));
    }

    // Every range is read on one snapshot of the log: a write another
    // connection commits while the first range is read is not seen by the
    // ranges read after it.
    void keyRunsReadOneSnapshot()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::string path = dir.filePath(QStringLiteral("runs.sqlite")).toStdString();
        SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("PRAGMA journal_mode=WAL; CREATE TABLE t (PriKey INTEGER PRIMARY KEY, v TEXT); "
                "INSERT INTO t VALUES (1, 'before'), (100, 'before'), (200, 'before')");
        SQLite::Database other(path, SQLite::OPEN_READWRITE);
        QStringList read;
        matchset::ForEachKeyRun(db, matchset::KeyRunsSql(QStringLiteral("PriKey, v"), QStringLiteral("t"), QString()),
                                {}, {1, 100, 200}, [&](const dbraw::Statement& row) {
                                    read << QString::fromUtf8(row.text(1));
                                    if (row.int64(0) == 1)
                                        other.exec("UPDATE t SET v = 'after'");
                                });
        QCOMPARE(read, (QStringList{"before", "before", "before"}));
    }
    // The contacts written, read by readers of their own, each over its
    // share (ReadWrittenMatches): the same keys, ascending, each with its
    // own sort value when asked for, that one connection reads, however
    // the keys fall into shares (a run cut between two readers, more
    // readers than keys, keys at both ends of 64 bits); a file that cannot
    // be opened throws.
    void keysReadAsideAsOneConnectionReadsThem_data()
    {
        QTest::addColumn<QList<qint64>>("keys");
        QTest::addColumn<int>("readers");
        QList<qint64> spread;
        for (qint64 key = 3; key <= 3000; key += 7)
            spread << key;
        QList<qint64> runs;
        for (qint64 key = 1; key <= 3000; key += key % 100 < 50 ? 1 : 40)
            runs << key;
        QTest::newRow("spread, four readers") << spread << 4;
        QTest::newRow("runs cut between readers") << runs << 3;
        QTest::newRow("more readers than keys") << QList<qint64>{2, 9, 2999} << 8;
        QTest::newRow("one reader") << spread << 1;
        QTest::newRow("both ends of 64 bits")
            << QList<qint64>{std::numeric_limits<qint64>::min(), -5, 4, 5, 6, 2000, std::numeric_limits<qint64>::max()}
            << 3;
        QTest::newRow("none") << QList<qint64>{} << 4;
    }

    void keysReadAsideAsOneConnectionReadsThem()
    {
        QFETCH(QList<qint64>, keys);
        QFETCH(int, readers);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("aside.sqlite"));
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // A sort value of its own for each contact, of every kind.
        db.exec("PRAGMA journal_mode=WAL; CREATE TABLE t (PriKey INTEGER PRIMARY KEY, v TEXT, s); WITH RECURSIVE "
                "n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) INSERT INTO t SELECT i, CASE i % 3 "
                "WHEN 0 THEN 'b' ELSE 'a' END, CASE i % 5 WHEN 0 THEN NULL WHEN 1 THEN i WHEN 2 THEN i + 0.5 WHEN 3 "
                "THEN 's' || i ELSE CAST('b' || i AS BLOB) END FROM n; INSERT INTO t VALUES "
                "(-9223372036854775808, 'a', 'lowest'), (-5, 'b', -5), (9223372036854775807, 'a', 'highest')");
        const QString sql =
            matchset::KeyRunsSql(QStringLiteral("PriKey, s"), QStringLiteral("t"), QStringLiteral("v LIKE ?"));
        const std::vector<qint64> asked(keys.cbegin(), keys.cend());
        WrittenMatches expected;
        matchset::ForEachKeyRun(db, sql, {QStringLiteral("a")}, asked, [&](const dbraw::Statement& row) {
            expected.keys.push_back(row.int64(0));
            expected.values.push_back(ContactSortValue::read(row, 1));
        });
        QVERIFY(keys.isEmpty() || !expected.keys.empty());
        for (const bool withValues : {false, true}) {
            const WrittenMatches read =
                ReadWrittenMatches(path, sql, {QStringLiteral("a")}, asked, readers, withValues);
            QCOMPARE(read.keys, expected.keys);
            QCOMPARE(read.values.size(), withValues ? expected.values.size() : size_t(0));
            for (size_t i = 0; i < read.values.size(); ++i) {
                QVERIFY2(read.values[i].type == expected.values[i].type
                             && CompareContactSortValues(read.values[i], expected.values[i]) == 0,
                         qPrintable(QStringLiteral("the sort value of key %1").arg(read.keys[i])));
            }
        }
        QVERIFY_THROWS_EXCEPTION(std::exception, ReadWrittenMatches(dir.filePath(QStringLiteral("gone.sqlite")), sql,
                                                                    {QStringLiteral("a")}, asked, readers, true));
    }
};

ORV_TEST_MAIN(TestMatchSet)
#include "test_match_set.moc"
