/*
 * Keeps one process-wide list of extra CA certificates and adds it to each TLS configuration built
 * here, so a change reaches only configurations made after it. Two helpers for replies stand
 * beside this: one drops a pending reply quietly, the other turns a transport error code into
 * fixed text.
 */
#include "core/NetworkTrust.h"

#include <QNetworkRequest>

namespace network {
namespace {
QList<QSslCertificate> gExtraCas;
} // namespace

void SetExtraCaCertificates(const QList<QSslCertificate>& certificates) { gExtraCas = certificates; }

QList<QSslCertificate> ExtraCaCertificates() { return gExtraCas; }

QByteArray ExtraCaCertificatesPem()
{
    QByteArray pem;
    for (const QSslCertificate& c : gExtraCas)
        pem += c.toPem();
    return pem;
}

QSslConfiguration SslConfiguration()
{
    // defaultConfiguration() returns a copy, so the extra certificates do not leak into Qt's own
    // default.
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    if (!gExtraCas.isEmpty())
        ssl.addCaCertificates(gExtraCas);
    return ssl;
}

void ApplySslConfiguration(QNetworkRequest& request) { request.setSslConfiguration(SslConfiguration()); }

bool DropPendingReply(QPointer<QNetworkReply>& reply, QObject* receiver)
{
    QNetworkReply* pending = reply.data();
    // The caller's pointer is emptied before abort(), which emits finished at once: a slot that
    // looks at it during the abort finds no pending reply.
    reply.clear();
    if (!pending)
        return false;
    // Must come before abort(), or the receiver would handle the cancellation as a failed request.
    // Only this receiver's connections are cut; other objects still hear finished.
    pending->disconnect(receiver);
    pending->abort();
    // Deleted later, not here, because this may run inside a signal the reply itself is emitting.
    pending->deleteLater();
    return true;
}

QString ErrorKindText(QNetworkReply::NetworkError error)
{
    using E = QNetworkReply::NetworkError;
    switch (error) {
    case E::ConnectionRefusedError:
        return QStringLiteral("connection refused");
    case E::RemoteHostClosedError:
        return QStringLiteral("remote host closed the connection");
    case E::HostNotFoundError:
        return QStringLiteral("host not found");
    case E::TimeoutError:
    // Qt ends a transfer that outlived its time-out as cancelled; the program
    // cancels nothing whose outcome it still reports.
    case E::OperationCanceledError:
        return QStringLiteral("operation timed out");
    case E::SslHandshakeFailedError:
        return QStringLiteral("secure connection failed (certificate not trusted or TLS error)");
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
        return QStringLiteral("network unavailable");
    case E::BackgroundRequestNotAllowedError:
        return QStringLiteral("background request not allowed");
    case E::TooManyRedirectsError:
        return QStringLiteral("too many redirects");
    case E::InsecureRedirectError:
        return QStringLiteral("insecure redirect");
    case E::ProxyConnectionRefusedError:
    case E::ProxyConnectionClosedError:
    case E::ProxyNotFoundError:
    case E::ProxyTimeoutError:
    case E::ProxyAuthenticationRequiredError:
    case E::UnknownProxyError:
        return QStringLiteral("proxy error");
    case E::ProtocolUnknownError:
    case E::ProtocolInvalidOperationError:
    case E::ProtocolFailure:
        return QStringLiteral("protocol error");
    case E::UnknownNetworkError:
        return QStringLiteral("network error");
    // HTTP status errors end here too: a 404 arrives as ContentNotFoundError, has no case above
    // and gives "request failed".
    default:
        return QStringLiteral("request failed");
    }
}

} // namespace network
