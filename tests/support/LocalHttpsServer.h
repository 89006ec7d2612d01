#pragma once
// An HTTPS server on loopback for tests of the program's HTTPS clients. It
// answers each request with the next reply of a scripted queue (status,
// body, headers, held back until the test releases it, or no answer at all;
// never after a fixed delay, which a loaded machine can outrun) and, once
// the queue is empty,
// with the default reply; it logs every request line. Its self-signed
// certificate for 127.0.0.1 is made by openssl at test time; tests trust it
// through network::SetExtraCaCertificates (trust()), never by turning
// verification off.
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSemaphore>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <functional>
#include <utility>

#include "core/NetworkTrust.h"
#include "Deadlines.h"

namespace testsupport {

struct ScriptedReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/xml; charset=utf-8";
    QList<QPair<QByteArray, QByteArray>> headers;
    bool held = false;       // answer only when the test calls releaseHeld()
    bool noAnswer = false;   // accept the request and never answer
    qint64 declaredLength = -1; // the Content-Length sent when not -1 (the connection stays open after the body)
    bool endless = false;    // no Content-Length; the body is sent again and again until the client leaves
    bool undeclared = false; // no Content-Length; the body ends where the server closes the connection

    static ScriptedReply ok(const QByteArray& body) { return {200, body}; }
    static ScriptedReply withStatus(int status, const QByteArray& body = {}) { return {status, body}; }
    static ScriptedReply silent()
    {
        ScriptedReply r;
        r.noAnswer = true;
        return r;
    }
    // A 200 reply whose body never ends: `piece` over and over.
    static ScriptedReply endlessBody(const QByteArray& piece = QByteArray(64 * 1024, 'x'))
    {
        ScriptedReply r{200, piece};
        r.endless = true;
        return r;
    }
    // A reply without a Content-Length: the body runs to the connection's end.
    static ScriptedReply closingAfter(int status, const QByteArray& body)
    {
        ScriptedReply r{status, body};
        r.undeclared = true;
        return r;
    }
    // A 200 reply given only when the test releases it.
    static ScriptedReply heldBack(const QByteArray& body)
    {
        ScriptedReply r{200, body};
        r.held = true;
        return r;
    }
    // A 200 reply that declares `length` bytes and sends `body`.
    static ScriptedReply declaring(qint64 length, const QByteArray& body = {})
    {
        ScriptedReply r{200, body};
        r.declaredLength = length;
        return r;
    }
};

class LocalHttpsServer : public QTcpServer {
public:
    // The default reply, used once the queue is empty.
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray contentType = "text/plain";
    // Keeps each connection open for the next request, as services do.
    bool keepAlive = false;
    // The connections accepted so far (each one a TLS handshake).
    int connectionsAccepted = 0;

    // Replies still to give, in order.
    QList<ScriptedReply> queue;
    // The path (with query) and the whole request line of each request.
    QList<QByteArray> requestedPaths;
    QList<QByteArray> requestLines;
    // The request line and header lines of each request.
    QList<QByteArray> requestHeads;

    QSslCertificate certificate;
    QSslKey privateKey;

    void enqueue(const ScriptedReply& reply) { queue << reply; }
    void clearLog()
    {
        requestedPaths.clear();
        requestLines.clear();
        requestHeads.clear();
    }

    // Makes the certificate for 127.0.0.1 in the folder; false when openssl fails.
    bool makeCertificate(const QString& folder)
    {
        const QString key = QDir(folder).filePath(QStringLiteral("key.pem"));
        const QString cert = QDir(folder).filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-nodes", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                       "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1",
                       "-addext", "subjectAltName=IP:127.0.0.1"});
        if (!FinishWithin(openssl, "openssl") || openssl.exitCode() != 0)
            return false;
        QFile c(cert), k(key);
        if (!c.open(QIODevice::ReadOnly) || !k.open(QIODevice::ReadOnly))
            return false;
        certificate = QSslCertificate(&c, QSsl::Pem);
        privateKey = QSslKey(&k, QSsl::Ec, QSsl::Pem);
        return !certificate.isNull() && !privateKey.isNull();
    }

    // Makes a certificate in a private folder and listens on a free loopback port.
    bool start()
    {
        QTemporaryDir dir;
        return dir.isValid() && makeCertificate(dir.path()) && listen(QHostAddress::LocalHost, 0);
    }

    // Makes the program's HTTPS clients trust this server's certificate.
    void trust() const { network::SetExtraCaCertificates({certificate}); }

    QUrl baseUrl() const { return QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(serverPort())); }

    // The connections held open by replies that never answer (or by a body
    // shorter than declared) that the client has not closed.
    int openHeldConnections() const
    {
        int open = 0;
        for (const QPointer<QSslSocket>& s : mHeld)
            open += s && s->state() == QAbstractSocket::ConnectedState;
        return open;
    }

    // The requests whose held reply waits for releaseHeld(): while one does,
    // its client's reply is still out.
    int heldReplies() const { return int(mHeldReplies.size()); }

    // Gives the replies held back so far (their clients may have left).
    void releaseHeld()
    {
        const QList<std::function<void()>> sends = std::exchange(mHeldReplies, {});
        for (const auto& send : sends)
            send();
    }

    // Drops the connections held open by replies that never answer.
    void dropSilentConnections()
    {
        for (const QPointer<QSslSocket>& s : std::as_const(mHeld))
            if (s)
                s->abort();
        mHeld.clear();
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        ++connectionsAccepted;
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(certificate);
        socket->setPrivateKey(privateKey);
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QSslSocket::readyRead, socket, [this, socket] { readRequest(socket); });
        socket->startServerEncryption();
    }

