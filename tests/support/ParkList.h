#pragma once
// Gives a test a park list through the program's own loader: the parks are
// written to a temporary "all_parks_ext.csv" and loaded from there.
#include "pota/modPOTA.h"

#include <QFile>
#include <QPair>
#include <QTemporaryDir>

namespace testsupport {

// Replaces the park list with these reference/grid pairs; none leaves an
// empty list (every lookup answers empty).
inline void UseParks(const QList<QPair<QString, QString>>& grids = {})
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("all_parks_ext.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("Could not write the test park list");
    file.write("reference,grid\n");
    for (const auto& park : grids)
        file.write((park.first + u',' + park.second + u'\n').toUtf8());
    file.close();
    modPOTA::LoadParkCSV(path);
}

} // namespace testsupport
