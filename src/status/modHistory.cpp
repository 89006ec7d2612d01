/*
 * Writes and takes apart the lines of a "|"-separated history file. A write makes sure the file
 * and its header exist, cleans each field and appends one joined line; SplitHistoryLine is the
 * reverse step for readers.
 */
#include "status/modHistory.h"

#include "core/Errors.h"
#include "core/FileOps.h"
#include "core/modPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace modHistory {

namespace {

constexpr int kFields = 10;

void AppendLine(QFile& file, const QString& line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    // The flush brings out errors that buffering would otherwise hide until the file closes.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw FileError(0, file.errorString());
}

} // namespace

QString GetCardSentHistoryFile()
{
    const QString folder = modPaths::RequireAppDataFolder();
    return QDir(folder).filePath(QStringLiteral("CARDSENT.CSV"));
}

void BuildCardSentHistoryFile()
{
    const QString path = GetCardSentHistoryFile();
    if (QFileInfo::exists(path))
        return;
    QFile file(path);
    fileops::Open(file, QIODevice::WriteOnly);
    AppendLine(file, QString::fromLatin1(kHeader));
}

void WriteToCardSentHistoryFile(const QStringList& fields)
{
    const QString path = GetCardSentHistoryFile();
    if (!QFileInfo::exists(path))
        BuildCardSentHistoryFile();
    QStringList line;
    // value(i) gives an empty string past the end, so a short list is padded to ten fields and
    // surplus entries are dropped.
    for (int i = 0; i < kFields; ++i)
        line << CleanHistoryField(fields.value(i));
    QFile file(path);
    fileops::Open(file, QIODevice::WriteOnly | QIODevice::Append);
    AppendLine(file, line.join(QLatin1Char('|')));
}

QString CleanHistoryField(const QString& value)
{
    // CR LF stands first in the pattern so that the pair becomes one blank, not two: "a|b\r\nc"
    // turns into "a b c".
    static const QRegularExpression separators(QStringLiteral("\r\n|[|\r\n]"));
    QString cleaned = value;
    return cleaned.replace(separators, QStringLiteral(" "));
}

QStringList SplitHistoryLine(const QString& line)
{
    QStringList fields = line.split(QLatin1Char('|'));
    while (fields.size() < kFields)
        fields << QString();
    return fields.mid(0, kFields);
}

} // namespace modHistory
