#pragma once
// What every HTTPS client of the program shares: the TLS configuration of a
// request (the system's trusted roots plus the test-only extra CA
// certificates; certificate checks are never turned off) and the short,
// fixed text of a transport error kind. Error texts never come from
// QNetworkReply::errorString(), which quotes the whole address, query and
// any secret in it included.
#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

class QNetworkRequest;

namespace network {

// Tests trust their loopback server's self-signed certificate through this;
// the program itself never sets it. An empty list trusts the system roots alone.
void SetExtraCaCertificates(const QList<QSslCertificate>& certificates);
QList<QSslCertificate> ExtraCaCertificates();
// The extra certificates as PEM text, for clients outside Qt's network stack.
QByteArray ExtraCaCertificatesPem();

// The system's default TLS configuration plus the extra CA certificates.
QSslConfiguration SslConfiguration();
// Gives the request that TLS configuration.
void ApplySslConfiguration(QNetworkRequest& request);

// Ends a request still waiting for its reply without telling `receiver`
// of it, and forgets it; true when there was one.
bool DropPendingReply(QPointer<QNetworkReply>& reply, QObject* receiver);

// A short text naming the kind of a transport failure ("connection refused",
// "operation timed out", ...); never empty.
QString ErrorKindText(QNetworkReply::NetworkError error);

} // namespace network
