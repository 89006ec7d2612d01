#pragma once
// The window of one finished map: an embedded web view that fills it. The
// page is written to "Orvandel_ADIF_Map.html" in the private temporary
// folder and loaded from there; every map rewrites the file, each map gets
// a window of its own.
#include <QWidget>

class QWebEngineProfile;
class QWebEngineView;

class wndMapViewer : public QWidget {
    Q_OBJECT

public:
    explicit wndMapViewer(QWidget* parent = nullptr);
    ~wndMapViewer() override;

    // Sets the title, writes the page and shows it; a failure shows
    // "Could not load ADIF map:" and leaves the window open and empty.
    void ShowHTML(const QString& html, const QString& title);
    void LayoutMap();

    QWebEngineView* HTMLViewer1 = nullptr;

    // The map page's file in the private temporary folder.
    static QString MapFile();
    // The User-Agent the tile server sees.
    static QString UserAgent();
    // How many times the page tried to leave the map and was kept on it.
    int RefusedNavigations() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWebEngineProfile* mProfile = nullptr;
};
