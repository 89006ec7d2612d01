/*
 * Works out where the program's folders and fixed files are and makes some of those folders on
 * demand. The database getters build on GetAppDataFolder, and an empty result is handed down the
 * chain to mean there is no such place; RequireAppDataFolder turns it into an exception for
 * callers that can't go on. The backup folder comes from the settings instead. The debug log lives
 * in the application-data folder itself, so failures on the way are logged with TryWrite, which
 * can't throw back into these getters.
 */
#include "core/modPaths.h"

#include "core/Errors.h"
#include "core/FileOps.h"
#include "core/modLog.h"
#include "core/modSettings.h"

#include <QCoreApplication>
#include <cerrno>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace modPaths {
namespace {

// Empty means the real program folder; GetProgramFolder checks this on each call, so a change
// takes effect at once.
QString gProgramFolderForTests;

// Returns the cleaned path of folder/sub/name, or an empty text when sub isn't a directory or the
// file isn't there.
QString existingChild(const QString& folder, const QString& sub, const QString& name)
{
    const QString dir = QDir(folder).filePath(sub);
    if (!QFileInfo(dir).isDir())
        return {};
    const QString file = QDir(dir).filePath(name);
    return QFileInfo::exists(file) ? QDir::cleanPath(file) : QString();
}

QString requireAppDataChild(const QString& name) { return QDir(RequireAppDataFolder()).filePath(name); }

// Only computes the path and touches nothing on disk, so AppDataFolderUnavailable can name the
// folder without trying to make it again.
QString appDataFolderPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("Orvandel"));
}

} // namespace

QString RequireAppDataFolder()
{
    const QString app = GetAppDataFolder();
    if (app.isEmpty())
        throw MissingObjectError(AppDataFolderUnavailable());
    return app;
}

QString AppDataFolderUnavailable()
{
    const QString lead = QStringLiteral("The application data folder is not available: ");
    const QString folder = appDataFolderPath();
    if (folder.isEmpty())
        return lead + QStringLiteral("the system names no per-user data folder.");
    // The nearest step on the way that is there, and what keeps the folder
    // from being made in it.
    QString at = folder;
    int error = 0;
    struct stat st {};
    // Climbs from the wanted folder towards the root until a step exists. If /home/u is a plain
    // file, the steps below it fail with ENOTDIR, then stat succeeds on /home/u and the check
    // after the loop reports that one as not a directory.
    while (::stat(QFile::encodeName(at).constData(), &st) != 0) {
        error = errno;
        const QString up = QFileInfo(at).path();
        // Only a missing step or a non-directory on the way is a reason to climb. Another error,
        // such as a denied search, ends the walk with `at` still naming the step that failed; the
        // root is its own parent and would otherwise loop forever.
        if ((error != ENOENT && error != ENOTDIR) || up == at)
            break;
        at = up;
        // Cleared so that a successful stat on the parent leaves no error from the step below.
        error = 0;
    }
    // The step exists, so the obstacle is the step itself: either it is no directory, or the user
    // lacks the write and search rights needed to make an entry in it. If neither holds, the text
    // gives no reason.
    if (error == 0 && !S_ISDIR(st.st_mode))
        error = ENOTDIR;
    else if (error == 0 && ::access(QFile::encodeName(at).constData(), W_OK | X_OK) != 0)
        error = errno;
    QString text = lead + QDir::toNativeSeparators(folder) + QStringLiteral(" could not be made");
    if (error != 0)
        text += QStringLiteral(" (") + QDir::toNativeSeparators(at) + QStringLiteral(": ")
                + QString::fromLocal8Bit(std::strerror(error)) + u')';
    return text + u'.';
}

QString GetAppDataFolder()
{
    const QString folder = appDataFolderPath();
    if (folder.isEmpty())
        return {};
    const QString base = QFileInfo(folder).path();
    if (QFileInfo::exists(folder))
        return folder;
    // In test mode a failure here logs a line, and finding the log calls this getter once more.
    // That inner failure tries to log too, but modLog's gWriting flag stops it, so the recursion
    // ends after one round.
    try {
        // A fresh account may not have the per-user data folder itself yet;
        // when making it fails, one more try names the reason.
        if (!QFileInfo::exists(base) && !QDir().mkpath(base))
            fileops::MakeFolder(base);
        fileops::MakeFolder(folder);
    } catch (const FileError& e) {
        // Another thread (a line of the debug log) made it meanwhile.
        if (e.number() == EEXIST && QFileInfo(folder).isDir())
            return folder;
        // The log lives in this very folder: the line is usually lost, and
        // a failure to log must not turn into a failure of this getter.
        modLog::TryWrite(QStringLiteral("Could not create app data folder: ") + e.message(), false);
        return {};
    }
    return folder;
}

