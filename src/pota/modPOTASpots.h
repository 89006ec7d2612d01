#pragma once
// The cache of POTA activator spots, refreshed every 60 seconds.
#include <QDateTime>
#include <QList>
#include <QString>

// One activator spot as the POTA service reported it.
class clsPOTASpot {
public:
    QString Callsign;  // trimmed, upper case
    QString Reference; // the spotted park, trimmed, upper case; never empty
    QString Grid6;     // trimmed, upper case; may be empty
    QString Mode;      // trimmed, upper case
    double Frequency = 0; // kHz as the service gives it
    QDateTime SpotTime;
    QString Source;
};

namespace modPOTASpots {

// The spots of the last reply read completely, in the reply's order, and
// whether any reply has been read completely yet.
inline QList<clsPOTASpot> mSpotCache;
inline bool mCacheValid = false;

// The spot that tells the park of this activator on this mode: all spots
// of the call and mode name one park, or those within 5 kHz of the
// frequency do (MHz below 1000, kHz from 1000; 0 or less: no frequency).
// Nothing (nullptr) otherwise, or before the first reply.
const clsPOTASpot* LookupSpot(const QString& callsign, const QString& mode, double frequency);

// The POTA API's base address (scheme and host, e.g. "https://api.example");
// empty or anything but https sends no request at all. Set from the build
// option ORVANDEL_POTA_API_URL.
extern QString ApiBaseUrl;

// Creates the HTTP client once.
void Initialize();
// The first call creates the repeating 60 s refresh timer; every call
// starts one refresh.
void StartAutoRefresh();
// Sends one request for the spots unless one is already in flight. A good
// reply is parsed on a worker thread and its spots put in use here.
void RefreshSpotCache();
// True while a request is in flight or its reply is being parsed.
bool RefreshInProgress();
// The timer's action: one refresh.
void RefreshTimerAction();

// Reads one reply of the spot service here and now: with status 200 and a
// JSON array of spot objects it replaces the cache whole; anything else
// keeps the cache.
void SpotContentReceived(int status, const QByteArray& content);
// Replies larger than this are aborted; the cache stays.
inline constexpr qint64 kMaxReplyBytes = 16 * 1024 * 1024;

} // namespace modPOTASpots
