// The web tools and band plan windows: placement, what each button loads or
// hands to the browser, the band plan's picture, and the close guards. The
// viewer's requests are caught and blocked, so nothing needs the internet.
#include "Deadlines.h"
#include "TestMain.h"

#include "core/modSettings.h"
#include "mainwindow/CurrentContact.h"
#include "maps/WebToolsAddresses.h"
#include "maps/modWindowGuards.h"
#include "maps/wndBandPlan.h"
#include "maps/wndWebTools.h"
#include "menus/mnuOrvandel.h"

#include <QAction>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace {

// Records every address the viewers ask for and lets none of them out.
class BlockingRecorder : public QWebEngineUrlRequestInterceptor {
public:
    // Filled while the engine works, after the click that caused the request has returned. Tests
    // therefore wait on asked() for a page, and init() empties the list so that no earlier page is
    // found.
    QList<QUrl> requested;
    // Tells whether the page is among the requests, in any position, since a page may be asked for
    // next to others.
    bool asked(const QUrl& page) const
    {
        // The engine asks for a site's root as "/".
        const auto rooted = [](QUrl u) {
            if (u.path().isEmpty())
                u.setPath(QStringLiteral("/"));
            return u;
        };
        return std::any_of(requested.begin(), requested.end(),
                           [&](const QUrl& u) { return rooted(u) == rooted(page); });
    }
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        requested << info.requestUrl();
        // The address is already recorded, so a blocked load still counts as asked for. The page
        // itself fails to load, and tests can look only at what was requested, not at page
        // content.
        info.block(true);
    }
};

// Qt also lists hidden top-level windows, among them closed ones still waiting to be deleted. The
// check for visibility leaves those out, so the result is what the operator would see.
template <class W>
QList<W*> openWindows()
{
    QList<W*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<W*>(w); window && window->isVisible())
            found << window;
    return found;
}

} // namespace

// The cases share the main window, the settings, the current contact, the request recorder and the
// counters of open windows. init() sets the first four to known values and cleanup() makes sure
// the counters are back at 0, so cases and data rows can run in any order.
class TestWebTools : public QObject {
    Q_OBJECT

    BlockingRecorder mRecorder;

private Q_SLOTS:
    // The default profile keeps a bare pointer and does not own the recorder. As a member of the
    // test object it outlives every window the cases open.
    void initTestCase() { QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(&mRecorder); }

    // Runs before each data row, not just once per test, so a row may change settings and the
    // contact without putting them back.
    void init()
    {
        Window1& w = Window1::instance();
        // The expected places and sizes of both tool windows are worked out from this rectangle;
        // changing it changes the numbers in opensSmallerOverTheMainWindow().
        w.setGeometry(100, 50, 1200, 900);
        mRecorder.requested.clear();
        // Differs from the contact's call below on purpose of comparison: the RBN row can tell the
        // operator's own call from the selected one.
        modSettings::UserCallsign = "N0CALL";
        modSettings::RadarURL = modSettings::DefaultRadarURL();
        modSettings::WeatherURL = modSettings::DefaultWeatherURL();
        modSettings::BandPlanURL = "US";
        GlobalVariables::Callsign = "K1ABC";
    }

    // Also runs after a failed check, when windows may still be open. They are deleted rather than
    // closed, because a close can be refused while a band plan window is open and deleting sends
    // no close event.
    void cleanup()
    {
        for (wndBandPlan* b : openWindows<wndBandPlan>())
            delete b;
        for (wndWebTools* t : openWindows<wndWebTools>())
            delete t;
        // Deleting a window has to lower its counter just as closing does; a counter left above 0
        // would block closing in the cases that follow.
        QCOMPARE(modWindowGuards::BandPlanOpen, 0);
        QCOMPARE(modWindowGuards::WebToolsOpen, 0);
    }

