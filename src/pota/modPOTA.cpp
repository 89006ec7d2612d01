#include "pota/modPOTA.h"

#include "core/Errors.h"
#include "core/FileOps.h"
#include "core/Ui.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace modPOTA {

QStringList ParseCSVLine(const QString& line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('"')) {
            if (quoted && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                field += QLatin1Char('"');
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == QLatin1Char(',') && !quoted) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

void LoadParkCSV(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    ParkGridMap.emplace();
    ParkInfoMap.emplace();

    QFile file(path);
    fileops::Open(file, QIODevice::ReadOnly);
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    if (in.atEnd())
        return;

    int refCol = -1, gridCol = -1, nameCol = -1, locCol = -1;
    const QStringList header = ParseCSVLine(in.readLine());
    for (int i = 0; i < header.size(); ++i) {
        const QString name = header[i].trimmed().toLower().remove(QLatin1Char('"'));
        if (name == QLatin1String("reference"))
            refCol = i;
        else if (name == QLatin1String("grid"))
            gridCol = i;
        else if (name == QLatin1String("name"))
            nameCol = i;
        else if (name == QLatin1String("locationdesc"))
            locCol = i;
    }
    if (refCol < 0 || gridCol < 0) {
        file.close();
        ui::Message(QStringLiteral("POTA park file is missing reference or grid columns."));
        return;
    }

    QString line;
    while (in.readLineInto(&line)) {
        if (line.trimmed().isEmpty())
            continue;
        const QStringList f = ParseCSVLine(line);
        if (f.size() <= refCol || f.size() <= gridCol)
            continue;
        const QString ref = f[refCol].trimmed().toUpper();
        const QString grid = f[gridCol].trimmed().toUpper();
        if (!ref.isEmpty() && !grid.isEmpty())
            ParkGridMap->insert(ref, grid);
        if (ref.isEmpty())
            continue;
        auto at = [&f](int col) { return col >= 0 && col < f.size() ? f[col].trimmed() : QString(); };
        ParkInfoMap->insert(ref, {{QStringLiteral("ref"), ref},
                                  {QStringLiteral("name"), at(nameCol)},
                                  {QStringLiteral("loc"), at(locCol)},
                                  {QStringLiteral("grid"), grid}});
    }
    if (file.error() != QFileDevice::NoError)
        throw FileError(EIO, file.errorString());
}

} // namespace modPOTA

QString modPOTA::LookupParkGrid(const QString& reference)
{
    if (!ParkGridMap)
        return {};
    return ParkGridMap->value(reference.trimmed().toUpper());
}
