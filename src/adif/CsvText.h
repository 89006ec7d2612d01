#pragma once
// CSV as the program writes it: every field in double quotes, inner double
// quotes doubled, nothing else changed (commas and line breaks stay inside
// the quotes).
#include <QString>
#include <QStringList>

namespace adif {

QString CsvField(const QString& value);
// The fields quoted and joined by single commas, without a line end.
QString CsvLine(const QStringList& values);

} // namespace adif
