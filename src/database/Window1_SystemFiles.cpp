// Save System Files and Restore Setup File: the "OrvandelBackup" tree with
// the settings, lists, log, database and card files, and the settings file
// brought back from it. Every copy is written under a temporary name and
// renamed over its target only once complete.
#include "mainwindow/Window1.h"

#include "core/App.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "core/modPaths.h"
#include "core/modSettings.h"
#include "core/PrivateFiles.h"
#include "database/DbFiles.h"

#include <QDir>
#include <QFileInfo>
#include <SQLiteCpp/Database.h>

namespace {

// Both chooserStart and EnsureBackupFolders use this name. A stored root under another name is not
// recognised as a root, so the chooser would open inside it and a new tree could end up nested in
// the old one.
const QString kBackupRootName = QStringLiteral("OrvandelBackup");
// RestoreSetupFile looks for this name in the backup's System folder. SaveSystemFiles spells the
// same name out in its own list, so the two must change together or a restore finds nothing.
const QString kSettingsFileName = QStringLiteral("Orvandel.ovd");

// Where the folder chooser starts: beside a stored "OrvandelBackup" root,
// or in the stored folder itself.
QString chooserStart()
{
    const QString stored = modSettings::DefaultBULoc.trimmed();
    // With nothing stored, or a stored folder that is gone, such as one on an unplugged drive, the
    // start path is empty.
    if (stored.isEmpty() || !QFileInfo::exists(stored))
        return {};
    const QFileInfo item(stored);
    const bool isRoot = item.fileName().compare(kBackupRootName, Qt::CaseInsensitive) == 0;
    // A stored "D:/Save/OrvandelBackup" starts the chooser at "D:/Save". Accepting that folder
    // makes EnsureBackupFolders reuse the existing tree instead of making a second one inside it.
    return isRoot && !item.absolutePath().isEmpty() ? item.absolutePath() : item.absoluteFilePath();
}

// Copies source into destFolder under its own name with copy(target). A
// file that is already where the copy would go is left alone: copying it
// onto itself could only lose it.
template <typename Copy>
bool copyUnderOwnName(const QString& source, const QString& destFolder, Copy copy)
{
    const QString name = QFileInfo(source).fileName();
    const QString target = QDir(destFolder).filePath(name);
    // Being in place already counts as success, so callers report and count such a file like a
    // copied one.
    if (dbfiles::IsSameFile(source, target))
        return true;
    try {
        copy(target);
        return true;
    } catch (const std::exception& e) {
        // The error ends here as a log line and false, so one file that cannot be copied does not
        // stop a caller's loop over the others.
        modLog::Write(QStringLiteral("Copy failed: ") + name + QStringLiteral(" -> ") + errorText(e));
        return false;
    }
}

// The live database through SQLite's online backup, so committed contacts
// still in the write-ahead log are in the copy too.
bool backupLiveDatabase(const QString& destFolder)
{
    SQLite::Database* db = App().db();
    const QString file = dbfiles::DatabaseFileOf(db);
    // No open database, or one without a file name, gives false, which SaveSystemFiles reports as
    // a failed database backup.
    if (!db || file.isEmpty())
        return false;
    return copyUnderOwnName(file, destFolder,
                            [db](const QString& target) { dbfiles::BackupDatabaseTo(*db, target); });
}

// The folder of the current card layout file, or "" when there is none.
QString cardSourceFolder()
{
    const QString layout = modSettings::CardImageICF.trimmed();
    if (layout.isEmpty() || !QFileInfo::exists(layout))
        return {};
    const QString folder = QFileInfo(layout).absolutePath();
    return QFileInfo(folder).isDir() ? folder : QString();
}

// Runs one CopyFilesByExtension pass and words its result for the report. The extensions pick the
// files, while kind only appears in the text: 3 copies with kind "ICF" give "Successfully backed
// up 3 ICF files."
QString countLine(Window1& w, const QString& source, const QString& dest,
                  const QStringList& extensions, const QString& kind)
{
    try {
        const qint64 n = w.CopyFilesByExtension(source, dest, extensions);
        return n > 0 ? QStringLiteral("Successfully backed up %1 %2 files.").arg(n).arg(kind)
                     : QStringLiteral("No %1 files found to back up.").arg(kind);
    } catch (const std::exception&) {
        return QStringLiteral("Failed back up of %1 files.").arg(kind);
    }
}

} // namespace

