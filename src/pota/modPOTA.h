#pragma once
// The park list: park references to their grid and their information,
// read from "all_parks_ext.csv".
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

class wndPOTALogger;

namespace modPOTA {

// True while the POTA logger window is open (the main window's close guard reads it).
inline bool POTAActive = false;
// The open POTA logger window, or nullptr.
inline wndPOTALogger* CurrentLogger = nullptr;

// Makes sure the park list file exists in the application-data folder and loads it.
void EnsureInitialParkList();

// Reference (upper case) to grid (upper case), for parks with both.
inline std::optional<QHash<QString, QString>> ParkGridMap;
// Reference (upper case) to its entries "ref", "name", "loc" and "grid".
inline std::optional<QHash<QString, QHash<QString, QString>>> ParkInfoMap;

// Loads the park list from the file; an empty path or a missing file
// changes nothing. A header without "reference" or "grid" shows a message
// and leaves both maps empty; a file that can't be read throws FileError.
void LoadParkCSV(const QString& file);
// The grid of a park reference (trimmed, upper-cased), or empty when no
// park list is loaded or the park is not in it.
QString LookupParkGrid(const QString& reference);
// The fields of one CSV line (quotes toggle anywhere; "" is one quote).
QStringList ParseCSVLine(const QString& line);

} // namespace modPOTA
