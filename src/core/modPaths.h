#pragma once
// The program's folders and fixed files. A getter returns a path, or an
// empty text for "no item"; it opens no file. Only the application-data,
// database and database backup folder getters create their folder.
#include <QString>

namespace modPaths {

// "Orvandel" in the per-user data folder; created when missing. Empty when
// the system gives no data folder or the folder cannot be created.
QString GetAppDataFolder();
// The application-data folder; without one, throws MissingObjectError
// saying why (AppDataFolderUnavailable).
QString RequireAppDataFolder();
// Why there is no application-data folder, naming the folder and the first
// step on the way to it that fails, in the system's words: "The application
// data folder is not available: /home/u/.local/share/Orvandel could not be
// made (/home/u: Not a directory)."
QString AppDataFolderUnavailable();
// "database" in the application-data folder; created when missing. Empty
// without an application-data folder; a failed creation throws FileError.
QString GetDatabaseFolder();
// "Orvandel.sqlite" in the database folder, whether or not it exists.
QString GetDatabaseFile();
// An existing resource file of that name: "Orvandel Resources" beside the
// program, else "Assets" in the program folder's parent; else empty.
QString GetResourceFile(const QString& fileName);
QString GetTempFolder();
// The documents folder; the home folder when the documents folder does not exist.
QString GetDocumentsFolder();
// "Blacklist.txt" / "Sample_QSOCard.icf" in the application-data folder;
// throw MissingObjectError without an application-data folder.
QString GetBlacklistFile();
QString GetSampleICFFile();
// "Database" under the backup root (modSettings::DefaultBULoc), both
// created when missing. Empty when no root is set or it cannot be reached;
// never throws, and every failure is already in the debug log.
QString GetDatabaseBackupFolder();
// The path GetDatabaseBackupFolder gives, made and reached or not; empty
// when no root is set.
QString DatabaseBackupFolderPath();

// The user's desktop folder (the park list is looked for there at start).
QString GetDesktopFolder();
// The folder of the running program ("Starter.png", "AboutIcon.png").
QString GetProgramFolder();
// A private per-user temporary folder (0700) for files written only to be
// opened: help pages, upload files, map pages.
QString GetPrivateTempFolder();

// Tests only: looks for the program's files in another folder (empty
// restores the folder of the running program).
void SetProgramFolderForTests(const QString& folder);

} // namespace modPaths
