#pragma once
// The account's password and a session key for lookup tests, and the check
// that a text (the debug log, a message, the status line) holds neither,
// raw or percent-encoded.
#include "core/modLog.h"

#include <QFile>
#include <QUrl>

namespace lookuptest {

inline const QString kPassword = QStringLiteral("s3cret;&=% é");
inline const QByteArray kKey = "KEYs3ss10n99";

inline QString ReadLog()
{
    QFile f(modLog::GetLogFile());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The secret the text gives away, or "" when it holds none.
inline QString LeakedSecret(const QString& text)
{
    for (const QString& secret : {kPassword, QString::fromUtf8(QUrl::toPercentEncoding(kPassword)),
                                  QString::fromLatin1(kKey)})
        if (text.contains(secret))
            return secret;
    return {};
}

} // namespace lookuptest
