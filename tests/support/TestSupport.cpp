#include "TestMain.h"

#include <QDir>

namespace testsupport {

void isolateUserFolders(const QString& dir)
{
    const QByteArray d = dir.toUtf8();
    qputenv("HOME", d);
    qputenv("XDG_DATA_HOME", d + "/.local/share");
    qputenv("XDG_CONFIG_HOME", d + "/.config");
    qputenv("XDG_CACHE_HOME", d + "/.cache");
    QDir(dir).mkpath(QStringLiteral("Desktop"));
    QDir(dir).mkpath(QStringLiteral("Documents"));
}

} // namespace testsupport
