#include "core/modSettings.h"

#include "core/modPaths.h"

#include <QDir>

namespace modSettings {

QString GetSettingsFile() { return QDir(modPaths::GetAppDataFolder()).filePath(QStringLiteral("Orvandel.ovd")); }
void LoadSettings() {}
bool SaveSettings() { return true; }

} // namespace modSettings
