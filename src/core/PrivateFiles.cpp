#include "core/PrivateFiles.h"

#include "core/Errors.h"
#include "core/FileOps.h"
#include "core/modLog.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace privatefiles {
namespace {

// Drops the group and other bits of one item; links are left alone.
void tighten(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || S_ISLNK(st.st_mode))
        return;
    if ((st.st_mode & 077) != 0)
        ::chmod(name.constData(), st.st_mode & 07700);
}

} // namespace

void TightenTree(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    tighten(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        tighten(it.next());
}

QString SettingsSaveFile(const QString& settingsFile) { return settingsFile + QStringLiteral(".unfinished-save"); }

void RemoveSettingsLeftovers(const QString& appFolder)
{
    if (appFolder.isEmpty())
        return;
    const QString saveFile = SettingsSaveFile(QDir(appFolder).filePath(QStringLiteral("Orvandel.ovd")));
    try {
        if (fileops::RemoveIfPresent(saveFile))
            modLog::TryWrite(QStringLiteral("Removed the remains of an interrupted settings save: ")
                                 + QFileInfo(saveFile).fileName(),
                             true);
    } catch (const FileError&) {
        // Left for the next start; the next save cannot be made over it and says so.
    }
}

} // namespace privatefiles
