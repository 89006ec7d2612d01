// Installs the rebuilt file in the live database's place. The safe swap
// never deletes or overwrites a file holding data: anything in the way stops
// it before the first step, and every failure puts the files back and
// reconnects the original database. The live name is never missing: the
// original gets its backup name as a second name first, then the rebuilt
// file is renamed over the live name in one step, so a kill at any moment
// leaves a whole database under the live name.
#include "mainwindow/Window1.h"

#include "core/App.h"
#include "core/FileOps.h"
#include "core/Ui.h"
#include "database/DbFiles.h"

#include <QDir>
#include <QFileInfo>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <stdexcept>

namespace {

// A failed check of the swap; like any error it leads to the recovery.
struct SwapCheckFailed : std::runtime_error {
    SwapCheckFailed() : std::runtime_error("rebuild swap check failed") {}
};

} // namespace

bool Window1::PrepareRebuildFileForMove(SQLite::Database* db)
{
    if (!db)
        return false;
    // The startup backup's own connection would keep the file busy.
    App().FinishStartupBackup(true);
    SQLite::Statement mode(*db, "PRAGMA journal_mode=DELETE");
    if (!mode.executeStep())
        return false;
    return QString::fromUtf8(mode.getColumn("journal_mode").getText()).trimmed().toUpper()
           == QLatin1String("DELETE");
}

bool Window1::FinishRebuildSwapSafe()
{
    if (mRebuildOldFile.isEmpty() || mRebuildBakFile.isEmpty() || mRebuildNewFile.isEmpty()) {
        ui::Message(QStringLiteral("Rebuild swap stopped: file references are missing."), this);
        return false;
    }

    QString folder;
    QString liveFile;
    QString backupFile;
    QString newFile;
    bool originalMoved = false;
    bool newInstalled = false;
    std::unique_ptr<SQLite::Database> installed;
    try {
        folder = QFileInfo(mRebuildOldFile).absolutePath();
        const QString liveName = QFileInfo(mRebuildOldFile).fileName();
        const QString backupName = QFileInfo(mRebuildBakFile).fileName();
        const QString newName = QFileInfo(mRebuildNewFile).fileName();
        const QDir dir(folder);
        liveFile = dir.filePath(liveName);
        backupFile = dir.filePath(backupName);
        newFile = dir.filePath(newName);

        if (!QFileInfo::exists(liveFile) || !QFileInfo::exists(newFile))
            throw SwapCheckFailed();
        if (QFileInfo::exists(backupFile))
            throw SwapCheckFailed();
        for (const QString& name : {liveName, newName, backupName}) {
            if (dbfiles::HasSideFile(folder, name))
                throw SwapCheckFailed();
        }

        dbfiles::KeepUnderSecondName(liveFile, backupFile);
        originalMoved = true;
        dbfiles::RenameOver(newFile, liveFile);
        newInstalled = true;

        installed = dbfiles::OpenExisting(liveFile);
        SQLite::Statement(*installed, "SELECT QSL_Sent, QSL_Rcvd, My_Call FROM Contacts LIMIT 0")
            .executeStep();
        if (dbfiles::CountContacts(*installed) != mRebuildTotal)
            throw SwapCheckFailed();

        Application::useLivePageCache(*installed);
        App().setDb(std::move(installed));
        mRebuildOldFile = liveFile;
        mRebuildBakFile = backupFile;
        mRebuildNewFile.clear();
        return true;
    } catch (...) {
        installed.reset();
    }

    // Recovery: the error itself is not shown.
    if (folder.isEmpty()) {
        ui::Message(QStringLiteral("Rebuild swap failed before file locations were established."), this);
        return false;
    }
    const QString nativeFolder = QDir::toNativeSeparators(folder);
    try {
        if (newInstalled) {
            dbfiles::KeepUnderSecondName(liveFile, newFile);
            dbfiles::RenameOver(backupFile, liveFile);
        } else if (originalMoved) {
            // Only the second name this swap gave the original goes.
            fileops::RemoveFile(backupFile);
        }
        std::unique_ptr<SQLite::Database> original;
        try {
            original = dbfiles::OpenExisting(liveFile);
        } catch (const SQLite::Exception&) {
            ui::Message(QStringLiteral("Rebuild installation failed, and the original could not "
                                       "reconnect.\nPreserve all database files in:\n")
                            + nativeFolder,
                        this);
            return false;
        }
        App().setDb(std::move(original));
        ui::Message(QStringLiteral("Rebuild installation failed.\nThe original database is connected "
                                   "again.\nNo existing backup was deleted."),
                    this);
    } catch (const std::exception& e) {
        ui::Message(QStringLiteral("Rebuild installation and automatic recovery could not finish.\n"
                                   "Preserve all database files in:\n")
                        + nativeFolder + QLatin1Char('\n') + QString::fromUtf8(e.what()),
                    this);
    }
    return false;
}
