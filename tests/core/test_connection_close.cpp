// Replacing the log's connection closes the old one, also after a search
// (the search index's module keeps statements of its own on it); one that
// still has a statement of the program's is left open and logged. At the
// program's end after a quit signal the close leaves the write-ahead log.
#include "GeneratedLog.h"
#include "TestMain.h"

#include "core/App.h"
#include "core/modLog.h"
#include "core/modPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <SQLiteCpp/Statement.h>

class TestConnectionClose : public QObject {
    Q_OBJECT

    QString mFile;

    // Opens a small log in WAL mode with a search run on it: the WAL file
    // lasts as long as a connection is open.
    void openSearchedLog()
    {
        mFile = QDir(modPaths::GetAppDataFolder()).filePath(QStringLiteral("close.sqlite"));
        testsupport::GenerateLog(mFile, 50);
        App().openDb(mFile);
        App().db()->exec("PRAGMA journal_mode=WAL");
        App().db()->exec("UPDATE Contacts SET Comment = 'x' WHERE PriKey = 1");
        SQLite::Statement search(*App().db(), "SELECT COUNT(*) FROM ContactsSearch WHERE ContactsSearch MATCH 'tnx'");
        QVERIFY(search.executeStep());
        QVERIFY(QFileInfo::exists(mFile + QStringLiteral("-wal")));
    }

    static QByteArray logText()
    {
        QFile log(modLog::GetLogFile());
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

private Q_SLOTS:
    void closedAfterASearch()
    {
        openSearchedLog();
        const qsizetype logged = logText().size();
        App().setDb(nullptr);
        QVERIFY(!QFileInfo::exists(mFile + QStringLiteral("-wal")));
        QVERIFY(!logText().mid(logged).contains("still had prepared statements"));
    }

    // The program's end closes the log's connection. After a quit signal
    // it leaves the write-ahead log as it is (copying a large import's
    // into the file took seconds): the next open reads every contact
    // committed in it, and the log is sound. An ordinary end copies it into
    // the file and removes it.
    void endAfterAQuitLeavesTheWriteAheadLog_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::newRow("after a quit signal") << true;
        QTest::newRow("an ordinary end") << false;
    }

    void endAfterAQuitLeavesTheWriteAheadLog()
    {
        QFETCH(bool, quit);
        openSearchedLog();
        App().db()->exec("PRAGMA wal_checkpoint(TRUNCATE)");
        App().db()->exec("PRAGMA wal_autocheckpoint=0");
        App().db()->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                         "INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, My_Call) "
                         "SELECT 'Q' || i || 'X', '2024-02-01', '12:00', '20M', 'SSB', 'W1AW' FROM n");
        const QString wal = mFile + QStringLiteral("-wal");
        const qint64 walBytes = QFileInfo(wal).size();
        QVERIFY(walBytes > 0);
        // What the file holds without its log.
        const auto inTheFile = [this] {
            SQLite::Database file((QUrl::fromLocalFile(mFile).toString() + QStringLiteral("?immutable=1")).toStdString(),
                                  SQLite::OPEN_READONLY | SQLite::OPEN_URI);
            return file.execAndGet("SELECT COUNT(*) FROM Contacts").getInt64();
        };
        QCOMPARE(inTheFile(), 50);

        App().mQuitting = quit;
        App().closeDbAtEnd();
        App().mQuitting = false;
        QVERIFY(!App().db());
        QCOMPARE(QFileInfo(wal).size(), quit ? walBytes : 0);
        QCOMPARE(inTheFile(), quit ? 50 : 3050);
        SQLite::Database next(mFile.toStdString(), SQLite::OPEN_READWRITE);
        QCOMPARE(next.execAndGet("SELECT COUNT(*) FROM Contacts").getInt64(), 3050);
        QCOMPARE(next.execAndGet("PRAGMA integrity_check").getString(), std::string("ok"));
    }

    void leftOpenWhileTheProgramHoldsAStatement()
    {
        openSearchedLog();
        const qsizetype logged = logText().size();
        SQLite::Statement held(*App().db(), "SELECT PriKey FROM Contacts");
        QVERIFY(held.executeStep());
        App().setDb(nullptr);
        QVERIFY(QFileInfo::exists(mFile + QStringLiteral("-wal")));
        QVERIFY(logText().mid(logged).contains("still had prepared statements"));
    }
};

ORV_TEST_MAIN(TestConnectionClose)
#include "test_connection_close.moc"
