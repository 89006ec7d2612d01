// The map window with the real web engine and no network: a page of
// hostile points opens with Leaflet, one marker per point, popups with the
// literal texts and no injected script run; the page file replaces a link
// planted at its name instead of writing through it.
#include "MapTestSupport.h"
#include "RecordingSeam.h"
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
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        return QStringLiteral("<no answer>");
    return result;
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
        auto* window = new wndMapViewer();
        QSignalSpy loaded(window->HTMLViewer1, &QWebEngineView::loadFinished);
        window->ShowHTML(mappage::BuildADIFMapHTML(points, "FN42", "legend", mappage::InstalledAssets()),
                         QStringLiteral("Hostile"));
        QVERIFY(loaded.wait(30000));
        QCOMPARE(loaded.first().first().toBool(), true);
        QCOMPARE(mSeam->messages, QStringList());
        QCOMPARE(window->windowTitle(), QStringLiteral("Hostile"));
        QVERIFY(window->HTMLViewer1->page()->profile()->httpUserAgent().startsWith(QStringLiteral("Orvandel")));

        QWebEngineView* view = window->HTMLViewer1;
        QCOMPARE(evaluate(view, "typeof L === 'object' && typeof L.map === 'function'").toBool(), true);
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(view, "markersPlaced()").toInt(), int(points.size()) + 1, 10000);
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
        QCOMPARE(evaluate(view, "map.closePopup(); var p = map.latLngToContainerPoint([station.lat, station.lon]);"
                                " var r = map.getContainer().getBoundingClientRect();"
                                " drawing._container.dispatchEvent(new MouseEvent('click', {bubbles: true,"
                                " clientX: r.left + p.x, clientY: r.top + p.y - 20}));"
                                " document.querySelector('.leaflet-popup-content').textContent")
                     .toString(),
                 expected.first());
        QCOMPARE(evaluate(view, "typeof window.pwned").toString(), QStringLiteral("undefined"));
        QCOMPARE(evaluate(view, "document.getElementById('legend').textContent").toString(), QStringLiteral("legend"));

        // The page stays where it is.
        evaluate(view, "window.location.href = 'https://example.invalid/'; window.open('https://example.invalid/');");
        QTest::qWait(300);
        QCOMPARE(view->url(), QUrl::fromLocalFile(wndMapViewer::MapFile()));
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
