// Replacing the log's connection closes the old one, also after a search
// (the search index's module keeps statements of its own on it); one that
// still has a statement of the program's is left open and logged.
#include "GeneratedLog.h"
#include "TestMain.h"

#include "core/App.h"
#include "core/modLog.h"
#include "core/modPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
