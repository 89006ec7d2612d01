#pragma once
// The application object: brings the program up through its named start-up
// stages and down again, keeps a single running copy, and owns the one
// connection to the contacts database. Reach it through App().
#include <QApplication>
#include <QString>
#include <functional>
#include <memory>

class LockFile;
namespace startupbackup {
class Job;
}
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
    // Installs a connection; the one it replaces is closed (closeDb).
    void setDb(std::unique_ptr<SQLite::Database> db);
    // The page cache of the log's live connection. It reads the file, so a
    // connection being put back untouched after a failed swap goes without.
    static void useLivePageCache(SQLite::Database& db);
    // Removes the connection and hands it over (after dbReleasing).
    std::unique_ptr<SQLite::Database> takeDb();
    // Closes a connection that is no longer installed. A connection that
    // still has prepared statements can't be closed without ending the
    // program, so it is left open (and logged) instead.
    static void closeDb(std::unique_ptr<SQLite::Database> db);
    // Closes the connection as the program ends (the application object's
    // destructor): after a quit signal without copying the write-ahead log
    // into the file first.
    void closeDbAtEnd();
    // Opens a new connection on the given file with the program's
    // connection settings and installs it. Without `create` the file must
    // already be an SQLite database (a file that is not one is refused).
    // Throws DbError; the previous connection is kept on failure.
    void openDb(const QString& path, bool create = true);
    // Whether `path` leads to the open log's file or one of its side files.
    // Those are SQLite's while the connection is open: a descriptor the
    // program opened on one by path would, once closed, drop SQLite's locks.
    bool isLiveLogFile(const QString& path) const;
    // Rises each time the connection is installed, replaced or removed, so
    // a cache of prepared statements can tell that its connection is gone.
    quint64 dbGeneration() const { return mDbGeneration; }

Q_SIGNALS:
    // Emitted just before the connection is replaced or removed: whoever
    // keeps prepared statements on it finalizes them now, since SQLite
    // cannot close a connection that still has statements.
    void dbReleasing();
    // The startup backup has ended (made, skipped, failed or abandoned) and
    // its lines are in the debug log.
    void startupBackupFinished();

