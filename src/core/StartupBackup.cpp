// The startup backup: at every start the contacts database is copied into
// the backup root's "Database" folder, and the five newest copies are kept.
// A copy counts only when SQLite's quick check passes on it: a damaged
// database never pushes the good backups out. Nothing here stops the
// start-up; failures go to the debug log.
#include "core/App.h"

#include "core/Errors.h"
#include "core/FileOps.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "core/modPaths.h"
#include "core/modSettings.h"
#include "database/DbFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <stdexcept>

namespace {

const QString kPrefix = QStringLiteral("StartupBackup_Orvandel_");

void logForced(const QString& line) { modLog::TryWrite(line, true); }

bool isStartupBackupName(const QString& name)
{
    return name.startsWith(kPrefix, Qt::CaseInsensitive)
           && name.right(7).toLower() == QLatin1String(".sqlite");
}

// The copy failed SQLite's check; it is discarded, never counted.
struct CopyCheckFailed : std::runtime_error {
    explicit CopyCheckFailed(const QString& problem)
        : std::runtime_error(problem.toStdString()), problem(problem)
    {
    }
    QString problem;
};

// What copies cut short by a kill left: their temporary files.
void removeUnfinishedCopies(const QString& folder)
{
    const QDir dir(folder);
    for (const QString& name : dir.entryList({kPrefix + QStringLiteral("*")}, QDir::Files | QDir::Hidden)) {
        const QString target = name.left(name.size() - 7);
        if (isStartupBackupName(target) && fileops::IsCopyLeftover(name, target))
            QFile::remove(dir.filePath(name));
    }
}

// The startup backups in the folder, newest name first.
QStringList startupBackups(const QString& folder)
{
    QStringList backups;
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        if (isStartupBackupName(name))
            backups << dir.filePath(name);
    std::sort(backups.begin(), backups.end(), [](const QString& a, const QString& b) {
        return Application::CompareBackupNamesDescending(a, b) < 0;
    });
    return backups;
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
    bool copyFailedCheck = false;
    QString folder;
    QString target;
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
        target = QDir(folder).filePath(name);
        removeUnfinishedCopies(folder);
        closeMainDatabase();
        closed = true;
        fileops::CopyFile(databaseFile, target, [](const QString& copy) {
            const dbfiles::Health health = dbfiles::CheckDatabase(copy, false);
            if (!health.ok())
                throw CopyCheckFailed(health.problem);
        });
        created = true;
    } catch (const CopyCheckFailed& e) {
        copyFailedCheck = true;
        logForced(QStringLiteral("Startup backup discarded: the copy failed its integrity check (")
                  + e.problem + QStringLiteral("). No older backup was deleted."));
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

    if (copyFailedCheck)
        warnIfLiveDatabaseDamaged(databaseFile);

    if (created) {
        if (modSettings::TestMode)
            logForced(QStringLiteral("Pruning folder: ") + QDir::toNativeSeparators(folder));
        try {
            PruneOldDatabaseBackups(folder, 5, target);
        } catch (const FileError& e) {
            logForced(QStringLiteral("Startup backup was created, but old backups could not be "
                                     "pruned. Error ")
                      + QString::number(e.number()) + QStringLiteral(": ") + e.message());
        } catch (const std::exception& e) {
            logForced(QStringLiteral("Startup backup was created, but pruning failed: ") + errorText(e));
        }
    }
}

void Application::warnIfLiveDatabaseDamaged(const QString& databaseFile)
{
    SQLite::Database* db = this->db();
    if (!db || dbfiles::DatabaseFileOf(db) != QFileInfo(databaseFile).absoluteFilePath())
        return;
    QString problem;
    try {
        SQLite::Statement check(*db, "PRAGMA quick_check(1)");
        problem = check.executeStep() ? QString::fromUtf8(check.getColumn(0).getText()) : QString();
    } catch (const std::exception& e) {
        problem = errorText(e);
    }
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

QString Application::BackupAdvice()
{
    const QString root = modSettings::DefaultBULoc.trimmed();
    if (root.isEmpty())
        return QStringLiteral("No backup location is set, so there are no startup backups.");
    const QString folder = QDir(QDir::fromNativeSeparators(modSettings::DefaultBULoc)).filePath(QStringLiteral("Database"));
    QString text = QStringLiteral("Startup backups are kept in:\n") + QDir::toNativeSeparators(folder)
                   + QLatin1Char('\n');
    for (const QString& backup : startupBackups(folder)) {
        if (dbfiles::CheckDatabase(backup).ok())
            return text + QStringLiteral("The newest backup that passes its check is:\n")
                   + QFileInfo(backup).fileName();
    }
    return text + QStringLiteral("None of them passes its check.");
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
    if (backupFolder.isEmpty() || !QFileInfo::exists(backupFolder))
        return;
    QStringList backups = startupBackups(backupFolder);
    // The protected one always stays and counts among those kept.
    const bool protectedHere = !protect.isEmpty()
                               && backups.removeIf([&](const QString& b) {
                                      return QFileInfo(b) == QFileInfo(protect);
                                  }) > 0;
    const qint64 othersKept = protectedHere ? qMax<qint64>(0, keep - 1) : keep;
    if (backups.size() <= othersKept)
        return;
    for (qsizetype i = othersKept; i < backups.size(); ++i) {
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
