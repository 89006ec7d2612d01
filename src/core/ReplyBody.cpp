/*
 * Moves a reply's body into a collector object as the bytes arrive and aborts the reply once the
 * cap is passed. The collector is a child of the reply, found again by its object name, so no
 * separate table is needed and it is destroyed with the reply. CollectBody attaches it;
 * BodyTooLarge and TakeBody look it up after the reply has finished.
 */
#include "core/ReplyBody.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace network {

namespace {

const QString kCollectorName = QStringLiteral("network::BodyCollector");

class BodyCollector : public QObject {
public:
    BodyCollector(QNetworkReply* reply, qint64 maxBytes) : QObject(reply), mReply(reply), mMax(maxBytes)
    {
        setObjectName(kCollectorName);
        connect(reply, &QNetworkReply::metaDataChanged, this, &BodyCollector::checkDeclaredLength);
        connect(reply, &QNetworkReply::readyRead, this, &BodyCollector::read);
    }

    void checkDeclaredLength()
    {
        const QVariant declared = mReply->header(QNetworkRequest::ContentLengthHeader);
        if (!declared.isValid())
            return;
        const qint64 length = declared.toLongLong();
        if (length > mMax)
            refuse();
        else if (length > mBody.capacity())
            mBody.reserve(length);
    }

    void read()
    {
        if (tooLarge)
            return;
        const qint64 available = mReply->bytesAvailable();
        if (available <= 0)
            return;
        // Checked before the bytes are taken: with a cap of 100 and 80 held, 20 more are accepted
        // and 21 refuse the reply.
        if (mBody.size() + available > mMax) {
            refuse();
            return;
        }
        mBody += mReply->read(available);
    }

    QByteArray take()
    {
        read();
        return std::exchange(mBody, QByteArray());
    }

    bool tooLarge = false;

private:
    void refuse()
    {
        if (tooLarge)
            return;
        // Set before abort(), which emits finished at once: a slot that calls BodyTooLarge from
        // there must already see true.
        tooLarge = true;
        mBody = QByteArray();
        mReply->abort();
    }

    QNetworkReply* mReply;
    qint64 mMax;
    QByteArray mBody;
};

BodyCollector* collectorOf(const QNetworkReply* reply)
{
    // The class has no Q_OBJECT macro, so it is found as a plain QObject by name and then cast
    // with dynamic_cast.
    return reply ? dynamic_cast<BodyCollector*>(reply->findChild<QObject*>(kCollectorName, Qt::FindDirectChildrenOnly))
                 : nullptr;
}

} // namespace

void CollectBody(QNetworkReply* reply, qint64 maxBytes)
{
    // A second call for the same reply changes nothing; the first cap stays.
    if (reply && !collectorOf(reply))
        new BodyCollector(reply, maxBytes);
}

bool BodyTooLarge(const QNetworkReply* reply)
{
    const BodyCollector* c = collectorOf(reply);
    return c && c->tooLarge;
}

QByteArray TakeBody(QNetworkReply* reply)
{
    BodyCollector* c = collectorOf(reply);
    if (!c)
        return reply ? reply->readAll() : QByteArray();
    return c->tooLarge ? QByteArray() : c->take();
}

} // namespace network
