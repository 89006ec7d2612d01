#pragma once
// The park list: park references to their grid, name and location, read
// from "all_parks_ext.csv". The list itself is private to this module;
// everyone else asks the lookups.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>
#include <stdexcept>

class wndPOTALogger;

namespace modPOTA {

// True while the POTA logger window is open (the main window's close guard reads it).
inline bool POTAActive = false;
// The open POTA logger window, or nullptr.
inline wndPOTALogger* CurrentLogger = nullptr;

// What the park list knows of one park.
struct ParkInfo {
    QString ref;  // the reference, trimmed, upper case
    QString name; // trimmed, case kept; empty when the file has none
    QString loc;  // the "locationdesc" column, trimmed, case kept
    QString grid; // trimmed, upper case; may be empty
};

// Makes sure the park list file exists in the application-data folder
// (copying the seed "all_parks_ext_seed.csv" when it is missing) and
// loads it aside (LoadParkCSVAside). Without either, the list stays as it
// was.
void EnsureInitialParkList();

// Loads the park list from the file; an empty path or a missing file
// changes nothing. The new list is read whole before it replaces the old
// one, so a file that can't be opened or read throws FileError and keeps
// the old list. A header without "reference" or "grid" shows a message
// and leaves the list empty.
void LoadParkCSV(const QString& file);
// The same for a list that may be large (the start-up loads): the file is
// opened here (FileError reaches the caller), read and parsed on a worker
// thread, and put in use whole on this thread afterwards (the header
// message shown then), unless a later load has come first. Until then the
// lookups answer from the list in use. A read failure after the opening is
// logged and keeps that list.
void LoadParkCSVAside(const QString& file);
// True while a list is being read or installed aside.
bool ParkListLoading();

// The lookups take one reference, trimmed and upper-cased (so "K-1,K-2"
// is not found), and answer empty or nothing before a list is loaded.
// The grid of the park (upper case), or empty.
QString LookupParkGrid(const QString& reference);
// The park's information, or nothing when it is not in the list.
std::optional<ParkInfo> LookupParkInfo(const QString& reference);
// The park's name, or empty.
QString LookupParkName(const QString& reference);

// The park list download: the POTA web site's address (the build option
// ORVANDEL_POTA_WEB_URL; the list is its "/all_parks_ext.csv"), the
// transfer time-out and the largest list taken.
extern QString WebBaseUrl;
inline int ParkListTimeoutMs = 60000;
inline constexpr qint64 kMaxParkListBytes = 64 * 1024 * 1024;
// The address of the park list on the POTA web site.
QUrl ParkListUrl();

// Checks a downloaded park list (a "reference" and a "grid" column, at
// least one park), writes it whole to the file in place of the old one and
// puts its parks in use. Throws ParkListError or FileError with the reason,
// leaving the file and the list as they were.
void InstallParkList(const QByteArray& content, const QString& path);
// The same on a worker thread (the check, the parse and the file's write
// and sync); the parks go in use on this thread when it is done, unless a
// later load has come first, and then done(error) is called on `context`'s
// thread ("" on success; nothing when `context` is gone).
void InstallParkListAside(QObject* context, const QByteArray& content, const QString& path,
                          std::function<void(const QString& error)> done);
class ParkListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The fields of one CSV line (quotes toggle anywhere; "" is one quote).
QStringList ParseCSVLine(const QString& line);

} // namespace modPOTA
