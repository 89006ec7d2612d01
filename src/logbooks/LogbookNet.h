#pragma once
// What the three logbook windows share of HTTP: the service addresses (build
// options, each with a test-only override), the client setup (certificate
// checks on with the shared test CAs added, no redirects, an inactivity
// time-out),
// and the reading of a finished reply: a valid HTTP status is content
// received, 4xx and 5xx too; none is a transport failure, told by its kind.
#include <QByteArray>
#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QObject;

namespace logbooks::net {

enum class Service { QRZLogbook, ClubLog, LoTW };

// The service's base address (scheme and host, no trailing "/").
QByteArray BaseAddress(Service service);
// The address of a path on the service; empty when the base is not https
// (then nothing is sent).
QUrl ServiceUrl(Service service, const QByteArray& path);
bool IsHttps(const QByteArray& base);

// A new client owned by `parent` (closing the window aborts its reply).
QNetworkAccessManager* NewClient(QObject* parent);
// A request with the trusted CAs, no redirects followed.
QNetworkRequest NewRequest(const QUrl& url);

// The HTTP status of a finished reply, or none for a transport failure.
std::optional<int> HttpStatus(QNetworkReply* reply);
// The short name of a transport failure's kind (the program's shared
// texts); never the reply's errorString(), which quotes the address.
QString FailureKind(QNetworkReply::NetworkError error);

// The largest reply taken from each service, well above its largest real
// one: a logbook page of 250 records is under 1 MB, a Club Log answer a
// line, a LoTW report of 100,000 records some 55 MB.
inline constexpr qint64 kMaxQRZLogbookReplyBytes = 4 * 1024 * 1024;
inline constexpr qint64 kMaxClubLogReplyBytes = 256 * 1024;
inline constexpr qint64 kMaxLoTWReplyBytes = 128 * 1024 * 1024;

// Makes `reply` the window's outstanding one (`outstanding`) and, when it
// finishes, hands it on: `content` for any HTTP status with the body,
// `failure` with the kind when there is none. The body is read as it
// arrives; one over `maxBytes` (declared or received) ends the reply at
// once and fails with network::kReplyTooLarge. A reply that is no longer
// the outstanding one (a stray) is dropped; each is deleted later.
// `context` is the window that owns `outstanding`.
void AwaitReply(QObject* context, QNetworkReply* reply, QPointer<QNetworkReply>& outstanding, qint64 maxBytes,
                std::function<void(int status, const QByteArray& body)> content,
                std::function<void(const QString& failureKind)> failure);

// Tests only.
void SetBaseForTesting(Service service, const QByteArray& base); // empty: the build's
void SetTransferTimeoutForTesting(int milliseconds);              // 0: 60 s

} // namespace logbooks::net