    void opensSmallerOverTheMainWindow()
    {
        wndWebTools* tools = wndWebTools::Open();
        QCOMPARE(tools->windowTitle(), QString("Web Tools"));
        // Ten pixels inside the main window on each side: 100 + 10 and 50 + 10 for the corner,
        // 1200 - 20 and 900 - 20 for the size.
        QCOMPARE(tools->pos(), QPoint(110, 60));
        QCOMPARE(tools->size(), QSize(1180, 880));
        QCOMPARE(tools->htmlWeb->geometry(), QRect(20, 65, 1149, 804));
        QVERIFY(tools->mCurrentURL.isEmpty());
        // Left to right the row reads as the operator expects.
        QList<QPushButton*> row = tools->findChildren<QPushButton*>();
        // findChildren() does not return the buttons by their place on screen, so they are sorted
        // by x before the captions are compared.
        std::sort(row.begin(), row.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
        QStringList captions;
        for (QPushButton* b : row)
            captions << b->text();
        QCOMPARE(captions, (QStringList{"POTA", "RBN", "PSK Reporter", "Radar", "Weather", "QRZ Lookup",
                                        "Band Plan", "Open Browser"}));
        QCOMPARE(tools->btnBandPlan->geometry(), QRect(548, 20, 105, 20));
        // The viewer follows the window's size.
        tools->resize(780, 580);
        // The margins stay as they were: 31 pixels less than the window's width and 76 less than
        // its height. 1180 x 880 gave 1149 x 804, and 780 x 580 gives 749 x 504.
        QCOMPARE(tools->htmlWeb->geometry(), QRect(20, 65, 749, 504));

        // The web tools window has just been made smaller, yet the band plan opens at 1180 x 880,
        // so it takes its size from the main window. Its drawing area is 40 narrower and 47 lower
        // than the window, 1140 x 833.
        wndBandPlan* plan = wndBandPlan::Open();
        QCOMPARE(plan->windowTitle(), QString("ARRL Band Plan"));
        QCOMPARE(plan->pos(), QPoint(110, 60));
        QCOMPARE(plan->size(), QSize(1180, 880));
        QCOMPARE(plan->canBandPlan->geometry(), QRect(20, 20, 1140, 833));
    }

    // There is no single shared window: a second command opens a second one and each is counted.
    // They are not modal, so the main window stays usable next to them.
    void menuCommandOpensANewWindowEachTime()
    {
        QAction* item = mnuOrvandel::instance().item("mnuWebtools");
        QVERIFY(item->isEnabled());
        item->trigger();
        item->trigger();
        QCOMPARE(openWindows<wndWebTools>().size(), 2);
        QCOMPARE(modWindowGuards::WebToolsOpen, 2);
        QVERIFY(!openWindows<wndWebTools>().first()->isModal());
    }

    // Buttons are given by name because the data function runs before any window exists. The RBN
    // row expects the operator's call N0CALL although the contact is K1ABC, and the QRZ row
    // expects the contact trimmed and upper-cased.
    void viewerButtonsLoadTheirPages_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("contact");
        QTest::addColumn<QUrl>("page");
        QTest::newRow("POTA") << "Button1btnPOTA" << "K1ABC" << webtools::PotaPage();
        QTest::newRow("RBN") << "btnReverseBeacon" << "K1ABC" << webtools::ReverseBeaconPage("N0CALL");
        QTest::newRow("PSK Reporter") << "btnPSKReporter" << "K1ABC" << webtools::PskReporterMap();
        QTest::newRow("QRZ Lookup") << "btnQRZSelected" << " ve3/k1abc " << webtools::CallsignPage("VE3/K1ABC");
    }
    void viewerButtonsLoadTheirPages()
    {
        QFETCH(QString, button);
        QFETCH(QString, contact);
        QFETCH(QUrl, page);
        // Messages and addresses meant for the browser end up in this object's lists instead of on
        // screen, so it has to exist before the buttons are clicked.
        testsupport::RecordingSeam seam;
        GlobalVariables::Callsign = contact;
        wndWebTools* tools = wndWebTools::Open();
        buttonByName(tools, button)->click();
        // The address is remembered during the click itself and can be checked at once, whether or
        // not the page loads. The engine's request follows later, hence the wait after it.
        QCOMPARE(tools->mCurrentURL, page.toString(QUrl::FullyEncoded));
        QTRY_VERIFY_WITH_TIMEOUT(mRecorder.asked(page), testsupport::kPeerWaitMs);
        QVERIFY(seam.messages.isEmpty());
        QVERIFY(seam.openedUrls.isEmpty());
        // Open Browser hands the remembered page on; Radar does not change it.
        tools->btnRadar->click();
        tools->btnOpenBrowser->click();
        // Order matters here: the radar page from the first click, then the page remembered before
        // it. Had Radar changed the remembered address, the radar page would be listed twice.
        QCOMPARE(seam.openedUrls, (QList<QUrl>{QUrl(modSettings::DefaultRadarURL()), page}));
    }

