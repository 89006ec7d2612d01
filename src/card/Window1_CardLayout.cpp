// Reading card layout files into the card layout values, the default layout,
// the layout named in the settings, and the background a layout names.
#include "card/CardLayout.h"
#include "card/CardSupport.h"
#include "card/Starter.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "core/modSettings.h"
#include "mainwindow/ConRightPanel.h"
#include "mainwindow/Window1.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSaveFile>

void Window1::LoadICFFile(const QString& path)
{
    // Thrown, not shown, so callers must be ready to catch it, as btnSelectCard_Pressed does.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        throw FileError(2, QStringLiteral("ICF file not found."));

    // Read whole first: a file that cannot be read changes nothing.
    const std::vector<cardlayout::Entry> entries = cardlayout::ReadLayoutEntries(path);
    // Cleared so that a layout without an IMAGEFILE entry gets the starter card and not the
    // picture of the layout before it.
    GlobalVariables::IMAGEFILE.clear();
    mBaseCard = QImage();
    mRenderedCard = QImage();
    for (const cardlayout::Entry& e : entries)
        ApplyICFKeyValue(e.key, e.value);

    // Set after the entries are applied, so the label shows the limit now in force.
    if (ConRightPanel1 && ConRightPanel1->lblMaxComment)
        ConRightPanel1->lblMaxComment->setText(QStringLiteral("Max Comment Length: ")
                                                + QString::number(GlobalVariables::MAXCOMMENTLEN));

    if (!GlobalVariables::IMAGEFILE.isEmpty())
        LoadBaseImageFromICFLine(GlobalVariables::IMAGEFILE, QFileInfo(path).absolutePath());
    else
        mBaseCard = Starter();

    // The contact's values are read again for the new layout before the card is drawn; a negative
    // row means there is no contact to read.
    const int row = ContactRow();
    if (row >= 0)
        UpdateContactFromRow(row);
    DoRefresh();
    ForceCanvasRedraw();
}

void Window1::ApplyICFKeyValue(const QString& key, const QString& value)
{
    // An entry that cardlayout does not accept is skipped and does not stop the load.
    if (!cardlayout::ApplyKeyValue(key, value))
        return;
    if (key == QLatin1String("IMAGEFILE"))
        CurrentCardFileName = cardlayout::ImageFileNamePart(value);
}

void Window1::LoadBaseImageFromICFLine(const QString& imageFile, const QString& icfFolder)
{
    const QString name = imageFile.trimmed();
    // CurrentCardPicture prefers the rendered card, so the old one must go or it would be shown
    // over the new background.
    mRenderedCard = QImage();
    if (name.isEmpty()) {
        mBaseCard = Starter();
        return;
    }
    // Only a picture inside the layout's own folder is taken.
    const QString file = cardlayout::ResolveImageInsideFolder(name, icfFolder);
    QImage picture;
    if (!file.isEmpty())
        picture.load(file);
    if (!picture.isNull()) {
        mBaseCard = picture;
        mCurrentImagePath = cardsupport::NativePath(file);
        return;
    }
    // One message covers a missing picture, one outside the folder and one that cannot be decoded;
    // in each case the starter card takes over.
    ui::Message(QStringLiteral("Image not found next to ICF: ") + name, this);
    mBaseCard = Starter();
}

// Reads no file, whatever the name says: it puts the built-in layout values in force.
void Window1::fakereadImageCongfigFile() { cardlayout::ApplyDefaultLayout(); }

void Window1::LoadICFFileFromSettings()
{
    const QString path = modSettings::CardImageICF.trimmed();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        // Only the background and the layout values are set on this path; unlike LoadICFFile it
        // does not redraw.
        mBaseCard = Starter();
        fakereadImageCongfigFile();
        return;
    }
    LoadICFFile(path);
}

// Saves the layout first and then puts a copy of its picture beside it, because
// LoadBaseImageFromICFLine accepts a picture only from the layout's own folder. A failed copy is
// reported but the saved layout stays.
void Window1::SaveICFFile(const QString& path)
{
    if (path.isEmpty())
        return;
    try {
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            throw FileError(int(out.error()), out.errorString());
        const QString lineEnd = QStringLiteral("\r\n");
        out.write((cardlayout::SavedLayoutLines().join(lineEnd) + lineEnd).toUtf8());
        if (!out.commit())
            throw FileError(int(out.error()), out.errorString());
    } catch (const std::exception& e) {
        ui::Message(QStringLiteral("SaveICFFile failed: ") + errorText(e) + QLatin1Char('\n')
                        + cardsupport::NativePath(path),
                    this);
        return;
    }

    const QString picture = ResolveCurrentImageFile();
    if (picture.isEmpty())
        return;
    const QFileInfo source(picture);
    const QString target = QFileInfo(path).absoluteDir().filePath(source.fileName());
    // The picture already lies in the target folder. Going on would delete it in the next step and
    // leave nothing to copy.
    if (QFileInfo(target).absoluteFilePath() == source.absoluteFilePath())
        return;
    // QFile::copy does not overwrite, so an older picture of that name has to go first.
    QFile::remove(target);
    QFile copy(picture);
    if (!copy.copy(target))
        ui::Message(QStringLiteral("ICF saved, but image copy failed: ") + copy.errorString(), this);
}

// Strips one pair of matching quotes and then the key: "IMAGEFILE: card.png" gives card.png. The
// size test keeps a single quote mark from counting as both ends.
QString Window1::ExtractImageFilename(const QString& text)
{
    QString t = text.trimmed();
    if (t.size() > 1
        && ((t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
            || (t.startsWith(QLatin1Char('\'')) && t.endsWith(QLatin1Char('\'')))))
        t = t.mid(1, t.size() - 2).trimmed();
    // The first colon splits key and value, so IMAGEFILE:C:\a.jpg gives C:\a.jpg. A bare C:\a.jpg
    // also has a colon, but "C" is not the key, so it is returned whole.
    const int colon = t.indexOf(QLatin1Char(':'), 1);
    if (colon > 0 && t.left(colon).trimmed().toUpper() == QLatin1String("IMAGEFILE"))
        return t.mid(colon + 1).trimmed();
    return t;
}

QString Window1::ResolveCurrentImageFile()
{
    const QString path = mCurrentImagePath.trimmed();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    return path;
}