QString GetDatabaseFolder()
{
    const QString app = GetAppDataFolder();
    if (app.isEmpty())
        return {};
    const QString folder = QDir(app).filePath(QStringLiteral("database"));
    // This call is outside any try block, so its FileError reaches the caller, unlike a failure in
    // GetAppDataFolder, which gives an empty text.
    if (!QFileInfo::exists(folder))
        fileops::MakeFolder(folder);
    return folder;
}

QString GetDatabaseFile()
{
    const QString folder = GetDatabaseFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("Orvandel.sqlite"));
}

QString GetResourceFile(const QString& fileName)
{
    const QString program = GetProgramFolder();
    if (program.isEmpty())
        return {};
    QString found = existingChild(program, QStringLiteral("Orvandel Resources"), fileName);
    if (!found.isEmpty())
        return found;
    // Second place to look: for a program in /a/build this is /a/Assets. It is tried only when the
    // folder beside the program lacks the file.
    QDir parent(program);
    if (!parent.cdUp())
        return {};
    return existingChild(parent.path(), QStringLiteral("Assets"), fileName);
}

QString GetTempFolder() { return QStandardPaths::writableLocation(QStandardPaths::TempLocation); }

QString GetDocumentsFolder()
{
    // A chooser given a folder that does not exist opens in the working
    // folder instead; the home folder is the user's own in any case.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

QString GetBlacklistFile() { return requireAppDataChild(QStringLiteral("Blacklist.txt")); }
QString GetSampleICFFile() { return requireAppDataChild(QStringLiteral("Sample_QSOCard.icf")); }

QString GetDatabaseBackupFolder()
{
    const QString stored = modSettings::DefaultBULoc;
    if (stored.trimmed().isEmpty())
        return {};
    try {
        const QString root = QDir::fromNativeSeparators(stored);
        // The root is made before its "Database" child, so an error names the level that failed.
        if (!QFileInfo::exists(root))
            fileops::MakeFolder(root);
        const QString folder = DatabaseBackupFolderPath();
        if (!QFileInfo::exists(folder))
            fileops::MakeFolder(folder);
        if (modSettings::TestMode) {
            modLog::Write(QStringLiteral("Backup path: ") + stored, true);
            modLog::Write(QStringLiteral("Backup folder resolved successfully."), true);
        }
        // Reached only when both levels exist or were just made; failures caught below end in the
        // empty result at the bottom.
        return folder;
    } catch (const FileError& e) {
        modLog::TryWrite(QStringLiteral("Backup folder unavailable: ") + stored + QStringLiteral("  Error ")
                             + QString::number(e.number()) + QStringLiteral("  ") + e.message(),
                         true);
    } catch (const std::exception& e) {
        modLog::TryWrite(QStringLiteral("Backup folder runtime error: ") + errorText(e), true);
    }
    return {};
}

QString DatabaseBackupFolderPath()
{
    // Must apply the same blank test and the same child name as GetDatabaseBackupFolder, which
    // takes its path from here.
    const QString stored = modSettings::DefaultBULoc;
    if (stored.trimmed().isEmpty())
        return {};
    return QDir(QDir::fromNativeSeparators(stored)).filePath(QStringLiteral("Database"));
}

QString GetDesktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString GetProgramFolder()
{
    return gProgramFolderForTests.isEmpty() ? QCoreApplication::applicationDirPath()
                                            : gProgramFolderForTests;
}

QString GetPrivateTempFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    const QString folder = base + QStringLiteral("/tmp");
    // The folder has to exist before its permissions can be set; mkpath also succeeds when it is
    // already there, so the rights are set again on each call.
    QDir().mkpath(folder);
    // Pages written here are opened by other programs' renderers: only the
    // user may plant or read files in it.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

void SetProgramFolderForTests(const QString& folder) { gProgramFolderForTests = folder; }

} // namespace modPaths
