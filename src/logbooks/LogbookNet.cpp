/*
 * Builds the https addresses, client and requests of the logbook windows and hands a finished
 * reply back as content or as a failure. ServiceUrl joins a path to the base from BaseAddress,
 * NewClient and NewRequest set up the sending, and AwaitReply then routes the outcome to one of
 * two callbacks. The test overrides are shared by the whole process: a base is looked up at each
 * call, but a time-out is fixed when its client is made.
 */
#include "logbooks/LogbookNet.h"

#include "core/NetworkTrust.h"
#include "core/ReplyBody.h"
#include "logbooks/LogbookBuildConfig.h"

#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace logbooks::net {

namespace {

constexpr int kTransferTimeout = 60000;
int gTimeoutForTesting = 0;
QHash<int, QByteArray> gBaseForTesting;

QByteArray buildBase(Service service)
{
    switch (service) {
    case Service::QRZLogbook:
        return QByteArrayLiteral(ORVANDEL_QRZ_LOGBOOK_URL);
    case Service::ClubLog:
        return QByteArrayLiteral(ORVANDEL_CLUBLOG_URL);
    case Service::LoTW:
        return QByteArrayLiteral(ORVANDEL_LOTW_URL);
    }
    // Reached only by a value outside the enum; an empty base fails IsHttps, so ServiceUrl then
    // gives no address.
    return {};
}

} // namespace

QByteArray BaseAddress(Service service)
{
    QByteArray base = gBaseForTesting.value(int(service));
    if (base.isEmpty())
        base = buildBase(service);
    while (base.endsWith('/'))
        base.chop(1);
    return base;
}

bool IsHttps(const QByteArray& base) { return base.toLower().startsWith("https://"); }

QUrl ServiceUrl(Service service, const QByteArray& path)
{
    const QByteArray base = BaseAddress(service);
    if (!IsHttps(base))
        return {};
    // Strict parsing repairs nothing, so `path` must already be percent-encoded.
    return QUrl::fromEncoded(base + path, QUrl::StrictMode);
}

QNetworkAccessManager* NewClient(QObject* parent)
{
    auto* client = new QNetworkAccessManager(parent);
    client->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    client->setTransferTimeout(gTimeoutForTesting > 0 ? gTimeoutForTesting : kTransferTimeout);
    return client;
}

QNetworkRequest NewRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    network::ApplySslConfiguration(request);
    return request;
}

std::optional<int> HttpStatus(QNetworkReply* reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return std::nullopt;
    return status.toInt();
}

QString FailureKind(QNetworkReply::NetworkError error) { return network::ErrorKindText(error); }

void AwaitReply(QObject* context, QNetworkReply* reply, QPointer<QNetworkReply>& outstanding, qint64 maxBytes,
                std::function<void(int status, const QByteArray& body)> content,
                std::function<void(const QString& failureKind)> failure)
{
    outstanding = reply;
    network::CollectBody(reply, maxBytes);
    QObject::connect(reply, &QNetworkReply::finished, context,
                     [reply, &outstanding, content = std::move(content), failure = std::move(failure)] {
                         // Deleted later because this runs inside the reply's own signal and its
                         // body is still read below.
                         reply->deleteLater();
                         if (reply != outstanding)
                             return; // a reply no request of this window waits for
                         // Cleared before the callbacks run, so that one of them may start the
                         // next request without its reply being forgotten here.
                         outstanding = nullptr;
                         // Size comes first: an oversized reply may carry a valid status and would
                         // otherwise pass as content.
                         if (network::BodyTooLarge(reply))
                             failure(network::kReplyTooLarge);
                         else if (const auto status = HttpStatus(reply))
                             content(*status, network::TakeBody(reply));
                         else
                             failure(FailureKind(reply->error()));
                     });
}

void SetBaseForTesting(Service service, const QByteArray& base) { gBaseForTesting[int(service)] = base; }
void SetTransferTimeoutForTesting(int milliseconds) { gTimeoutForTesting = milliseconds; }

} // namespace logbooks::net
