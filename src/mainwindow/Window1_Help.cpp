// Files delivered with the program: finding them beside the program, opening
// documents with the desktop's program for them, and the centred text viewer.
#include "mainwindow/Window1.h"

#include "core/Errors.h"
#include "core/Ui.h"
#include "core/modPaths.h"
#include "menus/wndTextViewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>

namespace {

// Gives back the path unchanged when it names a regular file, and an empty string for a folder or
// a missing file, so that callers need only test isEmpty().
QString existingFile(const QString& path) { return QFileInfo(path).isFile() ? path : QString(); }

QString programFolder() { return QCoreApplication::applicationDirPath(); }

// Opens a file with the desktop's program for its type (never through a shell).
void openWithDesktop(const QString& path, QWidget* parent)
{
    ui::OpenPath(path, parent); // says so when the desktop can't
}

} // namespace

// Takes what modPaths finds first and looks beside the program only when that is empty. An empty
// result means that neither place has the file.
QString Window1::GetBundledFile(const QString& fileName)
{
    const QString resource = modPaths::GetResourceFile(fileName);
    if (!resource.isEmpty())
        return resource;
    const QString program = programFolder();
    // An empty folder has to be caught here: QDir with an empty path means the current directory,
    // and a file of the same name there would be taken for the program's own.
    return program.isEmpty() ? QString() : existingFile(QDir(program).filePath(fileName));
}

QString Window1::GetBundledOrAssetFile(const QString& fileName)
{
    const QString bundled = GetBundledFile(fileName);
    if (!bundled.isEmpty())
        return bundled;
    return existingFile(QDir(programFolder()).filePath(QStringLiteral("Assets/") + fileName));
}

// Checks that the folder exists but not the file, so a path that isn't empty may still name
// nothing; OpenBundledDoc tests for that itself. With the program in /opt/app/bin, "a.pdf" gives
// /opt/app/Resources/a.pdf once cleanPath has folded the "..".
QString Window1::BundledFile(const QString& fileName)
{
    const QDir resources(QDir(programFolder()).filePath(QStringLiteral("../Resources")));
    if (!resources.exists())
        return {};
    return QDir::cleanPath(resources.absoluteFilePath(fileName));
}

void Window1::ViewUsersManual()
{
    const QString manual = modPaths::GetResourceFile(QStringLiteral("Orvandel.pdf"));
    // Tested here as well as in OpenFileItem, so that a missing manual is reported as such and not
    // as a help file with its path.
    if (manual.isEmpty() || !QFileInfo::exists(manual)) {
        ui::Message(QStringLiteral("User manual could not be located."), this);
        return;
    }
    OpenFileItem(manual);
}

void Window1::OpenFileItem(const QString& file)
{
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        const QString shown = file.isEmpty() ? QStringLiteral("(nil)")
                                             : QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
        ui::Message(QStringLiteral("Help file not found:\n") + shown, this);
        return;
    }
    openWithDesktop(file, this);
}

void Window1::OpenDocument(const QString& file)
{
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        ui::Message(QStringLiteral("Help file not found."), this);
        return;
    }
    openWithDesktop(file, this);
}

void Window1::OpenBundledDoc(const QString& fileName)
{
    const QString file = BundledFile(fileName);
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        ui::Message(fileName + QStringLiteral(" not found.\n")
                        + QStringLiteral("Make sure it's included in Resources (Build Step: Copy Files)."),
                    this);
        return;
    }
    openWithDesktop(file, this);
}

void Window1::OpenBundledTextFile(const QString& fileName)
{
    const QString file = GetBundledFile(fileName);
    if (file.isEmpty()) {
        ui::Message(fileName + QStringLiteral(" not found."), this);
        return;
    }
    openWithDesktop(file, this); // a text file opens in the desktop's text editor
}

void Window1::OpenTextResource(const QString& text, const QString& fileName)
{
    // Text of nothing but spaces and line ends counts as empty; otherwise the text is written
    // untrimmed.
    if (text.trimmed().isEmpty()) {
        ui::Message(fileName + QStringLiteral(" is empty (resource not included?)"), this);
        return;
    }
    // Only the name is used: the file goes into the per-user private folder.
    const QString folder = modPaths::GetPrivateTempFolder();
    const QString path = QDir(folder).filePath(QFileInfo(fileName).fileName());
    QFile out(path);
    // The folder is tested first: with an empty one the path would be relative, and the file would
    // be created in the current directory. The flush belongs to the test because write() may only
    // fill a buffer, and a full disk can show up no earlier than here.
    if (folder.isEmpty() || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || out.write(text.toUtf8()) < 0 || !out.flush()) {
        throw FileError(int(out.error()), out.errorString());
    }
    out.close();
    OpenFileItem(path);
}

// Puts the text in double quotes with a backslash before each quote inside it: say "hi" becomes
// "say \"hi\"".
QString Window1::Quote(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

void Window1::ShowTextCentered(const QString& title, const QString& text)
{
    wndTextViewer viewer(this);
    viewer.setWindowTitle(title);
    viewer.txt->setPlainText(text);
    viewer.txt->setReadOnly(true);
    // Lines end in LF on this platform (a CR LF text is counted the same way).
    const qint64 lines = text.split(QLatin1Char('\n')).size();
    // Allows 22 pixels a line within limits: 3 lines ask for 66 and get 120, 10 get 220, 30 ask
    // for 660 and get 500. An empty text still counts as one line.
    const qint64 textHeight = std::clamp<qint64>(lines * 22, 120, 500);
    const int viewerW = viewer.width();
    const int viewerH = int(textHeight + 120);
    const QRect main = geometry();
    // Sets the minimum and the maximum height together, so it has to come before setGeometry,
    // which would otherwise be held to the old limits.
    viewer.setFixedHeight(viewerH); // the viewer pins its designed height
    viewer.setGeometry(main.x() + (main.width() - viewerW) / 2, main.y() + (main.height() - viewerH) / 2,
                       viewerW, viewerH);
    ui::seam().exec(viewer);
}
