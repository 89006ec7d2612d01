// The map window with the real web engine and no network: a page of
// hostile points opens with Leaflet, one marker per point, popups with the
// literal texts and no injected script run; the page file replaces a link
// planted at its name instead of writing through it.
#include "MapTestSupport.h"
#include "RecordingSeam.h"
#include "Deadlines.h"
#include "TestMain.h"

#include "maps/MapPage.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

using namespace testsupport;
using namespace maptest;

namespace {

QVariant evaluate(QWebEngineView* view, const QString& script)
{
    QVariant result;
    bool done = false;
    view->page()->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, testsupport::kPeerWaitMs))
        return QStringLiteral("<no answer>");
    return result;
}

// Clicks the map's drawing where the icon of the marker at `latlng` (a
// script expression) stands and returns the open popup's text.
QString clickIconAt(QWebEngineView* view, const QString& latlng)
{
    return evaluate(view, QStringLiteral("(function () { map.closePopup();"
                                         " var p = map.latLngToContainerPoint(%1);"
                                         " var r = map.getContainer().getBoundingClientRect();"
                                         " drawing._container.dispatchEvent(new MouseEvent('click', {bubbles: true,"
                                         " clientX: r.left + p.x, clientY: r.top + p.y - 20}));"
                                         " var box = document.querySelector('.leaflet-popup-content');"
                                         " return box ? box.textContent : ''; })()")
                              .arg(latlng))
        .toString();
}

wndMapViewer* openMap(const QList<MapPoint>& points, const QString& title)
{
    auto* window = new wndMapViewer();
    QSignalSpy loaded(window->HTMLViewer1, &QWebEngineView::loadFinished);
    window->ShowHTML(mappage::BuildADIFMapHTML(points, "FN42", "legend", mappage::InstalledAssets()), title);
    if (!loaded.wait(30000) || !loaded.first().first().toBool())
        return nullptr;
    return window;
}

} // namespace

class TestMapViewer : public QObject {
    Q_OBJECT

    std::unique_ptr<RecordingSeam> mSeam;

private Q_SLOTS:
    void init() { mSeam = std::make_unique<RecordingSeam>(); }
    void cleanup()
    {
        CloseMapWindows();
        mSeam.reset();
    }

    void hostilePointsShowLiterally()
    {
        QVERIFY2(mappage::AssetsPresent(), "Leaflet and the markers are copied beside the tests by the build");
        const QStringList calls = {"O'X", "A\\'B", "</script><script>window.pwned=1</script>",
                                   "<img src=x onerror=\"window.pwned=2\">", "<b>x</b>",
                                   QString("L") + QChar(0x2028) + "S", "K1|ABC"};
        QList<MapPoint> points;
        QStringList expected = {"My LocationFN42"};
        for (int i = 0; i < calls.size(); ++i) {
            points << MapPoint{calls[i], "JN58TD", 48.0 + i, 11.0 + i, "20M", i % 2 ? "ft8" : "SSB"};
            expected << calls[i] + "JN58TD" + "20M " + (i % 2 ? "FT8" : "SSB");
        }
        wndMapViewer* window = openMap(points, QStringLiteral("Hostile"));
        QVERIFY(window);
        QCOMPARE(mSeam->messages, QStringList());
        QCOMPARE(window->windowTitle(), QStringLiteral("Hostile"));
        QVERIFY(window->HTMLViewer1->page()->profile()->httpUserAgent().startsWith(QStringLiteral("Orvandel")));

        QWebEngineView* view = window->HTMLViewer1;
        QCOMPARE(evaluate(view, "typeof L === 'object' && typeof L.map === 'function'").toBool(), true);
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(view, "markersPlaced()").toInt(), int(points.size()) + 1, testsupport::kPeerWaitMs);
        QCOMPARE(evaluate(view, "lines.filter(function (l) { return map.hasLayer(l); })"
                                ".reduce(function (n, l) { return n + l.getLatLngs().length; }, 0)")
                     .toInt(),
                 int(points.size()));
        // Every popup as the operator sees it once open.
        const QString texts = evaluate(view, "(function () { var t = [];"
                                             " for (var i = 0; i <= points.length; i++) { marks.togglePopupOf(i);"
                                             " t.push(document.querySelector('.leaflet-popup-content').textContent); }"
                                             " return JSON.stringify(t); })()")
                                  .toString();
        QStringList shown;
        for (const QJsonValue& v : QJsonDocument::fromJson(texts.toUtf8()).array())
            shown << v.toString();
        QCOMPARE(shown, expected);
        // A click on the station's drawn icon opens its popup, as on a marker.
        QCOMPARE(clickIconAt(view, "[station.lat, station.lon]"), expected.first());
        QCOMPARE(evaluate(view, "typeof window.pwned").toString(), QStringLiteral("undefined"));
        QCOMPARE(evaluate(view, "document.getElementById('legend').textContent").toString(), QStringLiteral("legend"));

        // The page stays where it is.
        evaluate(view, "window.location.href = 'https://example.invalid/'; window.open('https://example.invalid/');");
        QTRY_VERIFY_WITH_TIMEOUT(window->RefusedNavigations() >= 1, testsupport::kPeerWaitMs); // asked and refused
        QCOMPARE(view->url(), QUrl::fromLocalFile(wndMapViewer::MapFile()));
    }

    // Contacts in one grid square share a spot: each is still a marker, the
    // spot's line is as strong as that many lines on one another, and a
    // click there opens the popup of the contact drawn on top, the last one.
    void contactsOnOneSpot()
    {
        const QList<MapPoint> points = {{"K1A", "JN58TD", 48.1, 11.6, "20M", "SSB"},
                                        {"K1B", "JN58TD", 48.1, 11.6, "40M", "FT8"},
                                        {"K1C", "JN58TD", 48.1, 11.6, "15M", "SSB"},
                                        {"K1D", "JO62", 52.5, 13.0, "20M", "FT8"}};
        wndMapViewer* window = openMap(points, QStringLiteral("Spot"));
        QVERIFY(window);
        QWebEngineView* view = window->HTMLViewer1;
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(view, "markersPlaced()").toInt(), 5, testsupport::kPeerWaitMs);
        QCOMPARE(evaluate(view, "JSON.stringify(lines.map(function (l) {"
                                " return [l.getLatLngs().length, l.options.opacity.toFixed(4)]; }).sort())")
                     .toString(),
                 QStringLiteral("[[1,\"0.6500\"],[1,\"0.9571\"]]"));
        QCOMPARE(clickIconAt(view, "[48.1, 11.6]"), QStringLiteral("K1CJN58TD15M SSB"));
        QCOMPARE(clickIconAt(view, "[52.5, 13.0]"), QStringLiteral("K1DJO6220M FT8"));
    }

    void plantedLinkIsNotFollowed()
    {
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath("precious.txt");
        WriteFile(target, "keep me");
        const QString path = wndMapViewer::MapFile();
        QFile::remove(path);
        QVERIFY(QFile::link(target, path));
        auto* window = new wndMapViewer();
        window->ShowHTML(QStringLiteral("<html>page</html>"), QStringLiteral("Map"));
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("keep me"));
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(MapPageText(), QStringLiteral("<html>page</html>"));
        QCOMPARE(QFileInfo(QFileInfo(path).path()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    }
};

ORV_TEST_MAIN(TestMapViewer)
#include "test_map_viewer.moc"