    // No contact: the selection is asked for; a call with other characters
    // than letters, digits and "/": the call is named and nothing loads.
    void qrzLookupNeedsAUsableCall_data()
    {
        QTest::addColumn<QString>("contact");
        QTest::addColumn<QString>("message");
        // The call is shown trimmed and upper-cased, in the form that was judged, so " k1abc?x=1 "
        // appears as K1ABC?X=1.
        const QString unusable = "\"%1\" can't be looked up on QRZ: a call sign holds only letters, digits and \"/\".";
        QTest::newRow("no contact") << "" << "Please select a QSO first.";
        QTest::newRow("blank") << "   " << "Please select a QSO first.";
        QTest::newRow("query in the call") << " k1abc?x=1 " << unusable.arg("K1ABC?X=1");
        QTest::newRow("markup") << "</script>" << unusable.arg("</SCRIPT>");
        QTest::newRow("blank inside") << "K1 ABC" << unusable.arg("K1 ABC");
        QTest::newRow("path step") << "../K1ABC" << unusable.arg("../K1ABC");
        // The text has 61 characters; the first 40 are shown, followed by three dots. The "#" that
        // makes it unusable is in the part cut off.
        QTest::newRow("a long text, shown cut")
            << QString(60, QLatin1Char('x')) + "#" << unusable.arg(QString(40, QLatin1Char('X')) + "...");
    }
    void qrzLookupNeedsAUsableCall()
    {
        QFETCH(QString, contact);
        QFETCH(QString, message);
        testsupport::RecordingSeam seam;
        GlobalVariables::Callsign = contact;
        wndWebTools* tools = wndWebTools::Open();
        tools->btnQRZSelected->click();
        // Comparing the whole list also shows that one click gives one message, not a second one
        // for the same call.
        QCOMPARE(seam.messages, QStringList{message});
        QVERIFY(tools->mCurrentURL.isEmpty());
        tools->btnOpenBrowser->click(); // nothing loaded yet: nothing opened
        QVERIFY(seam.openedUrls.isEmpty());
        // A page the view is given to load is its address from that moment.
        QVERIFY(tools->htmlWeb->url().isEmpty());
        // An empty recorder alone would prove little, as a request could still be on its way. The
        // empty address of the view, checked before, is what rules out a load.
        QVERIFY(mRecorder.requested.isEmpty());
    }

    // Blank settings lead to the default pages without a message. In the last row both addresses
    // are refused, each with its own message and in the order of the clicks, and nothing reaches
    // the browser.
    void browserButtons_data()
    {
        QTest::addColumn<QString>("radar");
        QTest::addColumn<QString>("weather");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("blank settings: the default pages")
            << "  " << "" << QStringList{modSettings::DefaultRadarURL(), modSettings::DefaultWeatherURL()}
            << QStringList{};
        QTest::newRow("own pages, trimmed") << " https://radar.example.org/KBOX " << "http://wx.example.org/"
                                            << QStringList{"https://radar.example.org/KBOX", "http://wx.example.org/"}
                                            << QStringList{};
        QTest::newRow("a file and a script refused")
            << "file:///etc/passwd" << "javascript:alert(1)" << QStringList{}
            << QStringList{webtools::RefusedAddressMessage("file:///etc/passwd"),
                           webtools::RefusedAddressMessage("javascript:alert(1)")};
    }
    void browserButtons()
    {
        QFETCH(QString, radar);
        QFETCH(QString, weather);
        QFETCH(QStringList, opened);
        QFETCH(QStringList, messages);
        testsupport::RecordingSeam seam;
        modSettings::RadarURL = radar;
        modSettings::WeatherURL = weather;
        wndWebTools* tools = wndWebTools::Open();
        tools->btnRadar->click();
        tools->btnWeather->click();
        QStringList openedTexts;
        for (const QUrl& u : seam.openedUrls)
            openedTexts << u.toString();
        QCOMPARE(openedTexts, opened);
        QCOMPARE(seam.messages, messages);
        QVERIFY(tools->mCurrentURL.isEmpty()); // the viewer's page is untouched
    }

