#pragma once
// The loopback SMTP peer of the mail tests: tests/support/smtp_peer.py
// (aiosmtpd) started on a free 127.0.0.1 port, stopped when this goes, with
// certificates from a test CA made by openssl.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "Deadlines.h"

namespace testsupport {

// A test CA and two server certificates for 127.0.0.1: one signed by the CA
// and one self-signed (untrusted). Made once per test program.
class TestCertificates {
public:
    static const TestCertificates& get()
    {
        static TestCertificates certs;
        return certs;
    }
    QString caFile() const { return path(QStringLiteral("ca.pem")); }
    QString serverCert() const { return path(QStringLiteral("server.pem")); }
    QString serverKey() const { return path(QStringLiteral("server.key")); }
    QString untrustedCert() const { return path(QStringLiteral("other.pem")); }
    QString untrustedKey() const { return path(QStringLiteral("other.key")); }
    bool ok = false;

private:
    QTemporaryDir mDir;
    QString path(const QString& name) const { return mDir.filePath(name); }
    bool run(const QStringList& args) const
    {
        QProcess p;
        p.setWorkingDirectory(mDir.path());
        p.start(QStringLiteral("openssl"), args);
        return FinishWithin(p, "openssl") && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    TestCertificates()
    {
        const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        QFile ext(path(QStringLiteral("ext.cnf")));
        ext.open(QIODevice::WriteOnly);
        ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
        ext.close();
        ok = run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
                 + QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Orvandel Test CA"})
            && run(QStringList{QStringLiteral("req")} + ec
                   + QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"})
            && run({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                    "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "ext.cnf"})
            && run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
                   + QStringList{"-keyout", "other.key", "-out", "other.pem", "-days", "2", "-subj",
                                 "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    }
};

class SmtpPeer {
public:
    struct Options {
        QString mode = QStringLiteral("plain"); // plain, starttls, ssl
        QString auth;                           // "user:password" the server accepts
        bool quota = false;                     // refuse DATA with the quota reply
        bool untrusted = false;                 // serve the self-signed certificate
        QString refuse;                         // "MAIL=<reply>", "RCPT=<reply>" or "DATA=<reply>"
        QString silent;                         // "data": never answer the message; "quit": never answer QUIT;
                                                // "hold": answer the message only after release()
    };

    explicit SmtpPeer(const Options& options)
    {
        const auto& certs = TestCertificates::get();
        QStringList args{script(), QStringLiteral("--dir"), mDir.path(), QStringLiteral("--mode"), options.mode};
        if (options.mode != QLatin1String("plain") || options.untrusted)
            args << QStringLiteral("--cert") << (options.untrusted ? certs.untrustedCert() : certs.serverCert())
                 << QStringLiteral("--key") << (options.untrusted ? certs.untrustedKey() : certs.serverKey());
        if (!options.auth.isEmpty())
            args << QStringLiteral("--auth") << options.auth;
        if (options.quota)
            args << QStringLiteral("--quota");
        if (!options.refuse.isEmpty())
            args << QStringLiteral("--refuse") << options.refuse;
        if (!options.silent.isEmpty())
            args << QStringLiteral("--silent") << options.silent;
        mProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mProcess.start(QStringLiteral("/usr/bin/python3"), args);
        const QByteArray line = LineWithin(mProcess, "smtp_peer.py");
        if (line.startsWith("PORT "))
            mPort = line.mid(5).toInt();
    }
    ~SmtpPeer()
    {
        mProcess.closeWriteChannel();
        FinishWithin(mProcess, "smtp_peer.py", 5000);
    }

    int port() const { return mPort; }
    QString folder() const { return mDir.path(); }
    // The messages saved so far, in arrival order.
    QList<QByteArray> messages() const
    {
        QList<QByteArray> out;
        for (int n = 1;; ++n) {
            QFile f(mDir.filePath(QStringLiteral("msg-%1.eml").arg(n)));
            if (!f.open(QIODevice::ReadOnly))
                return out;
            out << f.readAll();
        }
    }
    QStringList authAttempts() const
    {
        QFile f(mDir.filePath(QStringLiteral("auth.txt")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Lets a server started with silent = "hold" answer the message it holds.
    void release() const
    {
        QFile f(mDir.filePath(QStringLiteral("release")));
        f.open(QIODevice::WriteOnly);
    }
    // The stages at which the server fell silent ("DATA", "QUIT").
    QStringList silences() const
    {
        QFile f(mDir.filePath(QStringLiteral("silent.txt")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    static QString script()
    {
        const QString source = qEnvironmentVariable("ORVANDEL_SOURCE_DIR");
        if (!source.isEmpty())
            return source + QStringLiteral("/tests/support/smtp_peer.py");
        // Benchmarks run without the test environment: a build folder inside
        // the checkout is assumed.
        return QCoreApplication::applicationDirPath() + QStringLiteral("/../../tests/support/smtp_peer.py");
    }

private:
    QTemporaryDir mDir;
    QProcess mProcess;
    int mPort = 0;
};

} // namespace testsupport
