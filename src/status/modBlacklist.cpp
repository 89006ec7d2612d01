/*
 * Keeps a list of call signs in a text file and holds no copy in memory, so each query opens the
 * file again. ForEachLine is the shared read path; ReadLines, ReadSet and Contains differ just in
 * what they do with the lines it hands them. WriteSorted puts a whole new file in place, while
 * Append adds to the existing one.
 */
#include "status/modBlacklist.h"

#include "core/Errors.h"
#include "core/FileOps.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>
#include <algorithm>
#include <utility>

namespace modBlacklist {

namespace {

// Calls `line` with each normalised, non-empty line until it returns false.
template <class Visit>
void ForEachLine(const QString& path, Visit&& line)
{
    if (!QFileInfo::exists(path))
        return;
    QFile file(path);
    fileops::Open(file, QIODevice::ReadOnly);
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    QString text;
    while (in.readLineInto(&text)) {
        const QString call = Normalize(text);
        if (!call.isEmpty() && !line(call))
            return;
    }
    // readLineInto also returns false on a read error, so without this check a half-read list
    // would pass as complete. A visitor that stops early returns above and skips it.
    if (in.status() != QTextStream::Ok || file.error() != QFileDevice::NoError)
        throw FileError(0, file.errorString());
}

} // namespace

QString Normalize(const QString& callsign) { return callsign.trimmed().toUpper(); }

QStringList ReadLines(const QString& path)
{
    QStringList lines;
    ForEachLine(path, [&](const QString& call) {
        lines << call;
        return true;
    });
    return lines;
}

QSet<QString> ReadSet(const QString& path)
{
    const QStringList lines = ReadLines(path);
    return QSet<QString>(lines.begin(), lines.end());
}

// The call signs are written as given, without Normalize. An empty list leaves an empty file.
void WriteSorted(const QString& path, QStringList callsigns)
{
    std::sort(callsigns.begin(), callsigns.end());
    QByteArray bytes;
    for (const QString& call : std::as_const(callsigns))
        bytes += (call + QLatin1Char('\n')).toUtf8();
    QSaveFile file(path);
    // The explicit flush: commit() alone would put a short write in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        file.commit(); // removes the partial copy; the old file stays
        throw FileError(0, reason);
    }
    if (!file.commit())
        throw FileError(0, file.errorString());
}

bool Contains(const QString& path, const QString& callsign)
{
    const QString wanted = Normalize(callsign);
    bool found = false;
    ForEachLine(path, [&](const QString& call) {
        // Lines arrive normalised, so plain equality is enough. A blank call sign matches nothing,
        // because empty lines are never handed over.
        found = call == wanted;
        return !found;
    });
    return found;
}

void Append(const QString& path, const QString& callsign)
{
    QByteArray bytes = (Normalize(callsign) + QLatin1Char('\n')).toUtf8();
    // A missing file has size 0 and skips this step. If the file ends in "AA" with no line break,
    // adding "BB" writes "\nBB\n"; otherwise the two would join as "AABB".
    if (QFileInfo(path).size() > 0) {
        QFile last(path);
        fileops::Open(last, QIODevice::ReadOnly);
        if (!last.seek(last.size() - 1) || last.read(1) != "\n")
            bytes.prepend('\n');
    }
    QFile file(path);
    fileops::Open(file, QIODevice::WriteOnly | QIODevice::Append);
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw FileError(0, file.errorString());
}

} // namespace modBlacklist
