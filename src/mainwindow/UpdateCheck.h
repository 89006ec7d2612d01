#pragma once
// The update file on the maker's host and where it is fetched from. The host
// comes from the build (ORVANDEL_UPDATE_HOST); with none set the silent
// check does nothing and a manual check says so.
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

namespace UpdateCheck {

// The program's own version.
QString ProgramVersion();

// What the update file names: the newest version and the installer's address
// (each empty when its line is missing).
struct UpdateInfo {
    QString version;
    QString downloadUrl;
};

// Reads the "Version=" and "URLWindows=" lines (key in any case, the last line
// of a key wins). A version ends at a further "="; an address runs to the end
// of its line, so a query inside it is kept.
UpdateInfo ParseUpdateFile(const QString& body);

// The address of "/qso-update.txt" on the update host; empty when no host is set.
QUrl UpdateFileUrl();
// The maker's web page (the update indicator opens it); empty when no host is set.
QUrl MakerWebPage();

// Tests point the check at a local server (scheme, host and port of the given
// address; an empty address goes back to the build's host) and trust its
// self-signed certificate; certificate checks stay on. The extra CA list is
// the program-wide one of core/NetworkTrust.h (these two forward to it).
void SetServerForTesting(const QUrl& base);
void SetExtraCaCertificates(const QList<QSslCertificate>& certificates);
QList<QSslCertificate> ExtraCaCertificates();

} // namespace UpdateCheck
