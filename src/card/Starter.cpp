/*
 * Loads the default card background on first use and keeps it in a file-wide variable for later
 * calls.
 */
#include "card/Starter.h"

#include "core/modPaths.h"

#include <QDir>
#include <QFileInfo>

namespace {
QImage gStarter;
QString gFolderForTests;
} // namespace

QImage Starter()
{
    if (!gStarter.isNull())
        return gStarter;
    const QString folder = gFolderForTests.isEmpty() ? modPaths::GetProgramFolder() : gFolderForTests;
    const QString file = QDir(folder).filePath(QStringLiteral("Starter.png"));
    QImage picture;
    if (QFileInfo(file).isFile())
        picture.load(file);
    // A failed load stores a null picture, which the check at the top treats as not loaded yet.
    gStarter = picture;
    return picture;
}

void SetStarterFolderForTests(const QString& folder)
{
    if (folder == gFolderForTests)
        return;
    gFolderForTests = folder;
    gStarter = QImage();
}
