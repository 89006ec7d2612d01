#include "pota/modPOTASpots.h"

#include "core/Errors.h"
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

} // namespace modPOTASpots
