// The maps on a generated log of 100,000 contacts: a map of 10,000 selected
// contacts until the page has drawn every marker (and a page of as many
// markers each on its own spot), an ADIF map of 5,000
// records until its window opens, and the refusal of a 100,000-record file.
// No network: lookups go to a closed loopback port. Run by hand under a
// display (Xvfb), e.g. xvfb-run build/bench/bench_maps
#include "BenchSupport.h"
#include "GeneratedContacts.h"
#include "RecordingSeam.h"

#include "lookup/QRZClient.h"
#include "maps/MapPage.h"
#include "maps/wndMapViewer.h"
#include "mainwindow/ContactListView.h"
#include "mainwindow/Window1.h"
#include "pota/modPOTA.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

namespace {

int gSlow = 0;

void report(const char* what, double ms, double limit)
{
    if (!bench::Report(what, ms, limit, "ms"))
        ++gSlow;
}

QString field(const char* name, const QString& value)
{
    return QStringLiteral("<%1:%2>%3").arg(QLatin1String(name)).arg(value.size()).arg(value);
}

// Record i of a generated file: even records match stored contact i + 1,
// every tenth names a known park instead of a grid, the rest carry a grid.
QString fileRecord(int i)
{
    const testsupport::ContactValues c = testsupport::GeneratedContact(i);
    const bool matching = i % 2 == 0;
    QString r = field("CALL", matching ? c["Callsign"].toString() : QStringLiteral("N%1X").arg(i));
    r += field("QSO_DATE", c["ContactDate"].toString().remove('-'));
    r += field("TIME_ON", c["ContactTime"].toString().remove(':') + "00");
    r += field("BAND", c["Band"].toString());
    r += field("MODE", c["Mode"].toString());
    r += field("MY_GRIDSQUARE", "FN42");
    r += i % 10 == 0 ? field("SIG_INFO", "US-0001") : field("GRIDSQUARE", "JO62");
    return r + "<EOR>\n";
}

QString writeFile(const QString& path, int records)
{
    QString text = "<ADIF_VER:5>3.1.0<EOH>\n";
    for (int i = 0; i < records; ++i)
        text += fileRecord(i);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8());
    return path;
}

wndMapViewer* newestMap(const QSet<QWidget*>& before)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<wndMapViewer*>(w); m && !before.contains(w))
            return m;
    return nullptr;
}

// Waits until the page reports at least `expected` markers drawn on the map.
void waitForMarkers(wndMapViewer* map, qsizetype expected, int timeoutMs)
{
    auto placed = std::make_shared<int>(0);
    auto asking = std::make_shared<bool>(false);
    bench::RunUntil(
        [&] {
            if (!*asking) {
                *asking = true;
                map->HTMLViewer1->page()->runJavaScript("typeof markersPlaced === 'function' ? markersPlaced() : 0",
                                                        [placed, asking](const QVariant& v) {
                                                            *placed = v.toInt();
                                                            *asking = false;
                                                        });
            }
            return *placed >= expected;
        },
        timeoutMs);
}

} // namespace

