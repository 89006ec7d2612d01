/*
 * Fetches the activator spots over https, parses the JSON reply and answers which park a station
 * is at. A timer calls RefreshSpotCache, which sends the request; a reply with status 200 is
 * parsed on a worker thread and then replaces mSpotCache whole, while a failure keeps the old
 * cache. mRefreshInProgress spans request and parse, so refreshes never overlap. LookupSpot only
 * reads the cache and sends nothing.
 */
#include "pota/modPOTASpots.h"

#include "core/Background.h"
#include "core/Errors.h"
#include "core/NetworkTrust.h"
#include "core/ReplyBody.h"
#include "core/modLog.h"
#include "core/modSettings.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>


#ifndef ORVANDEL_POTA_API_URL
#define ORVANDEL_POTA_API_URL ""
#endif

namespace modPOTASpots {

QString ApiBaseUrl = QStringLiteral(ORVANDEL_POTA_API_URL);

namespace {

// Created on first use and parented to the application object, so a QCoreApplication must exist
// before Initialize runs.
QNetworkAccessManager* mURL = nullptr;
QTimer* mRefreshTimer = nullptr;
// Every way a request can end has to clear this: SpotError, SpotContentReceived or the worker's
// completion. Left set, it would make each later refresh return at once.
bool mRefreshInProgress = false;

void logInTestMode(const QString& line)
{
    if (modSettings::TestMode)
        modLog::Write(line, true);
}

// Ends a refresh that brought no usable reply; the cache is not touched, so lookups go on with the
// earlier spots.
void SpotError(const QString& message)
{
    mRefreshInProgress = false;
    logInTestMode(QStringLiteral("POTA Spot refresh failed: ") + message);
}

// A member as text: missing or null is empty, a number its shortest text.
QString memberText(const QJsonObject& spot, QLatin1String name)
{
    const QJsonValue v = spot.value(name);
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString().trimmed();
    case QJsonValue::Double:
        // The service's number 14250.0 becomes "14250", the same text as a string member "14250",
        // so both forms give the same key in parseSpots.
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return {};
    }
}

// Thrown by parseSpots and caught in parse, so it never leaves the worker's task.
struct ParseError {
    QString message;
};

// The kept spots of a reply, a later spot with the same key in the place
// of the earlier one. Throws ParseError when the reply is not an array of
// objects.
QList<clsPOTASpot> parseSpots(const QByteArray& content)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError)
        throw ParseError{error.errorString() + QStringLiteral(" at offset ") + QString::number(error.offset)};
    if (!doc.isArray())
        throw ParseError{QStringLiteral("the reply is not a list of spots")};

    const QJsonArray elements = doc.array();
    QList<clsPOTASpot> spots;
    QHash<QString, qsizetype> indexOfKey;
    spots.reserve(elements.size());
    indexOfKey.reserve(elements.size());
    for (const QJsonValue& element : elements) {
        // One element of the wrong kind rejects the whole reply, so a half-read list can't replace
        // a good cache.
        if (!element.isObject())
            throw ParseError{QStringLiteral("a spot is not an object")};
        const QJsonObject o = element.toObject();
        clsPOTASpot spot;
        spot.Callsign = memberText(o, QLatin1String("activator")).toUpper();
        spot.Reference = memberText(o, QLatin1String("reference")).toUpper();
        spot.Grid6 = memberText(o, QLatin1String("grid6")).toUpper();
        spot.Mode = memberText(o, QLatin1String("mode")).toUpper();
        const QString frequency = memberText(o, QLatin1String("frequency"));
        const QString comments = memberText(o, QLatin1String("comments")).toUpper();
        spot.Source = memberText(o, QLatin1String("source")).toUpper();
        // Without a call or a park a spot can't answer a lookup, and QRT anywhere in the comment
        // means the station has stopped. An empty mode passes here, but LookupSpot never matches
        // it.
        if (spot.Callsign.isEmpty() || spot.Reference.isEmpty() || comments.contains(u"QRT"))
            continue;
        bool ok = false;
        // The C locale reads "14250.5" with a decimal point whatever the user's settings.
        // Unreadable text gives 0, and the spot is still kept because its park may be clear
        // without a frequency.
        spot.Frequency = QLocale::c().toDouble(frequency, &ok);
        if (!ok)
            spot.Frequency = 0;

        // The key takes the frequency as text, e.g. "K1ABC|SSB|K-1|14250", so two unreadable but
        // different frequencies stay separate spots.
        const QString key = spot.Callsign + u'|' + spot.Mode + u'|' + spot.Reference + u'|' + frequency;
        const auto known = indexOfKey.constFind(key);
        if (known != indexOfKey.cend()) {
            // Overwriting in place keeps the positions stored in indexOfKey right; removing and
            // appending would shift them.
            spots[*known] = std::move(spot);
        } else {
            indexOfKey.insert(key, spots.size());
            spots.append(std::move(spot));
        }
    }
    return spots;
}

// A reply's spots, or why it was not a list of spots.
struct Parsed {
    QList<clsPOTASpot> spots;
    QString error;
};

Parsed parse(const QByteArray& content)
{
    Parsed parsed;
    try {
        parsed.spots = parseSpots(content);
    } catch (const ParseError& e) {
        // An empty error stands for success in putInUse, so a failure without a message needs some
        // text here.
        parsed.error = e.message.isEmpty() ? QStringLiteral("unknown error") : e.message;
    }
    return parsed;
}

// The new cache goes in whole; a failed parse keeps the old one.
void putInUse(const Parsed& parsed)
{
    if (!parsed.error.isEmpty()) {
        logInTestMode(QStringLiteral("POTA Spot parsing failed: ") + parsed.error);
        return;
    }
    // One step puts the new list in and hands the old one to background::Discard. Pointers from
    // LookupSpot point into the old list, so they must not be kept across a refresh.
    background::Discard(std::exchange(mSpotCache, parsed.spots));
    // Set even for an empty list: a reply without spots is a complete reply, and LookupSpot checks
    // for emptiness itself.
    mCacheValid = true;
}

} // namespace

