#include "core/modLog.h"

#include "core/modPaths.h"
#include "core/modSettings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace modLog {

QString GetLogFile()
{
    const QString app = modPaths::GetAppDataFolder();
    return app.isEmpty() ? QString() : QDir(app).filePath(QStringLiteral("DebugLog.txt"));
}

void Write(const QString& message, bool force)
{
    if (!force && !modSettings::TestMode)
        return;
    QFile f(GetLogFile());
    if (!f.open(QIODevice::Append | QIODevice::Text))
        return;
    f.write((QDateTime::currentDateTime().toString(Qt::ISODate) + QStringLiteral(" | ") + message
             + QLatin1Char('\n'))
                .toUtf8());
}

void TrimLogIfNeeded() {}
void Clear() {}
void View() {}

} // namespace modLog
