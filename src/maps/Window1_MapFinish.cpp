// The map completion: points, counts and legend, the page, a new viewer.
#include "mainwindow/Window1.h"

#include "core/Ui.h"
#include "core/modSettings.h"
#include "maps/MapPage.h"
#include "maps/modGrid.h"
#include "maps/wndMapViewer.h"
#include "pota/modPOTA.h"

#include <QDate>
#include <QLocale>

namespace {

QString ownCallFromSettings()
{
    const QString call = modSettings::UserCallsign.trimmed().toUpper();
    // The placeholder keeps the legend from showing a blank call.
    return call.isEmpty() ? QStringLiteral("MY CALL") : call;
}

void showMap(const QList<MapPoint>& points, const QString& stationGrid, const QString& legend, const QString& title)
{
    auto* viewer = new wndMapViewer();
    viewer->ShowHTML(mappage::BuildADIFMapHTML(points, stationGrid, legend, mappage::InstalledAssets()), title);
}

} // namespace

// Sorts each record into exactly one of the three counts, so digital plus phone equals the points
// returned, and adding withoutGrid gives the size of mMapRecords. Ten records, two without a grid
// and five digital, leave three for phone.
QList<MapPoint> Window1::BuildMapPoints(qint64& digital, qint64& phone, qint64& withoutGrid) const
{
    digital = phone = withoutGrid = 0;
    QList<MapPoint> points;
    points.reserve(mMapRecords.size());
    for (const MapQSORecord& r : mMapRecords) {
        // MaidenheadToLatLon checks nothing and would give a point for any text of four characters
        // or more, so the test has to come first.
        if (!modGrid::IsMapLocator(r.TheirGrid)) {
            ++withoutGrid;
            continue;
        }
        MapPoint p{r.Callsign, r.TheirGrid, 0, 0, r.Band, r.Mode};
        // JO62 gives longitude 9 * 20 - 180 + 6 * 2 + 1 = 13 and latitude 14 * 10 - 90 + 2 + 0.5 =
        // 52.5, the centre of the square.
        modGrid::MaidenheadToLatLon(r.TheirGrid, p.Latitude, p.Longitude);
        points << p;
        if (mappage::IsDigitalMode(r.Mode.toUpper()))
            ++digital;
        else
            ++phone;
    }
    return points;
}

// Reached from StartMapResolution when nothing needs a lookup, or from StartNextMapQRZLookup once
// the queue is used up.
void Window1::FinishCurrentMap()
{
    SetMapStatus(QStringLiteral("Building map..."));
    if (mMapSourceIsADIF)
        FinishADIFMap();
    else
        FinishSelectedQSOMap();
}

void Window1::FinishSelectedQSOMap()
{
    mappage::Legend legend;
    const QList<MapPoint> points = BuildMapPoints(legend.digital, legend.phone, legend.notFound);
    mMapNotFoundCount = legend.notFound;
    // Released before any box or window opens, so a new map can be started from then on.
    mMapIsRunning = false;
    mMapLookupPending = false;
    if (points.isEmpty()) {
        ui::Message(QStringLiteral("No selected QSOs could be mapped.\n\n") + QString::number(legend.notFound)
                    + QStringLiteral(" contacts could not be located."));
        return;
    }
    legend.ownCall = ownCallFromSettings();
    legend.dateText = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    legend.points = points.size();
    legend.records = mMapRecords.size();
    // A record's grid has a single source, so stored, pota and qrz add up to the points: 6 + 1 + 2
    // gives 9 points, and with one contact not found, 10 records.
    legend.stored = mMapOriginalGridCount;
    legend.pota = mMapPOTAFoundCount;
    legend.qrz = mMapQRZFoundCount;
    showMap(points, mMapStationGrid, mappage::BuildLegend(legend), mMapTitle);
}

void Window1::FinishADIFMap()
{
    mappage::Legend legend;
    legend.adif = true;
    const QList<MapPoint> points = BuildMapPoints(legend.digital, legend.phone, legend.notFound);
    mMapNotFoundCount = legend.notFound;
    mMapIsRunning = false;
    mMapLookupPending = false;
    if (points.isEmpty()) {
        // Done before the box, so the wait pointer and the progress text don't stay while it is
        // open.
        RestoreMapCursor();
        UpdateProcessStatus();
        ui::Message(QStringLiteral("No QSOs in this ADIF file could be mapped.\n\n")
                    + QString::number(legend.notFound) + QStringLiteral(" contacts had no usable grid."));
        return;
    }
    // The call found in the file goes first; the one from the settings only fills the gap.
    if (mMapADIFMyCall.isEmpty())
        mMapADIFMyCall = ownCallFromSettings();
    legend.ownCall = mMapADIFMyCall;
    legend.dateText = mappage::AdifDateText(mMapADIFDateText);
    legend.parkRef = mMapADIFParkLine;
    legend.parkName = modPOTA::LookupParkName(mMapADIFParkLine);
    legend.points = points.size();
    // MapADIFFile raises this count once for each record it adds, so it matches the size of
    // mMapRecords.
    legend.records = mMapADIFTotalCount;
    legend.stored = mMapOriginalGridCount;
    legend.pota = mMapPOTAFoundCount;
    legend.qrz = mMapQRZFoundCount;
    // The pointer and the status line come back however the window fares.
    struct Restore {
        Window1* w;
        ~Restore()
        {
            w->RestoreMapCursor();
            w->UpdateProcessStatus();
        }
    } restore{this};
    showMap(points, mMapStationGrid, mappage::BuildLegend(legend), mMapTitle);
}
