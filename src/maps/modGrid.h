#pragma once
// Maidenhead grid locators.
#include <QString>

namespace modGrid {

// The centre of the locator's square (4 or 5 characters) or subsquare (6 or
// more); (0, 0) for fewer than 4 characters. It checks nothing: text that is
// no locator still gives a point, possibly off the globe.
void MaidenheadToLatLon(const QString& locator, double& latitude, double& longitude);

// The locator a map can draw, trimmed and upper-cased: a square (two
// letters A-R, two digits) or a subsquare (two more letters A-X), the
// subsquare followed by any well-formed extended pairs (digits, letters A-X,
// in turn); text after the last well-formed pair is left out. "" when the
// grid is none of these (five characters, a field beyond R, ...). The map
// places a point by its first six characters.
QString MapLocator(const QString& grid);

// True when MapLocator finds a locator.
bool IsMapLocator(const QString& locator);

} // namespace modGrid

// modGrid::MapLocator: a grid that is no locator counts as none on a map.
QString MapUsableGrid(const QString& grid);
