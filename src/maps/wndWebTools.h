#pragma once
// The web tools window: a row of buttons over an embedded web viewer. Four
// buttons load a page into the viewer, three hand an address to the desktop's
// browser, and Band Plan opens the band plan window (or the browser for a
// band plan address of the operator's own). A new window per use; while any
// is open the main window will not close.
#include "maps/CountedToolWindow.h"

#include <QString>

class QPushButton;
class QWebEngineView;

class wndWebTools : public CountedToolWindow {
    Q_OBJECT

public:
    explicit wndWebTools(QWidget* parent = nullptr);

    // Creates a new window over the main window and shows it, not modally.
    static wndWebTools* Open();

    // Loads the (trimmed) address into the viewer and remembers it; a blank
    // address changes nothing.
    void LoadWebPage(const QString& url);

    QPushButton* Button1btnPOTA = nullptr;
    QPushButton* btnReverseBeacon = nullptr;
    QPushButton* btnPSKReporter = nullptr;
    QPushButton* btnRadar = nullptr;
    QPushButton* btnWeather = nullptr;
    QPushButton* btnQRZSelected = nullptr;
    QPushButton* btnOpenBrowser = nullptr;
    QWebEngineView* htmlWeb = nullptr;
    QPushButton* btnBandPlan = nullptr;

    // The address last given to LoadWebPage; links followed inside the
    // viewer leave it as it is.
    QString mCurrentURL;

    void Button1btnPOTA_Pressed();
    void btnReverseBeacon_Pressed();
    void btnPSKReporter_Pressed();
    void btnRadar_Pressed();
    void btnWeather_Pressed();
    void btnQRZSelected_Pressed();
    void btnOpenBrowser_Pressed();
    void btnBandPlan_Pressed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void openInBrowser(const QString& setting);
};
