/*
 * Builds CSV lines by quoting every value, empty ones included, so that separators inside a value
 * cannot split it.
 */
#include "adif/CsvText.h"

namespace adif {

QString CsvField(const QString& value)
{
    QString quoted = value;
    // For example, a"b becomes "a""b".
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString CsvLine(const QStringList& values)
{
    QString line;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            line += u',';
        line += CsvField(values[i]);
    }
    return line;
}

} // namespace adif