    // Three outcomes that exclude each other: "US" in any case or a blank setting opens the
    // window, a web address goes to the browser trimmed, and anything else is refused with a
    // message.
    void bandPlanButton_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("window");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<bool>("refused");
        QTest::newRow("US") << "US" << true << "" << false;
        QTest::newRow("us with blanks") << "  us " << true << "" << false;
        QTest::newRow("blank") << "   " << true << "" << false;
        QTest::newRow("own page") << " https://plan.example.org/bands.pdf " << false
                                  << "https://plan.example.org/bands.pdf" << false;
        QTest::newRow("a file refused") << "file:///home/op/plan.jpeg" << false << "" << true;
    }
    void bandPlanButton()
    {
        QFETCH(QString, setting);
        QFETCH(bool, window);
        QFETCH(QString, opened);
        QFETCH(bool, refused);
        testsupport::RecordingSeam seam;
        modSettings::BandPlanURL = setting;
        wndWebTools* tools = wndWebTools::Open();
        tools->btnBandPlan->click();
        // The button gives no result to test, so the new window is looked for among the visible
        // ones. Where none is expected, this also shows that no empty band plan window appears.
        const QList<wndBandPlan*> plans = openWindows<wndBandPlan>();
        QCOMPARE(plans.size(), window ? 1 : 0);
        if (window) {
            // The chart shipped with the program is found and drawn.
            QVERIFY(!plans.first()->mBandPlanPic.isNull());
            QCOMPARE(modWindowGuards::BandPlanOpen, 1);
        }
        QCOMPARE(seam.openedUrls.isEmpty() ? QString() : seam.openedUrls.first().toString(), opened);
        QCOMPARE(seam.messages.size(), refused ? 1 : 0);
        // The message ends with the trimmed setting. This comparison with the raw one works
        // because the refused row has no blanks around it.
        if (refused)
            QVERIFY(seam.messages.first().endsWith(setting));
        QVERIFY(tools->mCurrentURL.isEmpty());
    }

    void bandPlanPaintsTheWholePictureIntoItsRectangle()
    {
        wndBandPlan* plan = wndBandPlan::Open();
        // A plain red picture replaces the chart, so a pixel's colour alone tells whether it was
        // drawn on. The sizes are those of the first row of bandPlanPictureTarget_data().
        QImage red(1000, 500, QImage::Format_RGB32);
        red.fill(Qt::red);
        plan->mBandPlanPic = red;
        QImage surface(740, 533, QImage::Format_RGB32);
        surface.fill(Qt::white);
        {
            // The painter has a block of its own so that it is finished with the image before the
            // pixels are read.
            QPainter p(&surface);
            plan->canBandPlan_Paint(p, QSizeF(surface.size()));
        }
        // Drawn 740 x 370 at y 81.5: rows 80 and 453 stay clear.
        QCOMPARE(QColor(surface.pixel(370, 80)), QColor(Qt::white));
        // The picture covers y 81.5 to 451.5, so rows 81 and 451 are half covered and their colour
        // depends on the drawing. Rows 83 and 450 lie fully inside.
        QCOMPARE(QColor(surface.pixel(370, 83)), QColor(Qt::red));
        // Columns 0 and 739 are the outermost ones, so the picture fills the whole width.
        QCOMPARE(QColor(surface.pixel(0, 300)), QColor(Qt::red));
        QCOMPARE(QColor(surface.pixel(739, 300)), QColor(Qt::red));
        QCOMPARE(QColor(surface.pixel(370, 450)), QColor(Qt::red));
        QCOMPARE(QColor(surface.pixel(370, 453)), QColor(Qt::white));
        // No picture: nothing drawn.
        plan->mBandPlanPic = QImage();
        // Without this the red of the first drawing would still be there, and the last check would
        // fail even if nothing was drawn.
        surface.fill(Qt::white);
        {
            QPainter p(&surface);
            plan->canBandPlan_Paint(p, QSizeF(surface.size()));
        }
        QCOMPARE(QColor(surface.pixel(370, 300)), QColor(Qt::white));
    }

    // An empty path and a path without a file are treated alike. Each failed call gives one
    // message, so two calls give two.
    void missingPictureIsReportedOnceAndTheWindowStays()
    {
        // Created before the window opens, so a message from the loading done while opening would
        // be caught too; the first check shows there was none.
        testsupport::RecordingSeam seam;
        wndBandPlan* plan = wndBandPlan::Open();
        QVERIFY(seam.messages.isEmpty());
        plan->LoadPicture(QString());
        plan->LoadPicture("/nonexistent/US_Amateur_Bands.jpeg");
        QCOMPARE(seam.messages, (QStringList{"Band plan image was not found.", "Band plan image was not found."}));
        // A failed load leaves the window without a picture, which canBandPlan_Paint() accepts by
        // drawing nothing.
        QVERIFY(plan->mBandPlanPic.isNull());
        QVERIFY(plan->isVisible());
        QCOMPARE(modWindowGuards::BandPlanOpen, 1);
    }

    // The guards form a chain: an open band plan holds back the web tools windows and the main
    // window, and open web tools hold back the main window. The steps take the windows away one at
    // a time to show that the guards count windows and do not just note that one is open.
    void closeGuardsCountOpenWindows()
    {
        testsupport::RecordingSeam seam;
        Window1& main = Window1::instance();
        // Closed windows are deleted later on, when events are processed. A QPointer turns null at
        // that moment, which the last check waits for; a plain pointer would be left dangling.
        QPointer<wndWebTools> first = wndWebTools::Open();
        QPointer<wndWebTools> second = wndWebTools::Open();
        QPointer<wndBandPlan> planA = wndBandPlan::Open();
        QPointer<wndBandPlan> planB = wndBandPlan::Open();
        QCOMPARE(modWindowGuards::WebToolsOpen, 2);
        QCOMPARE(modWindowGuards::BandPlanOpen, 2);

        // No web tools window closes while a band plan window is open.
        QVERIFY(!first->close());
        QCOMPARE(seam.messages, QStringList{"Please close the Band Plan window first."});
        QVERIFY(first->isVisible());

        // Closing one band plan of two keeps both guards.
        QVERIFY(planA->close());
        QCOMPARE(modWindowGuards::BandPlanOpen, 1);
        QVERIFY(!first->close());
        seam.messages.clear();
        // True means that closing is cancelled. Both kinds of window are open here, but just the
        // band plan is named, since the web tools could not be closed before it anyway.
        QVERIFY(main.Event_CancelClosing(false));
        QCOMPARE(seam.messages, QStringList{"Please close the Band Plan window first."});

        QVERIFY(planB->close());
        QCOMPARE(modWindowGuards::BandPlanOpen, 0);
        // Closing one web tools window of two keeps the main window's guard.
        QVERIFY(first->close());
        QCOMPARE(modWindowGuards::WebToolsOpen, 1);
        seam.messages.clear();
        QVERIFY(main.Event_CancelClosing(false));
        QCOMPARE(seam.messages, QStringList{"Please close Web Tools first."});

        QVERIFY(second->close());
        QCOMPARE(modWindowGuards::WebToolsOpen, 0);
        seam.messages.clear();
        // With both counters at 0 the main window may close, and it is not held up by a message.
        QVERIFY(!main.Event_CancelClosing(false));
        QVERIFY(seam.messages.isEmpty());
        // Closed windows go away.
        QTRY_VERIFY_WITH_TIMEOUT(!first && !second && !planA && !planB, testsupport::kPeerWaitMs);
    }

private:
    // An unknown name gives a null pointer, which the caller would click on, so a new row in
    // viewerButtonsLoadTheirPages_data() needs its button added here.
    static QPushButton* buttonByName(wndWebTools* tools, const QString& name)
    {
        // Built anew for each call, because the buttons belong to the one window passed in.
        const QHash<QString, QPushButton*> buttons{{"Button1btnPOTA", tools->Button1btnPOTA},
                                                   {"btnReverseBeacon", tools->btnReverseBeacon},
                                                   {"btnPSKReporter", tools->btnPSKReporter},
                                                   {"btnQRZSelected", tools->btnQRZSelected}};
        return buttons.value(name);
    }
};

ORV_TEST_MAIN(TestWebTools)
#include "test_web_tools.moc"
