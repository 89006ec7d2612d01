/*
 * Works out where the update file lies, from a host fixed at build time or a test server set at
 * run time, and picks the version and the installer's address out of its text. The fetching itself
 * is left to the caller. The test server is the one piece of state, shared by both address
 * functions.
 */
#include "mainwindow/UpdateCheck.h"

#include "core/NetworkTrust.h"

#include <QRegularExpression>

#ifndef ORVANDEL_UPDATE_HOST
#define ORVANDEL_UPDATE_HOST ""
#endif
#ifndef ORVANDEL_VERSION
#define ORVANDEL_VERSION "0"
#endif

namespace UpdateCheck {
namespace {

QUrl gTestServer;

QUrl serverBase()
{
    // An empty address is not valid, so setting one brings the build's host back.
    if (gTestServer.isValid())
        return gTestServer;
    const QString host = QStringLiteral(ORVANDEL_UPDATE_HOST).trimmed();
    if (host.isEmpty())
        return {};
    return QUrl(QStringLiteral("https://") + host + QLatin1Char('/'));
}

// The value of "key=value": up to the next "=" or, for an address, to the end.
QString valueAfterKey(const QString& line, qsizetype keyLength, bool toEndOfLine)
{
    QString rest = line.mid(keyLength);
    if (!toEndOfLine) {
        const qsizetype eq = rest.indexOf(QLatin1Char('='));
        // "Version=1.2=x" leaves "1.2=x" after the key, cut at position 3 to "1.2".
        if (eq >= 0)
            rest.truncate(eq);
    }
    return rest.trimmed();
}

} // namespace

QString ProgramVersion() { return QStringLiteral(ORVANDEL_VERSION); }

UpdateInfo ParseUpdateFile(const QString& body)
{
    // The two-character break is tried first, so a CRLF makes one break, not two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    static const QString versionKey = QStringLiteral("Version=");
    static const QString urlKey = QStringLiteral("URLWindows=");
    UpdateInfo info;
    for (const QString& raw : body.split(lineBreak)) {
        const QString line = raw.trimmed();
        if (line.startsWith(versionKey, Qt::CaseInsensitive))
            info.version = valueAfterKey(line, versionKey.size(), false);
        else if (line.startsWith(urlKey, Qt::CaseInsensitive))
            info.downloadUrl = valueAfterKey(line, urlKey.size(), true);
    }
    return info;
}

QUrl UpdateFileUrl()
{
    const QUrl base = serverBase();
    // The leading slash replaces whatever path the base has.
    return base.isValid() ? base.resolved(QUrl(QStringLiteral("/qso-update.txt"))) : QUrl();
}

QUrl MakerWebPage() { return serverBase(); }

void SetServerForTesting(const QUrl& base) { gTestServer = base; }
void SetExtraCaCertificates(const QList<QSslCertificate>& certificates)
{
    network::SetExtraCaCertificates(certificates);
}
QList<QSslCertificate> ExtraCaCertificates() { return network::ExtraCaCertificates(); }

} // namespace UpdateCheck
