/*
 * Runs a row of buttons that either load a page into the embedded viewer or pass an address to the
 * desktop's browser. Pages for the viewer go through LoadWebPage, which records the address that
 * Open Browser later uses; addresses from the settings go through openInBrowser, which leaves that
 * record alone. Closing is refused while a band plan window is open, unless the program is
 * quitting.
 */
#include "maps/wndWebTools.h"

#include "core/App.h"
#include "core/Ui.h"
#include "core/modSettings.h"
#include "mainwindow/CurrentContact.h"
#include "mainwindow/Window1.h"
#include "maps/WebToolsAddresses.h"
#include "maps/modWindowGuards.h"
#include "maps/wndBandPlan.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QWebEngineView>

namespace {

// The viewer keeps these margins as the window changes size.
constexpr int kViewLeft = 20;
// The buttons take up 20 to 40 from the top, so the viewer starts below them.
constexpr int kViewTop = 65;
constexpr int kViewRight = 11;
constexpr int kViewBottom = 11;

} // namespace

wndWebTools::wndWebTools(QWidget* parent)
    : CountedToolWindow(QStringLiteral("Web Tools"), modWindowGuards::WebToolsOpen, parent)
{
    // Makes one button of the row: all share top and height, and differ in caption, left edge,
    // width and the member function a click calls.
    const auto button = [this](const QString& caption, int left, int width, void (wndWebTools::*handler)()) {
        auto* b = new QPushButton(caption, this);
        b->setGeometry(left, 20, width, 20);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    Button1btnPOTA = button(QStringLiteral("POTA"), 12, 80, &wndWebTools::Button1btnPOTA_Pressed);
    btnReverseBeacon = button(QStringLiteral("RBN"), 93, 68, &wndWebTools::btnReverseBeacon_Pressed);
    btnPSKReporter = button(QStringLiteral("PSK Reporter"), 162, 119, &wndWebTools::btnPSKReporter_Pressed);
    btnRadar = button(QStringLiteral("Radar"), 282, 80, &wndWebTools::btnRadar_Pressed);
    btnWeather = button(QStringLiteral("Weather"), 363, 80, &wndWebTools::btnWeather_Pressed);
    btnQRZSelected = button(QStringLiteral("QRZ Lookup"), 443, 105, &wndWebTools::btnQRZSelected_Pressed);
    btnOpenBrowser = button(QStringLiteral("Open Browser"), 653, 107, &wndWebTools::btnOpenBrowser_Pressed);
    htmlWeb = new QWebEngineView(this);
    htmlWeb->setGeometry(kViewLeft, kViewTop, 749, 504);
    btnBandPlan = button(QStringLiteral("Band Plan"), 548, 105, &wndWebTools::btnBandPlan_Pressed);

    // Tab follows this chain, not the positions: Band Plan stands between QRZ Lookup and Open
    // Browser (left edge 548) but is reached last, after the viewer.
    setTabOrder(Button1btnPOTA, btnReverseBeacon);
    setTabOrder(btnReverseBeacon, btnPSKReporter);
    setTabOrder(btnPSKReporter, btnRadar);
    setTabOrder(btnRadar, btnWeather);
    setTabOrder(btnWeather, btnQRZSelected);
    setTabOrder(btnQRZSelected, btnOpenBrowser);
    setTabOrder(btnOpenBrowser, htmlWeb);
    setTabOrder(htmlWeb, btnBandPlan);

    Opening();
}

wndWebTools* wndWebTools::Open()
{
    auto* window = new wndWebTools(Window1::existing());
    window->show();
    return window;
}

void wndWebTools::closeEvent(QCloseEvent* event)
{
    // The count covers all band plan windows, whichever web tools window they were opened from.
    // When quitting the check is skipped, as a refusal here would hold up the exit.
    if (modWindowGuards::BandPlanOpen > 0 && !App().mQuitting) {
        ui::Message(QStringLiteral("Please close the Band Plan window first."), this);
        // Returns before Closing(), so a window that stays open isn't signed off.
        event->ignore();
        return;
    }
    Closing();
    event->accept();
}

void wndWebTools::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // At 780 by 580 this gives 749 by 504, the size set in the constructor.
    htmlWeb->setGeometry(kViewLeft, kViewTop, width() - kViewLeft - kViewRight,
                         height() - kViewTop - kViewBottom);
}

void wndWebTools::LoadWebPage(const QString& url)
{
    const QString address = url.trimmed();
    if (address.isEmpty())
        return;
    // Stored before the blank page is loaded, so Open Browser gets the real address and never
    // "about:blank".
    mCurrentURL = address;
    // The blank page first, so the same button pressed again loads afresh.
    htmlWeb->load(QUrl(QStringLiteral("about:blank")));
    htmlWeb->load(QUrl(address));
}

void wndWebTools::Button1btnPOTA_Pressed() { LoadWebPage(webtools::PotaPage().toString(QUrl::FullyEncoded)); }

void wndWebTools::btnReverseBeacon_Pressed()
{
    LoadWebPage(webtools::ReverseBeaconPage(modSettings::UserCallsign).toString(QUrl::FullyEncoded));
}

void wndWebTools::btnPSKReporter_Pressed()
{
    LoadWebPage(webtools::PskReporterMap().toString(QUrl::FullyEncoded));
}

void wndWebTools::btnRadar_Pressed()
{
    // Only the browser gets this page; mCurrentURL still names the last one loaded in the viewer.
    openInBrowser(webtools::WeatherPageSetting(modSettings::RadarURL, modSettings::DefaultRadarURL()));
}

void wndWebTools::btnWeather_Pressed()
{
    openInBrowser(webtools::WeatherPageSetting(modSettings::WeatherURL, modSettings::DefaultWeatherURL()));
}

void wndWebTools::btnQRZSelected_Pressed()
{
    // The current contact's call, normalized: " k1abc " becomes "K1ABC".
    const QString call = GlobalVariables::Callsign.trimmed().toUpper();
    if (call.isEmpty()) {
        ui::Message(QStringLiteral("Please select a QSO first."), this);
        return;
    }
    const QUrl page = webtools::CallsignPage(call);
    // An empty address means that no lookup page can be made for this call; the message names the
    // call.
    if (page.isEmpty()) {
        ui::Message(webtools::UnusableCallMessage(call), this);
        return;
    }
    LoadWebPage(page.toString(QUrl::FullyEncoded));
}

void wndWebTools::btnOpenBrowser_Pressed()
{
    // Nothing has been loaded in this window yet, so there is nothing to hand over.
    if (mCurrentURL.trimmed().isEmpty())
        return;
    // Strict parsing turns a malformed address into an invalid URL instead of quietly correcting
    // it.
    ui::OpenUrl(QUrl(mCurrentURL, QUrl::StrictMode), this);
}

void wndWebTools::btnBandPlan_Pressed()
{
    // The setting decides: the built-in chart opens in a window of its own, which then blocks the
    // close of this one; another address goes to the browser.
    if (webtools::IsBuiltInBandPlan(modSettings::BandPlanURL)) {
        wndBandPlan::Open();
        return;
    }
    openInBrowser(modSettings::BandPlanURL);
}

void wndWebTools::openInBrowser(const QString& setting)
{
    // An empty result stands for a refused setting, and the message shows the setting as it was
    // given.
    const QUrl url = webtools::BrowserAddress(setting);
    if (url.isEmpty()) {
        ui::Message(webtools::RefusedAddressMessage(setting), this);
        return;
    }
    ui::OpenUrl(url, this);
}