public:
    // The single-instance lock file's path (empty until start-up sets it).
    QString mLockFile;

    // Start-up: the 21 stages. Returns false when the program must end (the
    // due message has been shown).
    bool Event_Opening();
    // The closing step: removes the lock file this copy holds.
    void Event_Closing();
    // SIGTERM, SIGINT and SIGHUP end the program through QuitOnSignal.
    void InstallQuitSignals();
    // Ends the program at the system's request: the long jobs stop (an
    // import keeps what it read), every window closes without asking (an
    // unsaved entry is dropped and logged), and the event loops end.
    void QuitOnSignal();
    // Set from the quit signal on: close guards and questions let every
    // window go.
    bool mQuitting = false;
    // Two test-mode log lines about an error nothing caught; returns false
    // (not handled), so the standard handling reports it and ends the run.
    bool Event_UnhandledException(const std::exception& error);
    // Run as the menu bar is used, before a menu opens.
    void Event_MenuBarSelected();

    // Menu commands of the application core; each returns true (handled).
    bool _mnuSortByDateTime_Action();
    bool _mnuItemSaveSysFiles_Action();
    bool _mnuItemRestoreSetupFile_Action();
    bool _mnuShowFileLoc_Action();

    // The other menu commands (menus/AppCommands_*.cpp), one per command item
    // of the menu bar, named after it; each returns the handled flag.
    // File, POTA and Edit.
    bool _mnuItemImport_Action();
    bool _ExportADIFWholeLog_Action();
    bool _ExportADIFSelectedRecords_Action();
    bool _ExportADIFRectoRec_Action();
    bool _FileItemExportCSV_Action();
    bool _mnuItemClearRecords_Action();
    bool _mnuItemQuit_Action();
    bool _mnuLogger_Action();
    bool _mnuAnalysis_Action();
    bool _UpdatePOTAParksDatabase_Action();
    bool _mnuSelectAll_Action();
    bool _mnuEditSelectedRecords_Action();
    bool _mnuItemDatabaseEditor_Action();
    bool _mnuResetQSLStatus_Action();
    // Cards, Setup and Logs.
    bool _mnuItemSendemail_Action();
    bool _mnuItemClearFlag_Action();
    bool _mnuItemSetSentFlag_Action();
    bool _mnuItemSaveAs_Action();
    bool _mnuItemPrint_Action();
    bool _mnuItemOneTimeTest_Action();
    bool _mnuItemManUalEmailEntry_Action();
    bool _mnuItemQRZData_Action();
    bool _mnuItemAddBlacklist_Action();
    bool _mnuItemDeleteBlackList_Action();
    bool _mnuitemOpenSetupWindow_Action();
    bool _mnuItemEditMessageBody_Action();
    bool _mnuItemBlacklistMaint_Action();
    bool _mnuItemView_Action();
    bool _mnuLogsSendLogFile_Action();
    bool _mnuItemClear_Action();
    // Logbook Sync, Tools and Help.
    bool _mnuUploadsQRZLogbook_Action();
    bool _mnuUploadsLotW_Action();
    bool _mnuUploadsClubLog_Action();
    bool _mnuItemViewHistory_Action();
    bool _mnuItemBulkClearFlag_Action();
    bool _mnuItemBulkSetFlag_Action();
    bool _ToolsMapADIF_Action();
    bool _ToolsMapSelected_Action();
    bool _mnuWebtools_Action();
    bool _mnuToolsRditCardLayout_Action();
    bool _mnuToolsEditCurrentCardLayout_Action();
    bool _mnuItemUsersManual_Action();
    bool _mnuItemQSOFlagLegend_Action();
    bool _mnuItemGlobalVarables_Action();
    bool _mnuItemWebsite_Action();
    bool _mnuItemCheckForUpdates_Action();
    bool _mnuItemAbout_Action();

    // The startup backup of the contacts database.
    void ReopenMainDatabase(const QString& databaseFile);
    // `protect`, when given, is never deleted, wherever its name sorts: the
    // backup just made and verified (a clock set back gives it an old name).
    void PruneOldDatabaseBackups(const QString& backupFolder, qint64 keep, const QString& protect = {});
    // -1 when a goes first (the greater name), 1 when b does; a missing
    // (empty) item goes last.
    static qint64 CompareBackupNamesDescending(const QString& a, const QString& b);
    // Starts the startup backup beside the window and returns; it ends on
    // its own (startupBackupFinished) or through FinishStartupBackup.
    void CreateStartupDatabaseBackup();
    bool StartupBackupRunning() const { return bool(mStartupBackup); }
    // Waits for a running startup backup and writes its lines. With
    // `abandon` it stops at its next step with nothing named or pruned (the
    // connection is about to be replaced); without it, it completes (the
    // program is closing), unless a quit signal came: that stops it too.
    void FinishStartupBackup(bool abandon);
    // For messages about a database that cannot be opened or read: where the
    // startup backups are and the newest one that passes SQLite's check
    // (its path also in `newestGood`, empty when there is none).
    QString BackupAdvice(QString* newestGood = nullptr);
    // Keeps that backup from every later pruning (the log it was made of is
    // lost); false, with a debug-log line, when that cannot be recorded.
    bool KeepStartupBackup(const QString& backup);

    // The full report of an error (message and call stack), written to the
    // debug log and shown; returns false.
    bool UnhandledException(const std::exception& error);
    void CloseMacColorPanel() {}

    // The name of the start-up stage in progress.
    const QString& stageText() const { return mStageText; }
    // Called as each start-up stage begins, with its number and text (tests
    // inject failures through it; the start-up benchmark times the stages).
    std::function<void(int stage, const QString& text)> stageHook;

    // Exceptions never cross the event loop: anything a handler lets escape
    // ends here.
    bool notify(QObject* receiver, QEvent* event) override;

private:
    void writeStartupBanner();
    // Where the backups that no pruning deletes are listed.
    static QString keptBackupsFile();
    // A file of the startup backup's in the data folder; empty without one.
    static QString dataFolderFile(const QString& name);
    // After a startup backup failed its check: tells the operator when the
    // database itself is damaged (its own check's verdict, "ok" when it
    // passes), with where the good backups are.
    void warnIfLiveDatabaseDamaged(const QString& problem);
    // The standard handling of an error nothing caught: report, then end.
    void endAfterUnhandled(const std::exception* error);

    std::unique_ptr<SQLite::Database> mDb;
    quint64 mDbGeneration = 0;
    std::unique_ptr<LockFile> mLock;
    std::unique_ptr<startupbackup::Job> mStartupBackup;
    QString mStageText;
};

Application& App();