int main(int argc, char** argv)
{
    bench::Session session(argc, argv);
    QTemporaryDir& home = session.home;
    testsupport::RecordingSeam& seam = session.seam;
    seam.warnUnexpected = true;
    QRZClient::SetServerForTesting(QUrl(QStringLiteral("https://127.0.0.1:1/")));
    {
        QFile parks(QDir(home.path()).filePath("all_parks_ext.csv"));
        parks.open(QIODevice::WriteOnly);
        parks.write("reference,grid,name\nUS-0001,FN31PR,Park\n");
        parks.close();
        modPOTA::LoadParkCSV(parks.fileName());
    }

    const int total = 100000;
    testsupport::OpenGeneratedDb(total);
    App().db()->exec("CREATE INDEX IF NOT EXISTS ix_contacts_upper_call ON Contacts (UPPER(Callsign))");
    Window1& w = Window1::instance();
    std::printf("generated %d contacts\n\n", total);

    // Map of 10,000 selected contacts.
    {
        QList<MapPoint> points;
        for (int i = 0; i < 10000; ++i)
            points << MapPoint{QStringLiteral("K%1").arg(i), "JO62", 52.5, 13.0, "20M", "FT8"};
        QElapsedTimer t;
        t.start();
        const QString page = mappage::BuildADIFMapHTML(points, "FN42", "legend", mappage::InstalledAssets());
        report("page text of 10,000 points", t.nsecsElapsed() / 1e6, 100);

        QList<qint64> keys;
        for (qint64 k = 1; k <= 10000; ++k)
            keys << k;
        w.Selection().selectExactly(keys);
        QElapsedTimer clock;
        double resolved = 0;
        Window1::sMapStatusForTests = [&](const QString& text) {
            if (text == QLatin1String("Building map...") || text.startsWith(QLatin1String("Looking up")))
                if (resolved == 0)
                    resolved = clock.nsecsElapsed() / 1e6;
        };
        QSet<QWidget*> before;
        for (QWidget* x : QApplication::topLevelWidgets())
            before.insert(x);
        clock.start();
        w.MapSelectedQSOs();
        bench::RunUntil([&] { return !w.mMapIsRunning; }, 60000);
        wndMapViewer* map = newestMap(before);
        if (map)
            waitForMarkers(map, w.mMapRecords.size() - w.mMapNotFoundCount + 1, 60000);
        report("grid completion from stored data", resolved, 300);
        report("10,000 selected: command to every marker", clock.nsecsElapsed() / 1e6, 2000);
        std::printf("  (%lld records, %lld lookups of closed port, %lld without grid)\n", qlonglong(w.mMapRecords.size()),
                    qlonglong(w.mMapLookupQueue.size()), qlonglong(w.mMapNotFoundCount));
        Window1::sMapStatusForTests = nullptr;
        delete map;
    }

    // The same number of markers, each on a spot of its own: nothing of the
    // drawing can be shared, from the page's load to every marker drawn.
    {
        QList<MapPoint> points;
        for (int i = 0; i < 10000; ++i)
            points << MapPoint{QStringLiteral("K%1").arg(i), "JO62", -60.0 + (i * 37 % 1200) / 10.0,
                               -170.0 + (i * 53 % 3400) / 10.0, "20M", i % 2 ? "FT8" : "SSB"};
        QElapsedTimer clock;
        clock.start();
        auto* map = new wndMapViewer();
        map->ShowHTML(mappage::BuildADIFMapHTML(points, "FN42", "legend", mappage::InstalledAssets()),
                      QStringLiteral("Spread"));
        waitForMarkers(map, points.size() + 1, 60000);
        report("10,000 markers on their own spots", clock.nsecsElapsed() / 1e6, 2000);
        delete map;
    }

    // ADIF map of 5,000 records, and a 100,000-record file refused.
    {
        const QString small = writeFile(QDir(home.path()).filePath("five.adi"), 5000);
        const QString large = writeFile(QDir(home.path()).filePath("large.adi"), 100000);
        QSet<QWidget*> before;
        for (QWidget* x : QApplication::topLevelWidgets())
            before.insert(x);
        QElapsedTimer clock;
        clock.start();
        w.MapADIFFile(small);
        bench::RunUntil([&] { return !w.mMapIsRunning; }, 60000);
        report("ADIF map of 5,000 records until its window", clock.nsecsElapsed() / 1e6, 1000);
        std::printf("  (%lld records, %lld lookups)\n", qlonglong(w.mMapRecords.size()), qlonglong(w.mMapLookupQueue.size()));
        delete newestMap(before);

        clock.restart();
        w.MapADIFFile(large);
        report("refusal of a 100,000-record file", clock.nsecsElapsed() / 1e6, 1000);
        std::printf("  (%s)\n", qPrintable(seam.messages.value(seam.messages.size() - 1).section('\n', 0, 0)));
    }
    return gSlow == 0 ? 0 : 1;
}
