// The other program the live-log tests use: it sees this process's shared
// lock on a log while a connection holds it, and sees it gone once a
// descriptor opened on the file by path is closed, after which its own read
// deletes the write-ahead log under the connection; it reports its failures.
#include "LogOutsider.h"
#include "TestMain.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>

class TestLogOutsider : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lockSeenUntilARawOpenDropsIt()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.sqlite"));
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("PRAGMA journal_mode=WAL");
        db.exec("CREATE TABLE t (x)");
        QCOMPARE(testsupport::SharedLockOf(path), QStringLiteral("held"));

        // SQLite's own second connection in this process shares the locks:
        // its close drops none.
        {
            SQLite::Database second(path.toStdString(), SQLite::OPEN_READONLY);
            second.execAndGet("SELECT COUNT(*) FROM t");
        }
        QVERIFY(testsupport::OutsideWrite(path, "INSERT INTO t VALUES (1)"));
        QCOMPARE(testsupport::SharedLockOf(path), QStringLiteral("held"));
        QVERIFY(QFileInfo::exists(path + QStringLiteral("-wal")));

        {
            QFile raw(path);
            QVERIFY(raw.open(QIODevice::ReadOnly));
        }
        QCOMPARE(testsupport::SharedLockOf(path), QStringLiteral("free"));
        QCOMPARE(testsupport::OutsideRead(path, "SELECT COUNT(*) FROM t"), QStringList{"1"});
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-wal")));
    }

    void failuresAreReported()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("missing.sqlite"));
        const QString lock = testsupport::SharedLockOf(missing);
        QVERIFY2(lock.startsWith(QLatin1String("failed: ")), qPrintable(lock));
        const QStringList read = testsupport::OutsideRead(missing, "SELECT 1");
        QCOMPARE(read.size(), 1);
        QVERIFY2(read[0].startsWith(QLatin1String("failed: ")) && read[0].contains("no such database"),
                 qPrintable(read[0]));
        QVERIFY(!QFileInfo::exists(missing));

        const QString path = dir.filePath(QStringLiteral("log.sqlite"));
        SQLite::Database(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE).exec("CREATE TABLE t (x)");
        QCOMPARE(testsupport::SharedLockOf(path), QStringLiteral("free"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("another program's write failed: .*no such table: u"));
        QVERIFY(!testsupport::OutsideWrite(path, "INSERT INTO u VALUES (1)"));
    }
};

ORV_TEST_MAIN(TestLogOutsider)
#include "test_log_outsider.moc"
