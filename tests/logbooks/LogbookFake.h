#pragma once
// Starts tests/support/logbook_fake.py for one test: HTTPS on a free
// loopback port with a certificate made here by openssl, which the logbook
// client then trusts as a test CA. The test scripts the replies through a
// JSON config and reads what the fake received from its request log.
#include "core/NetworkTrust.h"
#include "logbooks/LogbookNet.h"
#include "Deadlines.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTest>

namespace testsupport {

class LogbookFake {
public:
    ~LogbookFake() { stop(); }

    // Starts the fake with the config; points all three services at it and
    // trusts its certificate unless told not to.
    bool start(const QJsonObject& config, bool trust = true)
    {
        const QString key = mDir.filePath(QStringLiteral("key.pem"));
        const QString cert = mDir.filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-nodes", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                       "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                       "subjectAltName=IP:127.0.0.1"});
        if (!FinishWithin(openssl, "openssl") || openssl.exitCode() != 0)
            return false;
        setConfig(config);
        const QString script = qEnvironmentVariable("ORVANDEL_SOURCE_DIR") + QStringLiteral("/tests/support/logbook_fake.py");
        mProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mProcess.start(QStringLiteral("python3"), {script, "--cert", cert, "--key", key, "--config", configPath(),
                                                   "--log", logPath()});
        mPort = LineWithin(mProcess, "logbook_fake.py").toInt();
        if (mPort <= 0)
            return false;
        for (auto service : {logbooks::net::Service::QRZLogbook, logbooks::net::Service::ClubLog,
                             logbooks::net::Service::LoTW})
            logbooks::net::SetBaseForTesting(service, base());
        network::SetExtraCaCertificates(trust ? QSslCertificate::fromPath(cert) : QList<QSslCertificate>());
        return true;
    }

    void stop()
    {
        KillProgram(mProcess);
        network::SetExtraCaCertificates({});
    }

    void setConfig(const QJsonObject& config)
    {
        QFile f(configPath());
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(QJsonDocument(config).toJson());
    }

    // Every request received so far, in order.
    QList<QJsonObject> requests() const
    {
        QList<QJsonObject> list;
        QFile f(logPath());
        if (!f.open(QIODevice::ReadOnly))
            return list;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                list << QJsonDocument::fromJson(line).object();
        return list;
    }
    // The ACTION of each "/api" request, in order.
    QStringList actions() const
    {
        QStringList list;
        for (const QJsonObject& r : requests())
            if (r.value("path").toString() == QLatin1String("/api"))
                list << r.value("form").toObject().value("ACTION").toString();
        return list;
    }

    QByteArray base() const { return "https://127.0.0.1:" + QByteArray::number(mPort); }
    int port() const { return mPort; }

private:
    QString configPath() const { return mDir.filePath(QStringLiteral("config.json")); }
    QString logPath() const { return mDir.filePath(QStringLiteral("requests.log")); }

    QTemporaryDir mDir;
    QProcess mProcess;
    int mPort = 0;
};

// A loopback port nothing listens on.
inline QByteArray ClosedPortBase()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return "https://127.0.0.1:" + QByteArray::number(port);
}

} // namespace testsupport
