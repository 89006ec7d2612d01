/*
 * Recognises the sample layout by comparing cleaned absolute paths, and writes it on demand.
 * Create starts from the default layout lines, settles the picture name with editorrules, and
 * writes the background when asked to. The layout file comes last, so a failed picture write
 * throws before any layout exists that names it.
 */
#include "cardeditor/SampleLayout.h"

#include "card/CardFiles.h"
#include "card/CardLayout.h"
#include "card/Starter.h"
#include "cardeditor/EditorRules.h"
#include "core/Errors.h"
#include "core/modPaths.h"

#include <QDir>
#include <QFileInfo>

namespace samplelayout {

namespace {
QString absoluteClean(const QString& path)
{
    return QFileInfo(QDir::cleanPath(QDir::fromNativeSeparators(path))).absoluteFilePath();
}
} // namespace

bool IsSampleLayout(const QString& path)
{
    if (path.isEmpty())
        return false;
    try {
        return absoluteClean(path) == absoluteClean(modPaths::GetSampleICFFile());
    } catch (const MissingObjectError&) {
        return false; // no application-data folder, so no sample either
    }
}

void Create(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    QStringList lines = cardlayout::DefaultLayoutLines();
    const QString imageKey = QStringLiteral("IMAGEFILE:");
    Q_ASSERT(lines.first().startsWith(imageKey));
    const QString defaultName = lines.first().mid(imageKey.size());
    editorrules::SavedPictureName picture =
        editorrules::PictureNameWithoutFile(defaultName, QString(), false, folder);
    if (picture.writeBackground) {
        const QImage background = Starter();
        QString error;
        // A null background is no error: the line becomes a bare "IMAGEFILE:".
        if (background.isNull())
            picture.name.clear();
        else if (!cardfiles::WritePicture(background, QDir(folder).filePath(picture.name), error))
            throw FileError(0, error);
    }
    lines.first() = imageKey + picture.name;
    cardlayout::WriteLayoutFile(path, lines);
}

} // namespace samplelayout
