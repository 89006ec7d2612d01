// The startup backup: at every start the contacts database is copied into
// the backup root's "Database" folder, unless it is unchanged since the
// newest good backup, and the five newest copies are kept. A copy counts
// only when SQLite's quick check passes on it: a damaged database never
// pushes the good backups out, and neither does a log started anew after
// the operator's was lost (its newest good backup is kept). The work runs
// beside the window (startupbackup::Job); nothing here stops the start-up,
// and failures go to the debug log.
#include "core/App.h"

#include "core/Errors.h"
#include "core/FileOps.h"
#include "core/StartupBackupJob.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "core/modPaths.h"
#include "core/modSettings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <stdexcept>

namespace {

void logForced(const QString& line) { modLog::TryWrite(line, true); }

// Makes the backup folder (request.folder) and fills in the name the
// backup of the live database (request.databaseFile) gets in it, or says in
// the debug log why no backup is made and returns false.
bool prepareBackup(startupbackup::Request& request)
{
    if (modSettings::DefaultBULoc.trimmed().isEmpty()) {
        logForced(QStringLiteral("Startup backup skipped: backup location not set."));
        return false;
    }
    if (request.databaseFile.isEmpty() || !QFileInfo::exists(request.databaseFile))
        return false;
    try {
        if (modPaths::GetDatabaseBackupFolder().isEmpty()) {
            logForced(QStringLiteral("Startup backup skipped: backup folder could not be resolved."));
            return false;
        }
        if (!QFileInfo::exists(request.folder))
            fileops::MakeFolder(request.folder);
    } catch (const FileError& e) {
        logForced(QStringLiteral("Startup backup skipped due to file error ") + QString::number(e.number())
                  + QStringLiteral(": ") + e.message());
        return false;
    } catch (const std::exception& e) {
        logForced(QStringLiteral("Startup backup skipped due to unexpected error 0: ") + errorText(e));
        return false;
    }
    request.target = QDir(request.folder).filePath(startupbackup::BackupNameAt(QDateTime::currentDateTime()));
    return true;
}

} // namespace

void Application::CreateStartupDatabaseBackup()
{
    // One backup at a time: one still running completes first.
    FinishStartupBackup(false);

    startupbackup::Request request;
    request.testMode = modSettings::TestMode;
    request.factsFile = dataFolderFile(QStringLiteral("StartupBackup.facts"));
    request.keptFile = keptBackupsFile();
    request.unfinishedFile = dataFolderFile(QStringLiteral("StartupBackup.unfinished"));
    // What it removes is logged as it goes, from its own thread.
    request.logAtOnce = logForced;
    // Known also when no backup is made: no leftover's removal may reach it.
    if (SQLite::Database* live = db())
        request.databaseFile = QString::fromStdString(live->getFilename());
    // Known also when it cannot be reached now: what the last copies left
    // is removed only in a backup folder.
    request.folder = modPaths::DatabaseBackupFolderPath();
    if (!prepareBackup(request)) {
        // What unfinished copies left is removed even so, wherever the last
        // backup location put it.
        if (request.unfinishedFile.isEmpty() || !QFileInfo::exists(request.unfinishedFile))
            return;
        request.target.clear();
    }
    // The removal of leftovers, the copy, its check, its naming and the
    // pruning run on a thread of their own; the result comes back through
    // the event loop.
    mStartupBackup = std::make_unique<startupbackup::Job>(request, [this] {
        QMetaObject::invokeMethod(this, [this] {
            if (mStartupBackup && mStartupBackup->finished())
                FinishStartupBackup(false);
        }, Qt::QueuedConnection);
    });
}

void Application::FinishStartupBackup(bool abandon)
{
    if (!mStartupBackup)
        return;
    const startupbackup::Result result = mStartupBackup->finish(abandon);
    mStartupBackup.reset();
    for (const QString& line : result.logLines)
        logForced(line);
    if (result.outcome == startupbackup::Result::Outcome::CheckFailed)
        warnIfLiveDatabaseDamaged(result.liveProblem);
    Q_EMIT startupBackupFinished();
}

void Application::warnIfLiveDatabaseDamaged(const QString& problem)
{
    if (problem == QLatin1String("ok")) {
        logForced(QStringLiteral("The database itself passes its check: only the copy was faulty."));
        return;
    }
    logForced(QStringLiteral("The contacts database fails its integrity check: ") + problem);
    ui::Message(QStringLiteral("The contacts database failed its integrity check at start-up:\n")
                + problem
                + QStringLiteral("\n\nNo startup backup was made of it, and no older backup was "
                                 "deleted.\n\n")
                + BackupAdvice());
}

QString Application::BackupAdvice(QString* newestGood)
{
    const QString root = modSettings::DefaultBULoc.trimmed();
    if (root.isEmpty())
        return QStringLiteral("No backup location is set, so there are no startup backups.");
    const QString folder = modPaths::DatabaseBackupFolderPath();
    const QString text = QStringLiteral("Startup backups are kept in:\n") + QDir::toNativeSeparators(folder)
                         + QLatin1Char('\n');
    const QString backup = startupbackup::NewestGoodBackup(folder);
    if (newestGood)
        *newestGood = backup;
    if (backup.isEmpty())
        return text + QStringLiteral("None of them passes its check.");
    return text + QStringLiteral("The newest backup that passes its check is:\n") + QFileInfo(backup).fileName();
}

bool Application::KeepStartupBackup(const QString& backup)
{
    const QString file = keptBackupsFile();
    QStringList log;
    const bool kept = !file.isEmpty() && startupbackup::KeepBackup(file, backup, log);
    for (const QString& line : std::as_const(log))
        logForced(line);
    if (kept)
        return true;
    logForced(QStringLiteral("The startup backup ") + QDir::toNativeSeparators(backup)
              + QStringLiteral(" could not be marked to be kept: later backups may push it out."));
    return false;
}

QString Application::keptBackupsFile() { return dataFolderFile(QStringLiteral("StartupBackup.kept")); }

QString Application::dataFolderFile(const QString& name)
{
    const QString appFolder = modPaths::GetAppDataFolder();
    return appFolder.isEmpty() ? QString() : QDir(appFolder).filePath(name);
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

void Application::PruneOldDatabaseBackups(const QString& backupFolder, qint64 keep,
                                          const QString& protect)
{
    startupbackup::PruneBackups(backupFolder, keep, {protect}, logForced);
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
