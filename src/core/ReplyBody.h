#pragma once
// The body of an HTTP reply, read as it arrives and never more than a cap:
// a declared Content-Length above the cap, or more bytes than the cap (an
// endless body too), aborts the reply at once. The bytes are held once, in
// the collector, not first in the reply's buffer and then in a copy.
#include <QByteArray>
#include <QString>

class QNetworkReply;

namespace network {

// The failure text of a reply that outgrew its cap.
inline const QString kReplyTooLarge = QStringLiteral("reply too large");

// Starts collecting the reply's body; call right after sending, before
// connecting to finished.
void CollectBody(QNetworkReply* reply, qint64 maxBytes);
// After finished: true when the reply was aborted for its size.
bool BodyTooLarge(const QNetworkReply* reply);
// After finished: the body collected (moved out; the rest the reply holds
// is read first).
QByteArray TakeBody(QNetworkReply* reply);

} // namespace network