// Parses on the calling thread. RefreshSpotCache uses it only for replies with another status,
// where just the flag needs clearing.
void SpotContentReceived(int status, const QByteArray& content)
{
    mRefreshInProgress = false;
    if (status != 200)
        return;
    putInUse(parse(content));
}

void Initialize()
{
    if (!mURL)
        mURL = new QNetworkAccessManager(QCoreApplication::instance());
}

// An exception must not escape into Qt's event loop, so it ends here and the next tick tries
// again.
void RefreshTimerAction()
{
    try {
        RefreshSpotCache();
    } catch (const std::exception& e) {
        logInTestMode(QStringLiteral("POTA Spot refresh could not start: ") + errorText(e));
    }
}

void StartAutoRefresh()
{
    Initialize();
    if (!mRefreshTimer) {
        mRefreshTimer = new QTimer(QCoreApplication::instance());
        mRefreshTimer->setInterval(60000);
        QObject::connect(mRefreshTimer, &QTimer::timeout, &RefreshTimerAction);
        mRefreshTimer->start();
    }
    // The timer's first tick comes only after a full interval, so this call fills the cache
    // without that wait. An exception from it reaches the caller.
    RefreshSpotCache();
}

void RefreshSpotCache()
{
    Initialize();
    QString base = ApiBaseUrl.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    if (mRefreshInProgress || base.isEmpty())
        return;
    const QUrl url(base + QStringLiteral("/spot/activator"));
    if (!url.isValid() || url.scheme() != u"https") {
        // The spots go only over a checked connection.
        logInTestMode(QStringLiteral("POTA Spot refresh could not start: the address is not an https address"));
        return;
    }
    // Set only after the checks above, as their early returns have no reply that would clear it.
    mRefreshInProgress = true;
    QNetworkRequest request(url);
    request.setTransferTimeout(60000);
    network::ApplySslConfiguration(request);
    QNetworkReply* reply = mURL->get(request);
    network::CollectBody(reply, kMaxReplyBytes);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply] {
        reply->deleteLater();
        // Comes before the status check, because a reply cut off for its size may already carry
        // status 200.
        if (network::BodyTooLarge(reply)) {
            SpotError(QStringLiteral("the reply is larger than 16 MB"));
            return;
        }
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // No status means that no HTTP answer arrived, such as after a time-out or a failed
        // connection, so the network error is the reason to log.
        if (!status.isValid()) {
            SpotError(network::ErrorKindText(reply->error()));
            return;
        }
        if (status.toInt() != 200) {
            SpotContentReceived(status.toInt(), {});
            return;
        }
        // A reply of tens of thousands of spots takes seconds to parse: that
        // runs aside, and the refresh counts as running until the new cache
        // is in use.
        background::Run(
            QCoreApplication::instance(), [content = network::TakeBody(reply)] { return parse(content); },
            [](const Parsed& parsed) {
                mRefreshInProgress = false;
                putInUse(parsed);
            });
    });
}

bool RefreshInProgress() { return mRefreshInProgress; }

namespace {
// The first spot when all name one park, else nullptr.
const clsPOTASpot* oneParkOf(const QList<const clsPOTASpot*>& spots)
{
    if (spots.isEmpty())
        return nullptr;
    // Frequencies don't matter here: two spots for K-1 on 14250 and 14300 agree, and the first in
    // cache order is returned.
    const QString park = spots.first()->Reference.trimmed().toUpper();
    for (const clsPOTASpot* spot : spots)
        if (spot->Reference.trimmed().toUpper() != park)
            return nullptr;
    return spots.first();
}
} // namespace

const clsPOTASpot* LookupSpot(const QString& callsign, const QString& mode, double frequency)
{
    const QString call = callsign.trimmed().toUpper();
    const QString wantedMode = mode.trimmed().toUpper();
    if (call.isEmpty() || wantedMode.isEmpty() || !mCacheValid || mSpotCache.isEmpty())
        return nullptr;
    // 14.252 becomes 14252, to compare with the spots' kHz; 1000 and above is taken as kHz
    // already.
    if (frequency > 0 && frequency < 1000)
        frequency *= 1000; // MHz to kHz

    QList<const clsPOTASpot*> candidates;
    for (const clsPOTASpot& spot : mSpotCache)
        if (spot.Callsign.trimmed().toUpper() == call && spot.Mode.trimmed().toUpper() == wantedMode)
            candidates << &spot;
    if (candidates.isEmpty())
        return nullptr;
    // Tried before the frequency, so a station spotted at a single park is found even when no
    // frequency is known or it has moved.
    if (const clsPOTASpot* spot = oneParkOf(candidates))
        return spot;
    if (frequency <= 0)
        return nullptr;

    // With K-1 on 14250 and K-2 on 14300, a frequency of 14252 is 2 and 48 kHz away, so only K-1
    // is left. Two parks within the 5 kHz stay ambiguous and give nullptr rather than a guess.
    QList<const clsPOTASpot*> near;
    for (const clsPOTASpot* spot : candidates)
        if (qAbs(spot->Frequency - frequency) <= 5)
            near << spot;
    if (near.isEmpty())
        return nullptr;
    if (const clsPOTASpot* spot = oneParkOf(near))
        return spot;
    logInTestMode(QStringLiteral("POTA lookup ambiguous: ") + call + u' ' + wantedMode
                  + QStringLiteral(" has multiple possible parks."));
    return nullptr;
}

} // namespace modPOTASpots
