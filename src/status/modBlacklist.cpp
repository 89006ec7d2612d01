#include "status/modBlacklist.h"

#include "core/Errors.h"
#include "core/FileOps.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <utility>

namespace modBlacklist {

namespace {

// The file's bytes; empty when it does not exist. Throws FileError.
QByteArray ReadFileBytes(const QString& path)
{
    if (!QFileInfo::exists(path))
        return {};
    QFile file(path);
    fileops::Open(file, QIODevice::ReadOnly);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileError(0, file.errorString());
    return bytes;
}

bool IsAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

// Calls `line` with each line of the file, as raw bytes without its line
// break, until it returns false.
template <class Visit>
void ForEachRawLine(const QByteArray& bytes, Visit&& line)
{
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        if (!line(QByteArrayView(bytes).sliced(start, end - start)))
            return;
        start = end + 1;
    }
}

// Calls `line` with each normalised, non-empty line.
template <class Visit>
void ForEachLine(const QString& path, Visit&& line)
{
    ForEachRawLine(ReadFileBytes(path), [&](QByteArrayView raw) {
        const QString call = Normalize(QString::fromUtf8(raw));
        return call.isEmpty() || line(call);
    });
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
    // Read afresh at every call and asked often, so lines are compared as
    // bytes; only a line that is not plain ASCII is decoded first.
    const QString wanted = Normalize(callsign);
    if (wanted.isEmpty())
        return false;
    const QByteArray wantedBytes = wanted.toUtf8();
    const bool wantedAscii = IsAscii(wantedBytes);
    bool found = false;
    ForEachRawLine(ReadFileBytes(path), [&](QByteArrayView raw) {
        if (IsAscii(raw)) {
            const QByteArrayView line = raw.trimmed();
            found = wantedAscii && line.size() == wantedBytes.size()
                    && qstrnicmp(line.data(), line.size(), wantedBytes.constData(), wantedBytes.size()) == 0;
        } else {
            found = Normalize(QString::fromUtf8(raw)) == wanted;
        }
        return !found;
    });
    return found;
}

void Append(const QString& path, const QString& callsign)
{
    QByteArray bytes = (Normalize(callsign) + QLatin1Char('\n')).toUtf8();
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
