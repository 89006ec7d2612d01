// The older swaps, kept for the key compaction: they move the files without
// verification and switch the new connection back to WAL. Unlike their
// first form they never delete what holds data: a write-ahead log with
// content, or a backup that was there before the swap, stops them instead.
#include "mainwindow/Window1.h"

#include "core/App.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "database/DbFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <SQLiteCpp/Database.h>
#include <stdexcept>

namespace {

QString sibling(const QString& inFolderOf, const QString& nameOf)
{
    return QFileInfo(inFolderOf).dir().filePath(QFileInfo(nameOf).fileName());
}

// A write-ahead log that still holds pages is part of its database.
void refuseUnsavedLog(const QString& databaseFile)
{
    const QFileInfo wal(databaseFile + QStringLiteral("-wal"));
    if (wal.exists() && wal.size() > 0)
        throw std::runtime_error(
            QStringLiteral("%1 holds changes that are not in its database yet; nothing was moved.")
                .arg(QDir::toNativeSeparators(wal.filePath()))
                .toStdString());
}

void refuseForeignBackup(const QString& backupFile)
{
    if (QFileInfo::exists(backupFile))
        throw std::runtime_error(QStringLiteral("%1 already exists and was kept.")
                                     .arg(QDir::toNativeSeparators(backupFile))
                                     .toStdString());
}

// One attempt of the move: side files cleared, the live file kept under the
// backup name, the new file put at target.
void moveIntoPlace(Window1& w, const QString& live, const QString& fresh, const QString& backup,
                   const QString& target, bool& backupIsOurs)
{
    for (const QString& file : {live, fresh, backup}) {
        w.DeleteSQLiteSidecars(file);
        refuseUnsavedLog(file);
    }
    if (!backupIsOurs)
        refuseForeignBackup(backup);
    if (target != live) {
        if (QFileInfo::exists(live)) {
            dbfiles::MoveFile(live, backup);
            backupIsOurs = true;
        }
        dbfiles::MoveFile(fresh, target);
        return;
    }
    // The live name is never missing: the original gets the backup name as
    // a second name, then the new file replaces the live name in one step.
    if (!backupIsOurs && QFileInfo::exists(live)) {
        dbfiles::KeepUnderSecondName(live, backup);
        backupIsOurs = true;
    }
    dbfiles::RenameOver(fresh, target);
}

// Connects App.db to the swapped-in file, back in WAL; on failure shows
// failurePrefix with the connection's error and answers false.
bool connectSwapped(Window1& w, const QString& file, const QString& failurePrefix)
{
    std::unique_ptr<SQLite::Database> db;
    try {
        db = dbfiles::OpenExisting(file);
    } catch (const DbError& e) {
        ui::Message(failurePrefix + errorText(e), &w);
        return false;
    }
    try {
        db->exec("PRAGMA journal_mode=WAL;");
        Application::useLivePageCache(*db);
    } catch (const DbError& e) {
        modLog::Write(QStringLiteral("Could not re-enable WAL after rebuild: ") + errorText(e));
    }
    App().setDb(std::move(db));
    return true;
}

} // namespace

void Window1::DeleteSQLiteSidecars(const QString& file)
{
    if (file.isEmpty() || QFileInfo(file).absolutePath().isEmpty())
        return;
    const QString wal = sibling(file, file) + QStringLiteral("-wal");
    if (QFileInfo::exists(wal) && QFileInfo(wal).size() == 0)
        QFile::remove(wal);
    // The shared-memory index holds no data: SQLite rebuilds it from the log.
    const QString shm = sibling(file, file) + QStringLiteral("-shm");
    if (QFileInfo::exists(shm))
        QFile::remove(shm);
}

