// The startup backup: at every start the contacts database is copied into
// the backup root's "Database" folder, and the five newest copies are kept.
// Nothing here stops the start-up; failures go to the debug log.
#include "core/App.h"

#include "core/Errors.h"
#include "core/FileOps.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "core/modPaths.h"
#include "core/modSettings.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <SQLiteCpp/Database.h>
#include <algorithm>

namespace {

const QString kPrefix = QStringLiteral("StartupBackup_Orvandel_");

void logForced(const QString& line) { modLog::TryWrite(line, true); }

bool isStartupBackupName(const QString& name)
{
    return name.startsWith(kPrefix, Qt::CaseInsensitive)
           && name.right(7).toLower() == QLatin1String(".sqlite");
}

} // namespace

void Application::closeMainDatabase()
{
    // Everything in the WAL goes into the main file first: the copy takes
    // the database file alone.
    if (SQLite::Database* db = this->db())
        db->exec("PRAGMA wal_checkpoint(TRUNCATE);");
    closeDb(takeDb());
}

void Application::CreateStartupDatabaseBackup()
{
    if (modSettings::DefaultBULoc.trimmed().isEmpty()) {
        logForced(QStringLiteral("Startup backup skipped: backup location not set."));
        return;
    }
    SQLite::Database* db = this->db();
    if (!db)
        return;
    const QString databaseFile = QString::fromStdString(db->getFilename());
    if (databaseFile.isEmpty() || !QFileInfo::exists(databaseFile))
        return;

    bool closed = false;
    bool created = false;
    QString folder;
    try {
        folder = modPaths::GetDatabaseBackupFolder();
        if (folder.isEmpty()) {
            logForced(QStringLiteral("Startup backup skipped: backup folder could not be resolved."));
            return;
        }
        if (!QFileInfo::exists(folder))
            fileops::MakeFolder(folder);
        const QString name = kPrefix
                             + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"))
                             + QStringLiteral(".sqlite");
        const QString target = QDir(folder).filePath(name);
        closeMainDatabase();
        closed = true;
        fileops::CopyFile(databaseFile, target);
        created = true;
    } catch (const FileError& e) {
        logForced(QStringLiteral("Startup backup skipped due to file error ")
                  + QString::number(e.number()) + QStringLiteral(": ") + e.message());
    } catch (const DbError& e) {
        logForced(QStringLiteral("Startup backup skipped due to database error: ") + errorText(e));
    } catch (const std::exception& e) {
        logForced(QStringLiteral("Startup backup skipped due to unexpected error 0: ") + errorText(e));
    }

    if (closed) {
        try {
            ReopenMainDatabase(databaseFile);
        } catch (const std::exception& e) {
            logForced(QStringLiteral("Main database could not be reopened after startup backup: ")
                      + errorText(e));
        }
    }

    if (created) {
        if (modSettings::TestMode)
            logForced(QStringLiteral("Pruning folder: ") + QDir::toNativeSeparators(folder));
        try {
            PruneOldDatabaseBackups(folder, 5);
        } catch (const FileError& e) {
            logForced(QStringLiteral("Startup backup was created, but old backups could not be "
                                     "pruned. Error ")
                      + QString::number(e.number()) + QStringLiteral(": ") + e.message());
        } catch (const std::exception& e) {
            logForced(QStringLiteral("Startup backup was created, but pruning failed: ") + errorText(e));
        }
    }
}

void Application::ReopenMainDatabase(const QString& databaseFile)
{
    if (databaseFile.isEmpty() || !QFileInfo::exists(databaseFile))
        return;
    try {
        openDb(databaseFile, false);
    } catch (const DbError& e) {
        ui::Message(QStringLiteral("Could not reopen the database after backup:\n") + errorText(e));
    }
}

void Application::PruneOldDatabaseBackups(const QString& backupFolder, qint64 keep)
{
    if (backupFolder.isEmpty() || !QFileInfo::exists(backupFolder))
        return;
    QStringList backups;
    const QDir dir(backupFolder);
    for (const QString& name :
         dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        if (isStartupBackupName(name))
            backups << dir.filePath(name);
    if (backups.size() <= keep)
        return;
    std::sort(backups.begin(), backups.end(), [](const QString& a, const QString& b) {
        return CompareBackupNamesDescending(a, b) < 0;
    });
    for (qsizetype i = keep; i < backups.size(); ++i) {
        try {
            fileops::RemoveFile(backups[i]);
        } catch (const FileError& e) {
            logForced(QStringLiteral("Prune: delete failed for ") + QFileInfo(backups[i]).fileName()
                      + QStringLiteral(" error: ") + e.message());
        }
    }
}

qint64 Application::CompareBackupNamesDescending(const QString& a, const QString& b)
{
    if (a.isEmpty() && b.isEmpty())
        return 0;
    if (a.isEmpty())
        return 1;
    if (b.isEmpty())
        return -1;
    const int order = QString::compare(QFileInfo(a).fileName(), QFileInfo(b).fileName(),
                                       Qt::CaseInsensitive);
    return order > 0 ? -1 : (order < 0 ? 1 : 0);
}
