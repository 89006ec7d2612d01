#pragma once
// The per-user data folder holds the contacts database (names and e-mail
// addresses of third parties), the debug log, the startup backups and, when
// no keyring answers, passwords: nobody but this user may read it.
#include <QFileDevice>
#include <QString>

namespace privatefiles {

inline constexpr QFileDevice::Permissions kFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
inline constexpr QFileDevice::Permissions kFolderMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Takes the group's and others' rights from the folder, everything below it
// and the files in it (an older version made them readable by everyone).
// Symbolic links are not followed. Failures are passed over.
void TightenTree(const QString& folder);

// The save file the settings are written through: written whole, it then
// takes the settings file's name. A fixed name beside it that only this
// program writes (one copy runs at a time: the lock file), so that what a
// save killed before its rename leaves is known by that exact name.
QString SettingsSaveFile(const QString& settingsFile);

// Removes what a settings save killed before its rename left behind: the
// save file beside "Orvandel.ovd" in the data folder, which may hold
// passwords. No other file is touched, whatever its name.
void RemoveSettingsLeftovers(const QString& appFolder);

} // namespace privatefiles