private:
    QList<QPointer<QSslSocket>> mHeld;
    QList<std::function<void()>> mHeldReplies;

    void readRequest(QSslSocket* socket)
    {
        QByteArray request = socket->property("request").toByteArray() + socket->readAll();
        socket->setProperty("request", request);
        if (!request.contains("\r\n\r\n"))
            return;
        socket->setProperty("request", QByteArray());
        const QByteArray line = request.left(request.indexOf("\r\n"));
        requestLines << line;
        requestHeads << request.left(request.indexOf("\r\n\r\n"));
        requestedPaths << line.split(' ').value(1);

        ScriptedReply r;
        if (!queue.isEmpty()) {
            r = queue.takeFirst();
        } else {
            r.status = status;
            r.body = body;
            r.headers = headers;
            r.contentType = contentType;
        }
        if (r.noAnswer) {
            mHeld << socket;
            return;
        }
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(r.status) + " Reply\r\n";
        for (const auto& h : r.headers)
            reply += h.first + ": " + h.second + "\r\n";
        reply += "Content-Type: " + r.contentType + "\r\n";
        const bool lengthSent = !r.endless && !r.undeclared;
        if (lengthSent)
            reply += "Content-Length: " + QByteArray::number(r.declaredLength >= 0 ? r.declaredLength : r.body.size())
                     + "\r\n";
        reply += keepAlive && lengthSent ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
        QPointer<QSslSocket> guarded(socket);
        if (r.endless) {
            // Keeps a few pieces queued while the client reads.
            const QByteArray piece = r.body;
            auto feed = [guarded, piece] {
                while (guarded && guarded->state() == QAbstractSocket::ConnectedState
                       && guarded->bytesToWrite() + guarded->encryptedBytesToWrite() < 4 * piece.size())
                    guarded->write(piece);
            };
            connect(socket, &QSslSocket::encryptedBytesWritten, socket, feed);
            socket->write(reply);
            feed();
            return;
        }
        const bool holdOpen = r.declaredLength > r.body.size();
        reply += r.body;
        auto send = [this, guarded, reply, holdOpen, close = !keepAlive || !lengthSent] {
            if (!guarded)
                return;
            guarded->write(reply);
            if (holdOpen)
                mHeld << guarded;
            else if (close)
                guarded->disconnectFromHost();
        };
        if (r.held)
            mHeldReplies << send;
        else
            send();
    }
};

} // namespace testsupport

namespace testsupport {

// A LocalHttpsServer on a thread of its own, for measurements of the
// program's event loop: serving (and encrypting) a large reply then costs
// the program's thread nothing. Replies are queued through enqueue().
class HttpsServerThread : public QThread {
public:
    ~HttpsServerThread() override
    {
        quit();
        wait();
    }

    // Starts the thread and its server; false when the server can't start.
    bool startServer()
    {
        QSslSocket::supportsSsl(); // the TLS backend is chosen on the program's thread
        start();
        mReady.acquire();
        return mServer != nullptr;
    }

    void enqueue(const ScriptedReply& reply)
    {
        QMetaObject::invokeMethod(mServer, [this, reply] { mServer->enqueue(reply); }, Qt::BlockingQueuedConnection);
    }
    QUrl baseUrl() const { return mBase; }
    void trust() const { network::SetExtraCaCertificates({mCertificate}); }

protected:
    void run() override
    {
        LocalHttpsServer server;
        if (server.start()) {
            mServer = &server;
            mBase = server.baseUrl();
            mCertificate = server.certificate;
        }
        mReady.release();
        if (mServer)
            exec();
        mServer = nullptr;
    }

private:
    QSemaphore mReady;
    LocalHttpsServer* mServer = nullptr;
    QUrl mBase;
    QSslCertificate mCertificate;
};

} // namespace testsupport
