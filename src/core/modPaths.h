#pragma once
// The program's folders and fixed files. A path is "no item" when empty.
// Only the application-data, database and database backup folder getters
// create their folder.
#include <QString>

namespace modPaths {

QString GetAppDataFolder();
QString GetDatabaseFolder();
QString GetDatabaseFile();
QString GetResourceFile(const QString& fileName);
QString GetTempFolder();
QString GetDocumentsFolder();
QString GetBlacklistFile();
QString GetSampleICFFile();
QString GetDatabaseBackupFolder();
// The user's desktop folder (the park list is looked for there at start).
QString GetDesktopFolder();
// The folder of the running program ("Starter.png", "AboutIcon.png").
QString GetProgramFolder();
// A private per-user temporary folder for files written only to be opened.
QString GetPrivateTempFolder();

} // namespace modPaths