// Answers the application data folder, creating it with any missing parents, or an empty string
// when it is unknown or cannot be made. Callers must test for empty before building paths from it.
QString Window1::GetAppSupportFolder()
{
    const QString folder = modPaths::GetAppDataFolder();
    if (folder.isEmpty())
        return {};
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return {};
    return folder;
}

// Makes the backup root and its three subfolders under baseFolder and answers the root's path, or
// an empty string at the first folder that fails. Folders made before the failure stay, and a
// later call accepts them as they are.
QString Window1::EnsureBackupFolders(const QString& baseFolder)
{
    if (baseFolder.isEmpty())
        return {};
    const QDir base(baseFolder);
    const QString root = base.filePath(kBackupRootName);
    // The tree holds the settings (passwords, when no keyring answers), the
    // log and the contacts: private to this user.
    const auto ensure = [](const QString& folder) {
        // mkdir makes a single level, so baseFolder must exist already and the root has to come
        // before its children. A plain file holding one of the names fails both tests and stops
        // the backup.
        return QFileInfo(folder).isDir() || QDir().mkdir(folder, privatefiles::kFolderMode);
    };
    if (!ensure(root))
        return {};
    for (const char* child : {"System", "Database", "Cards"}) {
        if (!ensure(QDir(root).filePath(QString::fromLatin1(child))))
            return {};
    }
    return root;
}

// Copies one file under its own name, replacing an earlier copy in destFolder. Empty arguments, a
// missing source and a failed copy all come back as false.
bool Window1::CopyFileToFolder(const QString& sourceFile, const QString& destFolder)
{
    if (sourceFile.isEmpty() || destFolder.isEmpty() || !QFileInfo::exists(sourceFile))
        return false;
    return copyUnderOwnName(sourceFile, destFolder, [&sourceFile](const QString& target) {
        dbfiles::CopyReplacing(sourceFile, target);
    });
}

// Copies the matching files of sourceFolder itself, without descending into subfolders, and
// answers how many succeeded. Unusable folders give 0.
qint64 Window1::CopyFilesByExtension(const QString& sourceFolder, const QString& destFolder,
                                     const QStringList& extensions)
{
    if (sourceFolder.isEmpty() || destFolder.isEmpty() || !QFileInfo(sourceFolder).isDir())
        return 0;
    qint64 count = 0;
    try {
        const QDir source(sourceFolder);
        const auto entries = source.entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QFileInfo& entry : entries) {
            // The System filter also lists broken symbolic links, which have nothing to copy.
            if (!entry.exists())
                continue;
            const QString name = entry.fileName().toLower();
            for (const QString& extension : extensions) {
                // Both sides are lowered, so "Card.JPG" matches ".jpg".
                if (name.endsWith(extension.toLower())) {
                    if (CopyFileToFolder(entry.absoluteFilePath(), destFolder))
                        ++count;
                    // One match is enough: a name fitting two extensions is still copied and
                    // counted once.
                    break;
                }
            }
        }
    } catch (const std::exception& e) {
        // An error ends the scan, but the files copied up to then are still counted in the result.
        modLog::Write(QStringLiteral("CopyFilesByExtension failed: ") + errorText(e));
    }
    return count;
}