bool Window1::FinishRebuildSwapWindows()
{
    if (!mRebuildInProgress)
        return false;
    try {
        if (mRebuildOldFile.isEmpty() && App().db())
            mRebuildOldFile = dbfiles::DatabaseFileOf(App().db());
        if (!mRebuildOldFile.isEmpty()) {
            const QDir folder = QFileInfo(mRebuildOldFile).dir();
            if (mRebuildNewFile.isEmpty())
                mRebuildNewFile = folder.filePath(QStringLiteral("rebuild_tmp.sqlite"));
            if (mRebuildBakFile.isEmpty())
                mRebuildBakFile = folder.filePath(QStringLiteral("backup_before_rebuild.sqlite"));
        }
        if (mRebuildOldFile.isEmpty() || mRebuildBakFile.isEmpty() || mRebuildNewFile.isEmpty()) {
            QString text = QStringLiteral("Finish failed:\n");
            if (mRebuildOldFile.isEmpty())
                text += QStringLiteral("mRebuildOldFile is Nil\n");
            if (mRebuildBakFile.isEmpty())
                text += QStringLiteral("mRebuildBakFile is Nil\n");
            if (mRebuildNewFile.isEmpty())
                text += QStringLiteral("mRebuildNewFile is Nil\n");
            ui::Message(text, this);
            return false;
        }
        if (!QFileInfo::exists(mRebuildNewFile)) {
            ui::Message(QStringLiteral("Finish failed:\nRebuilt database file not found.\n")
                            + QDir::toNativeSeparators(mRebuildNewFile),
                        this);
            return false;
        }
        QCoreApplication::processEvents();

        const QString live = sibling(mRebuildOldFile, mRebuildOldFile);
        const QString backup = sibling(mRebuildOldFile, mRebuildBakFile);
        const QString fresh = sibling(mRebuildOldFile, mRebuildNewFile);
        // A backup made by an earlier attempt of this swap holds the original
        // database: later attempts keep it.
        bool backupIsOurs = false;
        bool moved = false;
        for (int attempt = 1; attempt <= 5 && !moved; ++attempt) {
            try {
                moveIntoPlace(*this, live, fresh, backup, live, backupIsOurs);
                moved = true;
            } catch (const FileError&) {
                QCoreApplication::processEvents();
            }
        }
        if (!moved) {
            // The backup name this swap gave the live file is no backup.
            if (backupIsOurs && QFileInfo::exists(live))
                QFile::remove(backup);
            ui::Message(QStringLiteral("File swap failed:\nWindows still reports the database file is in use."),
                        this);
            return false;
        }

        if (!connectSwapped(*this, live, QStringLiteral("Could not reconnect rebuilt database: ")))
            return false;
        mRebuildOldFile = live;
        mRebuildBakFile = backup;
        mRebuildNewFile.clear();
        return true;
    } catch (const std::exception& e) {
        ui::Message(QStringLiteral("Finish failed:\n") + errorText(e), this);
        return false;
    }
}

bool Window1::FinishRebuildSwapGeneric()
{
    if (mRebuildOldFile.isEmpty() || mRebuildBakFile.isEmpty() || mRebuildNewFile.isEmpty()) {
        ui::Message(QStringLiteral("Finish failed:\nOne or more rebuild file references are missing."),
                    this);
        return false;
    }
    try {
        if (!QFileInfo::exists(mRebuildNewFile)) {
            ui::Message(QStringLiteral("Finish failed:\nRebuilt database file not found."), this);
            return false;
        }
        const QString target = sibling(mRebuildBakFile, mRebuildOldFile);
        bool backupIsOurs = false;
        moveIntoPlace(*this, mRebuildOldFile, mRebuildNewFile, mRebuildBakFile, target, backupIsOurs);

        if (!connectSwapped(*this, target, QStringLiteral("Reconnect failed:\n")))
            return false;
        mRebuildOldFile = target;
        mRebuildNewFile.clear();
        return true;
    } catch (const std::exception& e) {
        ui::Message(QStringLiteral("Finish failed:\n") + errorText(e), this);
        return false;
    }
}
