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

// Removes what a settings save killed before its rename left behind: the
// temporary "Orvandel.ovd.XXXXXX" beside the settings file, which may hold
// passwords.
void RemoveSettingsLeftovers(const QString& appFolder);

} // namespace privatefiles
