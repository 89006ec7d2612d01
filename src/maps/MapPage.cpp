/*
 * Builds the map page as one string whose parts stand in the order the browser needs them:
 * Leaflet, the map and its tiles, the icons, the station and points as JSON, and then kDrawScript,
 * which reads those variables. Contact data and asset addresses are escaped on the way in, for
 * script or for HTML according to where they land. The legend is inserted as it comes, so
 * BuildLegend() has to escape its outside values beforehand.
 */
#include "maps/MapPage.h"

#include "core/modPaths.h"
#include "maps/MapDrawScript.h"
#include "maps/modGrid.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#ifndef ORVANDEL_MAP_TILE_URL
// A build can define its own template. Leaflet replaces the braces with zoom, column and row for
// each tile.
#define ORVANDEL_MAP_TILE_URL "https://tile.openstreetmap.org/{z}/{x}/{y}.png"
#endif

namespace mappage {

namespace {

// Resource files of the page, relative to the resource folder.
const char* const kCss = "leaflet/leaflet.css";
const char* const kJs = "leaflet/leaflet.js";
const char* const kShadow = "leaflet/images/marker-shadow.png";
const char* const kYellow = "marker-icon-yellow.png";
const char* const kGreen = "marker-icon-green.png";
const char* const kBlue = "marker-icon-blue.png";

// Gives an empty string when the resource is not found, which AssetsPresent() can tell beforehand.
// The path is made absolute because a file URL needs one, and full encoding turns a space into
// %20.
QString fileUrl(const char* name)
{
    const QString path = modPaths::GetResourceFile(QString::fromLatin1(name));
    return path.isEmpty() ? QString() : QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

// QJsonDocument takes only an array or an object at the top, so the text travels as a one-element
// array and the brackets are cut off. For ab the array has 6 bytes, and mid(1, 4) leaves ab in its
// quotes.
QString jsonString(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return ScriptSafeJson(array.mid(1, array.size() - 2));
}

QString iconBlock(const char* name, const QString& url, const QString& shadow)
{
    // All three values go into a single arg() call, so a percent sequence in an encoded URL is not
    // mistaken for a place marker. The icon anchor [12, 41] is the bottom middle of the 25 by 41
    // picture, which puts its tip on the location; the draw script reads these same options for
    // its canvas.
    return QStringLiteral("var %1 = new L.Icon({\n"
                          "  iconUrl: %2,\n"
                          "  shadowUrl: %3,\n"
                          "  iconSize: [25, 41],\n"
                          "  iconAnchor: [12, 41],\n"
                          "  popupAnchor: [1, -34],\n"
                          "  shadowSize: [41, 41]\n"
                          "});\n")
        .arg(QLatin1String(name), jsonString(url), jsonString(shadow));
}

} // namespace

Assets InstalledAssets()
{
    // The order must follow the fields of Assets, with the shadow after the three markers. All are
    // strings, so the compiler would not notice a swap.
    return {fileUrl(kCss), fileUrl(kJs), fileUrl(kYellow), fileUrl(kGreen), fileUrl(kBlue), fileUrl(kShadow),
            QStringLiteral(ORVANDEL_MAP_TILE_URL)};
}

bool AssetsPresent()
{
    // Keep this list in step with the files named in InstalledAssets().
    for (const char* name : {kCss, kJs, kShadow, kYellow, kGreen, kBlue})
        if (modPaths::GetResourceFile(QString::fromLatin1(name)).isEmpty())
            return false;
    return true;
}

bool IsDigitalMode(const QString& mode)
{
    // The match is exact and case-sensitive: ft8 is not found, so callers pass upper case as
    // BuildADIFMapHTML() does.
    static const QStringList digital = {QStringLiteral("FT8"), QStringLiteral("FT4"), QStringLiteral("FT2"),
                                        QStringLiteral("MFSK"), QStringLiteral("DIGITAL")};
    return digital.contains(mode);
}

QString ScriptSafeJson(const QByteArray& json)
{
    QString text = QString::fromUtf8(json);
    // In JSON this character can occur only inside strings, where the escape means the same. Left
    // alone, a closing script tag within a value would end the script block early.
    text.replace(QLatin1Char('<'), QLatin1String("\\u003c"));
    // JSON allows these two separators raw in strings, but older JavaScript engines take them for
    // line ends and reject the script.
    text.replace(QChar(0x2028), QLatin1String("\\u2028"));
    text.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return text;
}

QString HtmlEscape(const QString& text) { return text.toHtmlEscaped(); }

QString AdifDateText(const QString& date)
{
    // Only the length is tested, not the digits: ABCDEFGH becomes EF/GH/ABCD.
    if (date.size() != 8)
        return date;
    return date.mid(4, 2) + QLatin1Char('/') + date.mid(6, 2) + QLatin1Char('/') + date.left(4);
}

QString BuildLegend(const Legend& l)
{
    const auto n = [](qint64 v) { return QString::number(v); };
    // Escaped before the line break is added, so the break stays markup. A park name without a
    // reference is dropped.
    QString park = HtmlEscape(l.parkRef);
    if (!l.parkRef.isEmpty() && !l.parkName.isEmpty())
        park += QLatin1String("<br>") + HtmlEscape(l.parkName);
    QString text = HtmlEscape(l.ownCall) + QLatin1String("<br>");
    text += HtmlEscape(l.dateText) + QLatin1String("<br>");
    // With no park reference the ADIF legend keeps an empty line here.
    text += (l.adif ? park : QStringLiteral("Selected QSOs")) + QLatin1String("<br>");
    text += n(l.points) + QLatin1String(" of ") + n(l.records) + QLatin1String(" QSOs Mapped<br><br>");
    text += QLatin1String("My Location (Yellow)<br>");
    text += n(l.digital) + QLatin1String(" Digital (Green)<br>");
    text += n(l.phone) + QLatin1String(" Phone (Blue)<br><br>");
    text += n(l.stored) + (l.adif ? QLatin1String(" ADIF/Stored Grids<br>") : QLatin1String(" Previously Stored Grids<br>"));
    text += n(l.pota) + QLatin1String(" POTA Grids Added<br>");
    text += n(l.qrz) + QLatin1String(" QRZ Grids Added<br>");
    text += n(l.notFound) + QLatin1String(" No QRZ Grid Found");
    return text;
}

QString BuildADIFMapHTML(const QList<MapPoint>& points, const QString& stationGrid, const QString& legend,
                         const Assets& assets)
{
    QJsonArray data;
    for (const MapPoint& p : points) {
        // Upper-cased once, so that the popup text and the digital test use the same spelling.
        const QString mode = p.Mode.toUpper();
        data.append(QJsonObject{{QStringLiteral("call"), p.Callsign},
                                {QStringLiteral("grid"), p.Grid},
                                {QStringLiteral("lat"), p.Latitude},
                                {QStringLiteral("lon"), p.Longitude},
                                {QStringLiteral("band"), p.Band},
                                {QStringLiteral("mode"), mode},
                                {QStringLiteral("digital"), IsDigitalMode(mode)}});
    }
    // Stays null when the grid is not a locator; the script then draws neither the station nor the
    // lines, which all start from it.
    QJsonValue station = QJsonValue::Null;
    const QString grid = stationGrid.trimmed().toUpper();
    if (modGrid::IsMapLocator(grid)) {
        double lat = 0;
        double lon = 0;
        modGrid::MaidenheadToLatLon(grid, lat, lon);
        station = QJsonObject{{QStringLiteral("grid"), grid}, {QStringLiteral("lat"), lat}, {QStringLiteral("lon"), lon}};
    }
    // A JSON document cannot hold a bare null, so that word is written by hand.
    const QString stationJson = station.isNull()
        ? QStringLiteral("null")
        : ScriptSafeJson(QJsonDocument(station.toObject()).toJson(QJsonDocument::Compact));

    QString page;
    page += QLatin1String("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n");
    page += QStringLiteral("<link rel=\"stylesheet\" href=\"%1\">\n").arg(HtmlEscape(assets.leafletCss));
    page += QStringLiteral("<script src=\"%1\"></script>\n").arg(HtmlEscape(assets.leafletJs));
    // The map element needs a height or Leaflet shows nothing, and it must stand before the script
    // because L.map() looks it up at once.
    page += QLatin1String(
        "<style>\n"
        "html, body, #map { height: 100%; margin: 0; padding: 0; }\n"
        "#legend { position:absolute; left:30px; bottom:35px; z-index:1000; background:rgba(255,255,255,0.75); "
        "padding:10px 14px; border-radius:6px; font-family:Arial, sans-serif; font-size:15px; font-weight:bold; "
        "color:black; text-align:center; line-height:1.35; }\n"
        "</style>\n</head>\n<body>\n<div id=\"map\"></div>\n<script>\n"
        "var map = L.map('map');\n");
    page += QStringLiteral("L.tileLayer(%1, { maxZoom: 18, attribution: '&copy; OpenStreetMap contributors'})"
                           ".addTo(map);\n")
                .arg(jsonString(assets.tileUrl));
    // The draw script refers to these three variable names, so they must change together with it.
    page += iconBlock("yellowIcon", assets.yellowIcon, assets.shadow);
    page += iconBlock("greenIcon", assets.greenIcon, assets.shadow);
    page += iconBlock("blueIcon", assets.blueIcon, assets.shadow);
    page += QLatin1String("var station = ") + stationJson + QLatin1String(";\n");
    page += QLatin1String("var points = ") + ScriptSafeJson(QJsonDocument(data).toJson(QJsonDocument::Compact))
            + QLatin1String(";\n");
    // Goes last in the block because it runs at once and uses everything declared above. It is
    // read as Latin-1, so the script text must stay plain ASCII.
    page += QLatin1String(kDrawScript);
    page += QLatin1String("</script>\n");
    if (!legend.trimmed().isEmpty())
        page += QLatin1String("<div id=\"legend\">") + legend + QLatin1String("</div>\n");
    page += QLatin1String("</body>\n</html>");
    return page;
}

} // namespace mappage
