#pragma once
// Maidenhead grid locators.
#include <QString>

namespace modGrid {

// The centre of the locator's square (4 or 5 characters) or subsquare (6 or
// more); (0, 0) for fewer than 4 characters. It checks nothing: text that is
// no locator still gives a point, possibly off the globe.
void MaidenheadToLatLon(const QString& locator, double& latitude, double& longitude);

// True for a locator a map can draw: after trimming, two letters A-R, two
// digits and optionally two letters A-X (any letter case).
bool IsMapLocator(const QString& locator);

} // namespace modGrid

// The grid trimmed and upper-cased when it is a locator, else "" (a grid
// that is no locator counts as none on a map).
QString MapUsableGrid(const QString& grid);