// Asks for a folder, builds the tree, then backs up system files, database and cards in turn. Each
// part adds its own line to the report, so a failure in one does not keep the later ones from
// running.
void Window1::SaveSystemFiles()
{
    try {
        modLog::Write(QStringLiteral("Saving system files."));
        const QString chosen =
            ui::seam().chooseFolder(this, QStringLiteral("Choose Backup Location"), chooserStart());
        // Cancelling leaves the stored backup location unchanged and creates no folders.
        if (chosen.isEmpty()) {
            ui::Message(QStringLiteral("Save cancelled by user."), this);
            return;
        }
        const QString root = EnsureBackupFolders(chosen);
        if (root.isEmpty()) {
            ui::Message(QStringLiteral("Could not create backup folders."), this);
            return;
        }
        // Stored before anything is copied, so the settings copy names the new root.
        modSettings::DefaultBULoc = QDir::toNativeSeparators(root);
        modSettings::SaveSettings();

        const QDir tree(root);
        QStringList report;
        try {
            const QString appData = GetAppSupportFolder();
            // The throw only reaches the handler just below, which adds the failure line; the
            // database and cards are still backed up.
            if (appData.isEmpty())
                throw MissingObjectError(QStringLiteral("No application data folder."));
            for (const char* name : {"CARDSENT.CSV", "Blacklist.txt", "Orvandel.ovd", "DefComments.txt",
                                     "DebugLog.txt"})
                CopyFileToFolder(QDir(appData).filePath(QString::fromLatin1(name)),
                                 tree.filePath(QStringLiteral("System")));
            report << QStringLiteral("Successfully backed up your system files.");
        } catch (const std::exception&) {
            report << QStringLiteral("Failed back up of system files.");
        }

        report << (backupLiveDatabase(tree.filePath(QStringLiteral("Database")))
                       ? QStringLiteral("Successfully backed up your Database file.")
                       : QStringLiteral("Failed back up of your Database file."));

        const QString cards = cardSourceFolder();
        if (cards.isEmpty()) {
            report << QStringLiteral("Card source folder not found.");
        } else {
            const QString dest = tree.filePath(QStringLiteral("Cards"));
            // Layouts and pictures come from the same folder into the same destination, in two
            // passes so that each kind gets its own count.
            report << countLine(*this, cards, dest, {QStringLiteral(".icf")}, QStringLiteral("ICF"));
            report << countLine(*this, cards, dest, {QStringLiteral(".jpg"), QStringLiteral(".jpeg")},
                                QStringLiteral("Card"));
        }

        ui::Message(report.join(QLatin1Char('\n')) + QStringLiteral("\n\nBacked up to: ")
                        + QDir::toNativeSeparators(root),
                    this);
        modLog::Write(QStringLiteral("Saving system files complete.."));
    } catch (const std::exception& e) {
        ui::Message(QStringLiteral("Save System Files failed:\n") + errorText(e), this);
    }
}

// Checks the whole path from the stored root to the settings copy, then the application data
// folder, before anything is written. Each missing piece ends the restore with its own message.
void Window1::RestoreSetupFile()
{
    if (modSettings::TestMode)
        modLog::Write(QStringLiteral("Restoring setup file."), true);
    const QString stored = modSettings::DefaultBULoc.trimmed();
    if (stored.isEmpty()) {
        ui::Message(QStringLiteral("No backup location is stored in Setup."), this);
        return;
    }
    if (!QFileInfo::exists(stored)) {
        ui::Message(QStringLiteral("Stored backup location was not found."), this);
        return;
    }
    // The stored location is the root itself, not its parent: "D:/Save/OrvandelBackup" leads to
    // "D:/Save/OrvandelBackup/System".
    const QString system = QDir(stored).filePath(QStringLiteral("System"));
    if (!QFileInfo(system).isDir()) {
        ui::Message(QStringLiteral("Backup System folder was not found."), this);
        return;
    }
    const QString backup = QDir(system).filePath(kSettingsFileName);
    if (!QFileInfo(backup).isFile()) {
        ui::Message(QStringLiteral("Orvandel.ovd was not found in the backup System folder."), this);
        return;
    }
    const QString appData = GetAppSupportFolder();
    if (appData.isEmpty()) {
        ui::Message(QStringLiteral("Application data folder was not found."), this);
        return;
    }
    try {
        const QString target = QDir(appData).filePath(kSettingsFileName);
        // Through the settings' save file, as a save: a kill leaves only
        // that name, which the next start removes.
        if (!dbfiles::IsSameFile(backup, target))
            dbfiles::CopyReplacing(backup, target, privatefiles::SettingsSaveFile(target));
        ui::Message(QStringLiteral("Successfully restored setup file."), this);
        // The load must follow the copy, since the settings in memory still hold the values from
        // before the restore. RefreshCard comes last so that it runs with the restored ones.
        modSettings::LoadSettings();
        RefreshCard();
    } catch (const std::exception& e) {
        ui::Message(QStringLiteral("Failed restore of setup file.\n") + errorText(e), this);
        if (modSettings::TestMode)
            modLog::Write(QStringLiteral("Restore of setup file failed: ") + errorText(e), true);
    }
}
