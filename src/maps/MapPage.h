#pragma once
// The map page: one self-contained HTML text that draws the contacts with
// Leaflet. Contact data reaches the page only as escaped JSON that a fixed
// script turns into markers and lines; popups are built from text nodes, so
// nothing a call sign or grid holds is ever read as markup or script.
#include "maps/MapQSORecord.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace mappage {

// Addresses of what the page loads: Leaflet's files, the three markers and
// their shadow (local files) and the tile template (the only remote part).
struct Assets {
    QString leafletCss;
    QString leafletJs;
    QString yellowIcon;
    QString greenIcon;
    QString blueIcon;
    QString shadow;
    QString tileUrl;
};

// The program's own copies in the resource folder and the build's tile address.
Assets InstalledAssets();
// True when every local file of InstalledAssets() exists.
bool AssetsPresent();

// The five digital modes of the maps (green markers, the digital count).
bool IsDigitalMode(const QString& mode);

// Text as JSON for a script block: "<" becomes \u003c, U+2028/U+2029 escaped.
QString ScriptSafeJson(const QByteArray& json);
// Escapes text for HTML element content.
QString HtmlEscape(const QString& text);

// The page. Points are drawn in order; the station is drawn only when its
// locator is one (modGrid::IsMapLocator); the legend is HTML put into the
// legend box as given (blank: no box). Lines end in "\n"; none after "</html>".
QString BuildADIFMapHTML(const QList<MapPoint>& points, const QString& stationGrid, const QString& legend,
                         const Assets& assets);

// The legend box's text. Values from outside (own call, date, park) are
// HTML-escaped here; the lines are joined with "<br>".
struct Legend {
    bool adif = false;
    QString ownCall;
    QString dateText;
    QString parkRef;   // ADIF map: own park reference, may be empty
    QString parkName;  // its name from the park list, may be empty
    qint64 points = 0;
    qint64 records = 0;
    qint64 digital = 0;
    qint64 phone = 0;
    qint64 stored = 0;
    qint64 pota = 0;
    qint64 qrz = 0;
    qint64 notFound = 0;
};
QString BuildLegend(const Legend& legend);
// "YYYYMMDD" as "MM/DD/YYYY"; any other length unchanged.
QString AdifDateText(const QString& date);

} // namespace mappage
