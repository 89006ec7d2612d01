#pragma once
// The application object: brings the program up through its named start-up
// stages and down again, and owns the one connection to the contacts
// database. Reach it through App().
#include <QApplication>
#include <QString>
#include <memory>

namespace SQLite {
class Database;
}

class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);
    ~Application() override;

    // The one connection to the contacts database, or nullptr when absent.
    // Take it at the moment of use: the startup backup and the rebuild
    // replace it, so never keep the pointer.
    SQLite::Database* db() const { return mDb.get(); }
    void setDb(std::unique_ptr<SQLite::Database> db);
    std::unique_ptr<SQLite::Database> takeDb();
    // Opens a new connection on the given file (read-write, created when
    // missing) with the program's connection settings, and installs it.
    void openDb(const QString& path);
    // Rises each time the connection is installed, replaced or removed, so
    // a cache of prepared statements can tell that its connection is gone.
    quint64 dbGeneration() const { return mDbGeneration; }

Q_SIGNALS:
    // Emitted just before the connection is replaced or removed: whoever
    // keeps prepared statements on it finalizes them now, since SQLite
    // cannot close a connection that still has statements.
    void dbReleasing();

public:

    // The single-instance lock file (empty when not set).
    QString mLockFile;

    // Start-up: returns false when the program must end (a message has been
    // shown where one is due).
    bool Event_Opening();
    void Event_Closing();
    bool Event_UnhandledException(const std::exception& error);
    void Event_MenuBarSelected();

    void ReopenMainDatabase();
    void PruneOldDatabaseBackups(const QString& backupFolder);
    static bool CompareBackupNamesDescending(const QString& a, const QString& b);
    void CreateStartupDatabaseBackup();
    bool UnhandledException(const std::exception& error);
    void CloseMacColorPanel() {}

    // Exceptions never cross the event loop: anything a handler lets escape
    // ends here.
    bool notify(QObject* receiver, QEvent* event) override;

private:
    std::unique_ptr<SQLite::Database> mDb;
    quint64 mDbGeneration = 0;
};

Application& App();
