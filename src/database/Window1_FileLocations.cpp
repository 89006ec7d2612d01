// Show File Locations: where the open database, the card layout file and its
// picture lie, in the file locations window.
#include "mainwindow/Window1.h"

#include "card/CardLayout.h"
#include "core/App.h"
#include "core/Ui.h"
#include "core/modPaths.h"
#include "core/modSettings.h"
#include "core/wndFileLocations.h"
#include "database/DbFiles.h"
#include "database/FileLocations.h"

#include <QDir>
#include <QFileInfo>

namespace fileLocations {

// Makes the path shown for the picture. A blank layout path or picture name gives an empty result.
QString CardImagePath(const QString& layoutPath, const QString& imageFile)
{
    if (layoutPath.trimmed().isEmpty() || imageFile.trimmed().isEmpty())
        return {};
    const QFileInfo layout(layoutPath);
    // With no layout file there is no folder to look in, so the name is given back as it came.
    if (!layout.exists() || layout.absolutePath().isEmpty())
        return imageFile;
    // A relative name is taken from the layout's folder: "a.png" beside "/cards/x.icf" gives
    // "/cards/a.png". A name that is already absolute is kept by filePath.
    return QDir::toNativeSeparators(QDir(layout.absolutePath()).filePath(imageFile));
}

} // namespace fileLocations

void Window1::ShowFileLocations()
{
    try {
        const QString dbPath = QDir::toNativeSeparators(dbfiles::DatabaseFileOf(App().db()));
        const QString appData = modPaths::GetAppDataFolder();
        if (!appData.isEmpty())
            QDir(appData).mkdir(QStringLiteral("Backups"));
        const QString layoutPath = modSettings::CardImageICF.trimmed();
        const QString imagePath = fileLocations::CardImagePath(layoutPath, GlobalVariables::IMAGEFILE);

        wndFileLocations window(this);
        window.SetPaths(dbPath, layoutPath, imagePath);
        const QRect main = geometry();
        // Centres the window on the main one: with left 100, width 1000 and a window 400 wide, it
        // goes to 100 + 300 = 400.
        window.move(int(main.left() + (main.width() - window.width()) / 2.0),
                    int(main.top() + (main.height() - window.height()) / 2.0));
        ui::seam().exec(window);
    } catch (const std::exception& e) {
        ui::Message(QStringLiteral("Could not show the file locations:\n") + QString::fromUtf8(e.what()),
                    this);
    }
}
