#include "pota/modPOTASpots.h"

#include "core/Errors.h"
#include "core/NetworkTrust.h"
#include "core/modLog.h"
#include "core/modSettings.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#ifndef ORVANDEL_POTA_API_URL
#define ORVANDEL_POTA_API_URL ""
#endif

namespace modPOTASpots {

QString ApiBaseUrl = QStringLiteral(ORVANDEL_POTA_API_URL);

namespace {

QNetworkAccessManager* mURL = nullptr;
QTimer* mRefreshTimer = nullptr;
bool mRefreshInProgress = false;

void logInTestMode(const QString& line)
{
    if (modSettings::TestMode)
        modLog::Write(line, true);
}

void SpotContentReceived(int status, const QByteArray& content)
{
    mRefreshInProgress = false;
    Q_UNUSED(status);
    Q_UNUSED(content);
}

void SpotError(const QString& message)
{
    mRefreshInProgress = false;
    logInTestMode(QStringLiteral("POTA Spot refresh failed: ") + message);
}

} // namespace

void Initialize()
{
    if (!mURL)
        mURL = new QNetworkAccessManager(QCoreApplication::instance());
}

void StartAutoRefresh()
{
    Initialize();
    if (!mRefreshTimer) {
        mRefreshTimer = new QTimer(QCoreApplication::instance());
        mRefreshTimer->setInterval(60000);
        QObject::connect(mRefreshTimer, &QTimer::timeout, [] {
            try {
                RefreshSpotCache();
            } catch (const std::exception& e) {
                logInTestMode(QStringLiteral("POTA Spot refresh could not start: ") + errorText(e));
            }
        });
        mRefreshTimer->start();
    }
    RefreshSpotCache();
}

void RefreshSpotCache()
{
    Initialize();
    if (mRefreshInProgress || ApiBaseUrl.trimmed().isEmpty())
        return;
    const QUrl url(ApiBaseUrl.trimmed() + QStringLiteral("/spot/activator"));
    if (!url.isValid()) {
        logInTestMode(QStringLiteral("POTA Spot refresh could not start: ") + url.errorString());
        return;
    }
    mRefreshInProgress = true;
    QNetworkRequest request(url);
    request.setTransferTimeout(60000);
    network::ApplySslConfiguration(request);
    QNetworkReply* reply = mURL->get(request);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError
            && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isNull()) {
            SpotError(reply->errorString());
            return;
        }
        SpotContentReceived(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                            reply->readAll());
    });
}

bool RefreshInProgress() { return mRefreshInProgress; }

namespace {
// The first spot when all name one park, else nullptr.
const clsPOTASpot* oneParkOf(const QList<const clsPOTASpot*>& spots)
{
    if (spots.isEmpty())
        return nullptr;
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
    if (frequency > 0 && frequency < 1000)
        frequency *= 1000; // MHz to kHz

    QList<const clsPOTASpot*> candidates;
    for (const clsPOTASpot& spot : mSpotCache)
        if (spot.Callsign.trimmed().toUpper() == call && spot.Mode.trimmed().toUpper() == wantedMode)
            candidates << &spot;
    if (candidates.isEmpty())
        return nullptr;
    if (const clsPOTASpot* spot = oneParkOf(candidates))
        return spot;
    if (frequency <= 0)
        return nullptr;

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
