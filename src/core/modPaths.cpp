#include "core/modPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace modPaths {

QString GetAppDataFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return {};
    QDir dir(base);
    if (!dir.exists(QStringLiteral("Orvandel")) && !dir.mkpath(QStringLiteral("Orvandel")))
        return {};
    return dir.filePath(QStringLiteral("Orvandel"));
}

QString GetDatabaseFolder()
{
    const QString app = GetAppDataFolder();
    if (app.isEmpty())
        return {};
    QDir(app).mkdir(QStringLiteral("database"));
    return QDir(app).filePath(QStringLiteral("database"));
}

QString GetDatabaseFile()
{
    const QString folder = GetDatabaseFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("Orvandel.sqlite"));
}

QString GetResourceFile(const QString& fileName)
{
    const QDir program(QCoreApplication::applicationDirPath());
    const QString first = program.filePath(QStringLiteral("Orvandel Resources/") + fileName);
    if (QFileInfo(first).isFile())
        return first;
    const QString second = program.filePath(QStringLiteral("../Assets/") + fileName);
    if (QFileInfo(second).isFile())
        return QFileInfo(second).absoluteFilePath();
    return {};
}

QString GetTempFolder() { return QStandardPaths::writableLocation(QStandardPaths::TempLocation); }
QString GetDocumentsFolder() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }
QString GetDesktopFolder() { return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); }
QString GetProgramFolder() { return QCoreApplication::applicationDirPath(); }

QString GetBlacklistFile() { return QDir(GetAppDataFolder()).filePath(QStringLiteral("Blacklist.txt")); }
QString GetSampleICFFile() { return QDir(GetAppDataFolder()).filePath(QStringLiteral("Sample_QSOCard.icf")); }
QString GetDatabaseBackupFolder() { return {}; }

QString GetPrivateTempFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir().mkpath(base + QStringLiteral("/tmp"));
    return base + QStringLiteral("/tmp");
}

} // namespace modPaths
