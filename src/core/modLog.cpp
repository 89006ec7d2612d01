#include "core/modLog.h"

#include "core/Errors.h"
#include "core/FileOps.h"
#include "core/Platform.h"
#include "core/PrivateFiles.h"
#include "core/Ui.h"
#include "core/modPaths.h"
#include "core/modSettings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <mutex>

namespace modLog {
namespace {

const QString kRule(50, QLatin1Char('-'));
const QByteArray kNewline("\n");

// Finding the log can itself report a failure through Write; the nested
// call gives up at once instead of looking the folder up again.
thread_local bool gWriting = false;
// The startup backup's worker writes lines too: one writer of the file at
// a time, so lines never mix and a trim loses none.
std::mutex gFileMutex;

QByteArray line(const QString& text) { return text.toUtf8() + kNewline; }

// The stamp of a line, worked out once per second: a burst of lines would
// otherwise spend more on formatting the date than on writing.
QString stamp()
{
    static qint64 second = -1;
    static QString text;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (now != second) {
        text = platform::mediumDateTime(QDateTime::fromSecsSinceEpoch(now));
        second = now;
    }
    return text;
}

// Rewrites the log at `path` as TrimLogIfNeeded says; the caller holds gFileMutex.
void trimIfNeeded(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.size() <= kTrimThreshold)
        return;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return;
    const qint64 size = in.size();
    if (!in.seek(qMax<qint64>(0, size - kTrimKeep)))
        return;
    const QString tail = QString::fromUtf8(in.read(kTrimKeep));
    in.close();

    QStringList pieces = tail.split(QLatin1Char('\n'));
    // The first piece is the line the start position cut open.
    if (pieces.size() >= 2)
        pieces.removeFirst();

    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return;
    out.setPermissions(privatefiles::kFileMode);
    out.write(line(QStringLiteral("---- LOG AUTO-TRIMMED ----")));
    out.write(pieces.join(QLatin1Char('\n')).toUtf8());
    out.commit();
}

} // namespace

QString GetLogFile()
{
    const QString app = modPaths::RequireAppDataFolder();
    return QDir(app).filePath(QStringLiteral("DebugLog.txt"));
}

void Write(const QString& message, bool force) { WriteLines(QStringList{message}, force); }

void WriteLines(const QStringList& messages, bool force)
{
    if (!force && !modSettings::TestMode)
        return;
    if (gWriting)
        return;
    gWriting = true;
    struct Reset {
        ~Reset() { gWriting = false; }
    } reset;

    const QString path = GetLogFile();
    const std::lock_guard lock(gFileMutex);
    QFile file(path);
    const bool isNew = !file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    if (isNew)
        file.setPermissions(privatefiles::kFileMode);
    QByteArray out;
    if (isNew) {
        out += line(kRule);
        out += line(QStringLiteral("Orvandel started  ") + stamp());
        out += line(QStringLiteral("Version: 3.0.0.3"));
        out += line(kRule);
    }
    const QString prefix = stamp() + QStringLiteral(" | ");
    for (const QString& message : messages)
        out += line(prefix + message);
    file.write(out);
    // The open file's size: no second look-up of the log per line.
    const qint64 size = file.size();
    file.close();
    if (size > kTrimThreshold)
        trimIfNeeded(path);
}

void TryWrite(const QString& message, bool force) noexcept
{
    try {
        Write(message, force);
    } catch (...) {
    }
}

void Debug(const QString& message)
{
    if (modSettings::TestMode)
        Write(message, false);
}

void TrimLogIfNeeded()
{
    const QString path = GetLogFile();
    const std::lock_guard lock(gFileMutex);
    trimIfNeeded(path);
}

void Clear()
{
    const QString path = GetLogFile();
    const std::lock_guard lock(gFileMutex);
    if (QFileInfo::exists(path))
        fileops::RemoveFile(path);
}

void View()
{
    const QString path = GetLogFile();
    if (!QFileInfo::exists(path)) {
        ui::Message(QStringLiteral("No log yet."));
        return;
    }
    ui::OpenPath(path);
}

} // namespace modLog
