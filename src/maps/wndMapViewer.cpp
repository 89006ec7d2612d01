/*
 * Writes a finished map page to a file and shows it in an embedded web view that is held to that
 * file. The constructor builds profile, page and view in that order and fixes the one address the
 * page may visit; ShowHTML then replaces the file and loads that same address. The destructor
 * takes the objects down in the reverse sense, since a page may not outlive its profile.
 */
#include "maps/wndMapViewer.h"

#include "core/Ui.h"
#include "core/modPaths.h"
#include "mainwindow/DialogPlacement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// The map page stays on its own file: links and scripts can't send the view
// elsewhere or open windows.
class MapWebPage : public QWebEnginePage {
public:
    MapWebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

    QUrl home;
    int refused = 0;

protected:
    // Frames inside the page may load what they like; the main frame may only go to the home
    // address. The fragment is dropped before comparing, so a jump to "#top" within the map
    // passes, while another file or site is refused and counted.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (!isMainFrame || url.adjusted(QUrl::RemoveFragment) == home)
            return true;
        ++refused;
        return false;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

} // namespace

wndMapViewer::wndMapViewer(QWidget* parent) : QWidget(parent, Qt::Window)
{
    // Closing the window deletes it, so a pointer kept by a caller is dangling from then on.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("ADIF Map"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    resize(780, 580);
    setMinimumSize(780, 580);
    setMaximumSize(1800, 1200);

    // Tiles are the page's only remote content; the tile server's usage
    // policy asks that requests name the program.
    mProfile = new QWebEngineProfile(this);
    mProfile->setHttpUserAgent(UserAgent());
    auto* page = new MapWebPage(mProfile, this);
    // Must be set before the first load: with an empty home the page would refuse its own file.
    page->home = QUrl::fromLocalFile(MapFile());
    QWebEngineSettings* s = page->settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    // The page comes from a local file, which by default may not fetch from the network; without
    // this no tiles would appear.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);

    HTMLViewer1 = new QWebEngineView(this);
    HTMLViewer1->setPage(page);
    HTMLViewer1->setGeometry(20, 20, 740, 540);

    dialogs::CentreOverMainWindow(*this);
    LayoutMap();
    show();
}

wndMapViewer::~wndMapViewer()
{
    // The page must go before its profile.
    delete HTMLViewer1;
    HTMLViewer1 = nullptr;
    // The page's parent is this window, not the view, so deleting the view leaves it alive. Left
    // to Qt, the children would go in order of creation, the profile first.
    const auto pages = findChildren<QWebEnginePage*>();
    qDeleteAll(pages);
}

QString wndMapViewer::MapFile()
{
    return QDir(modPaths::GetPrivateTempFolder()).filePath(QStringLiteral("Orvandel_ADIF_Map.html"));
}

int wndMapViewer::RefusedNavigations() const
{
    // MapWebPage has no Q_OBJECT macro, so qobject_cast can't tell it from its base class.
    const auto* page = HTMLViewer1 ? dynamic_cast<const MapWebPage*>(HTMLViewer1->page()) : nullptr;
    return page ? page->refused : 0;
}

QString wndMapViewer::UserAgent()
{
    // Version "1.2" gives "Orvandel/1.2 (amateur radio logging program)"; with no version set the
    // slash goes too.
    const QString version = QCoreApplication::applicationVersion();
    return QStringLiteral("Orvandel%1 (amateur radio logging program)")
        .arg(version.isEmpty() ? QString() : QLatin1Char('/') + version);
}

void wndMapViewer::LayoutMap()
{
    // The view is null until the constructor has made it and again once the destructor has deleted
    // it.
    if (HTMLViewer1)
        HTMLViewer1->setGeometry(0, 0, width(), height());
}

void wndMapViewer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutMap();
}

void wndMapViewer::ShowHTML(const QString& html, const QString& title)
{
    setWindowTitle(title);
    QString error;
    const QString folder = modPaths::GetPrivateTempFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        error = QStringLiteral("No temporary folder is available.");
    } else {
        const QString path = MapFile();
        // QSaveFile writes through a link: one planted at the name goes first.
        if (QFileInfo(path).isSymLink() && !QFile::remove(path)) {
            error = QStringLiteral("Could not remove the link at ") + path;
        } else {
            // The text goes to a temporary file that replaces the old page only in commit(), so a
            // failed write leaves the former map whole.
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(html.toUtf8()) < 0 || !file.commit())
                error = file.errorString();
        }
    }
    if (!error.isEmpty()) {
        ui::Message(QStringLiteral("Could not load ADIF map:\n") + error, this);
        return;
    }
    // The same path as the page's home, or the navigation check would refuse it.
    HTMLViewer1->load(QUrl::fromLocalFile(MapFile()));
    show();
    raise();
    activateWindow();
}
