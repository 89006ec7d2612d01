#include "core/Platform.h"

#include <QLocale>
#include <QSysInfo>
#include <cstdio>

namespace platform {

QString mediumDateTime(const QDateTime& when)
{
    const QLocale locale = QLocale::system();
    // The short date format with a four-digit year, and the short time
    // format with seconds: close to the medium styles of other systems.
    QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    if (!dateFormat.contains(QLatin1String("yyyy")))
        dateFormat.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    if (!timeFormat.contains(QLatin1Char('s'))) {
        const int minutes = timeFormat.indexOf(QLatin1String("mm"));
        if (minutes >= 0)
            timeFormat.insert(minutes + 2, QLatin1String(":ss"));
    }
    return locale.toString(when.date(), dateFormat) + QLatin1Char(' ')
           + locale.toString(when.time(), timeFormat);
}

QString systemName()
{
    QString name = QSysInfo::kernelType();
    if (name.isEmpty())
        return QStringLiteral("Unknown");
    name[0] = name[0].toUpper();
    return name;
}

void debuggerOutput(const QString& line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace platform
