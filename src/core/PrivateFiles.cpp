#include "core/PrivateFiles.h"

#include "core/FileOps.h"
#include "core/modLog.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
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

void RemoveSettingsLeftovers(const QString& appFolder)
{
    if (appFolder.isEmpty())
        return;
    const QString settings = QStringLiteral("Orvandel.ovd");
    const QDir dir(appFolder);
    for (const QString& name : dir.entryList({settings + QStringLiteral(".*")},
                                             QDir::Files | QDir::Hidden | QDir::System)) {
        if (!fileops::IsCopyLeftover(name, settings))
            continue;
        if (QFile::remove(dir.filePath(name)))
            modLog::TryWrite(QStringLiteral("Removed the remains of an interrupted settings save: ")
                                 + name,
                             true);
    }
}

} // namespace privatefiles
