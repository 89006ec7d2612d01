#include "maps/modGrid.h"

namespace modGrid {

namespace {

// Upper-cases a to z only, whatever the system's locale.
QString asciiUpper(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

// "0".."9" give their value, any other character 0.
int digitValue(QChar c) { return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.unicode() - '0' : 0; }

} // namespace

void MaidenheadToLatLon(const QString& locator, double& latitude, double& longitude)
{
    const QString g = asciiUpper(locator.trimmed());
    latitude = 0;
    longitude = 0;
    if (g.size() < 4)
        return;
    longitude = double(qint64(g[0].unicode()) - 'A') * 20 - 180;
    latitude = double(qint64(g[1].unicode()) - 'A') * 10 - 90;
    longitude = longitude + digitValue(g[2]) * 2.0;
    latitude = latitude + digitValue(g[3]);
    longitude = longitude + 1.0;
    latitude = latitude + 0.5;
    if (g.size() < 6)
        return;
    longitude = longitude - 1.0;
    latitude = latitude - 0.5;
    longitude = longitude + (qint64(g[4].unicode()) - 'A') * (1.0 / 12);
    latitude = latitude + (qint64(g[5].unicode()) - 'A') * (1.0 / 24);
    longitude = longitude + 1.0 / 24;
    latitude = latitude + 1.0 / 48;
}

QString MapLocator(const QString& grid)
{
    const QString g = asciiUpper(grid.trimmed());
    const auto in = [](QChar c, char first, char last) { return c >= QLatin1Char(first) && c <= QLatin1Char(last); };
    if (g.size() < 4 || !in(g[0], 'A', 'R') || !in(g[1], 'A', 'R') || !in(g[2], '0', '9') || !in(g[3], '0', '9'))
        return {};
    if (g.size() == 4)
        return g;
    if (g.size() < 6 || !in(g[4], 'A', 'X') || !in(g[5], 'A', 'X'))
        return {};
    // Extended precision: digit pairs and letter pairs in turn. The map
    // places by the first six; what follows is kept as long as it is well
    // formed, so a stored grid is shown and written back whole.
    qsizetype end = 6;
    for (bool digits = true; end + 2 <= g.size(); end += 2, digits = !digits) {
        const bool ok = digits ? in(g[end], '0', '9') && in(g[end + 1], '0', '9')
                               : in(g[end], 'A', 'X') && in(g[end + 1], 'A', 'X');
        if (!ok)
            break;
    }
    return g.left(end);
}

bool IsMapLocator(const QString& locator) { return !MapLocator(locator).isEmpty(); }

} // namespace modGrid

QString MapUsableGrid(const QString& grid) { return modGrid::MapLocator(grid); }
