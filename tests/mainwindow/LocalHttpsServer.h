/*
 * Serves canned replies to the update check. makeCertificate must succeed before a client
 * connects, because incomingConnection gives its certificate and key to the socket it opens.
 * readRequest then gathers the decrypted bytes, records the path and answers from the public
 * fields, which it reads at that moment, so a test can change them between requests.
 */
#pragma once
// A one-file HTTPS server on loopback for the update check's tests: answers
// every GET with the status, headers and body the test sets, over TLS with a
// self-signed certificate that openssl makes at test time.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QUrl>

namespace testsupport {

class LocalHttpsServer : public QTcpServer {
public:
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QList<QByteArray> requestedPaths;

    // Makes the certificate for 127.0.0.1 in the folder; false when openssl fails.
    bool makeCertificate(const QString& folder)
    {
        const QString key = QDir(folder).filePath(QStringLiteral("key.pem"));
        const QString cert = QDir(folder).filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        // The key is written without a passphrase (-nodes), so QSslKey can load it below; the
        // subjectAltName entry lets a client match the certificate to the IP address.
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-nodes", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                       "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1",
                       "-addext", "subjectAltName=IP:127.0.0.1"});
        // Also false when openssl cannot start or runs past 20 seconds.
        if (!openssl.waitForFinished(20000) || openssl.exitCode() != 0)
            return false;
        QFile c(cert), k(key);
        if (!c.open(QIODevice::ReadOnly) || !k.open(QIODevice::ReadOnly))
            return false;
        certificate = QSslCertificate(&c, QSsl::Pem);
        privateKey = QSslKey(&k, QSsl::Ec, QSsl::Pem);
        return !certificate.isNull() && !privateKey.isNull();
    }

    // The port is 0 until the server listens, so call this afterwards.
    QUrl baseUrl() const { return QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(serverPort())); }

    QSslCertificate certificate;
    QSslKey privateKey;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(certificate);
        socket->setPrivateKey(privateKey);
        // Without this, closed sockets would stay until the server, their parent, is destroyed.
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QSslSocket::readyRead, socket, [this, socket] { readRequest(socket); });
        socket->startServerEncryption();
    }

private:
    void readRequest(QSslSocket* socket)
    {
        // A request may arrive in pieces, so earlier bytes are kept on the socket until the blank
        // line ends the headers.
        QByteArray request = socket->property("request").toByteArray() + socket->readAll();
        socket->setProperty("request", request);
        if (!request.contains("\r\n\r\n"))
            return;
        // "GET /a HTTP/1.1" gives "/a".
        requestedPaths << request.split(' ').value(1);
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + " Reply\r\n";
        for (const auto& h : headers)
            reply += h.first + ": " + h.second + "\r\n";
        reply += "Content-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size())
                 + "\r\nConnection: close\r\n\r\n" + body;
        socket->write(reply);
        // Closes only after the pending reply has been written.
        socket->disconnectFromHost();
    }
};

} // namespace testsupport
