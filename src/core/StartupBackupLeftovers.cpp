#include "core/StartupBackupLeftovers.h"

#include "core/Errors.h"
#include "core/FileOps.h"
#include "core/Platform.h"
#include "core/StartupBackupJob.h"
#include "database/DbFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace startupbackup {

std::atomic<qint64> gPartBytes{qint64(32) << 20};
std::function<void()> gRemovalPartForTesting;

namespace {

const QByteArray kQuitMark = QByteArrayLiteral("quit ");

struct Removal {
    enum class Outcome { Removed, Stopped, Failed };
    Outcome outcome = Outcome::Removed;
    qint64 bytes = 0; // the file's size; after a stop, what is left of it
    QString error;
};

// Removes one file, cutting a large one down a part at a time first: each
// part's blocks are freed in a step of its own, so a stop waits for one
// part, never for the whole file.
Removal removeInParts(const QString& path, const StopCheck& stop)
{
    const QByteArray name = QFile::encodeName(path);
    Removal removal;
    const int fd = ::open(name.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        removal.bytes = st.st_size;
        // A file with a second name (a kill between naming a complete copy
        // and removing its temporary name) keeps its bytes for that name.
        const qint64 part = std::max<qint64>(1, gPartBytes.load());
        for (off_t size = st.st_nlink == 1 ? st.st_size : 0; size > 0;) {
            if (stop()) {
                ::close(fd);
                removal.outcome = Removal::Outcome::Stopped;
                removal.bytes = size;
                return removal;
            }
            size = std::max<off_t>(0, size - part);
            if (::ftruncate(fd, size) != 0)
                break; // removed whole below
            if (gRemovalPartForTesting)
                gRemovalPartForTesting();
        }
    }
    if (fd >= 0)
        ::close(fd);
    try {
        fileops::RemoveFile(path);
    } catch (const FileError& e) {
        if (e.number() != ENOENT) {
            removal.outcome = Removal::Outcome::Failed;
            removal.error = e.message();
        }
    }
    return removal;
}

enum class Cleared { All, NotAll, Stopped };

// Removes the temporary copies of startup backups in the folder and the
// files SQLite kept beside them, saying in `log` what each was.
Cleared removeIn(const QString& folder, const QStringList& quitParts, const StopCheck& stop, QStringList& log)
{
    const QDir dir(folder);
    Cleared cleared = Cleared::All;
    for (const QString& name :
         dir.entryList({QStringLiteral("StartupBackup_Orvandel_*")}, QDir::Files | QDir::Hidden)) {
        QString copy = name;
        for (const QString& side : dbfiles::SideFileSuffixes())
            if (copy.endsWith(side))
                copy.chop(side.size());
        const QString target = copy.left(copy.size() - 7);
        if (!IsStartupBackupName(target) || !fileops::IsCopyLeftover(copy, target))
            continue;
        const QString path = dir.absoluteFilePath(name);
        const QString origin = quitParts.contains(dir.absoluteFilePath(copy))
                                   ? QStringLiteral("left by a startup backup that a quit signal stopped")
                                   : QStringLiteral("left by a startup backup cut short when the program was "
                                                    "killed or crashed");
        const Removal removal = removeInParts(path, stop);
        switch (removal.outcome) {
        case Removal::Outcome::Removed:
            log << QStringLiteral("Removed ") + ShownPath(path) + QStringLiteral(" (")
                       + QString::number(removal.bytes) + QStringLiteral(" bytes), ") + origin + u'.';
            break;
        case Removal::Outcome::Failed:
            log << QStringLiteral("Could not remove ") + ShownPath(path) + QStringLiteral(", ") + origin
                       + QStringLiteral(": ") + removal.error;
            cleared = Cleared::NotAll;
            break;
        case Removal::Outcome::Stopped:
            log << QStringLiteral("The removal of ") + ShownPath(path)
                       + (platform::quitRequested() ? QStringLiteral(" was stopped by the quit signal")
                                                    : QStringLiteral(" was stopped"))
                       + QStringLiteral(": the rest of it (") + QString::number(removal.bytes)
                       + QStringLiteral(" bytes) is left for the next start to remove.");
            return Cleared::Stopped;
        }
    }
    return cleared;
}

} // namespace

QByteArray PathLine(const QString& path) { return QUrl::toPercentEncoding(path, "/") + '\n'; }

QString PathOfLine(const QByteArray& line)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '%') {
            if (i + 2 >= line.size() || !isxdigit(uchar(line[i + 1])) || !isxdigit(uchar(line[i + 2])))
                return {};
            i += 2;
        } else if (!isalnum(uchar(c)) && !std::strchr("-._~/", c)) {
            return {};
        }
    }
    const QString path = QUrl::fromPercentEncoding(line);
    if (!QDir::isAbsolutePath(path) || path.contains(QChar(0)))
        return {};
    return path;
}

QString EscapedForLog(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f) || c == u'\\')
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

bool OpenOwnFile(QFile& file)
{
    return !file.fileName().isEmpty() && QFileInfo(file.fileName()).isFile() && file.open(QIODevice::ReadOnly);
}

QString ShownPath(const QString& path) { return EscapedForLog(QDir::toNativeSeparators(path)); }

Unfinished ReadUnfinished(const QString& recordFile)
{
    Unfinished record;
    QFile file(recordFile);
    if (!OpenOwnFile(file))
        return record;
    // The program writes a few short lines; what lies beyond is no record
    // of its own.
    for (const QByteArray& raw : file.read(64 * 1024).split('\n')) {
        const QByteArray line = raw.trimmed();
        const bool quit = line.startsWith(kQuitMark);
        const QString path = PathOfLine(quit ? line.mid(kQuitMark.size()) : line);
        QStringList& list = quit ? record.quitParts : record.folders;
        if (!path.isEmpty() && !list.contains(path))
            list << path;
    }
    return record;
}

void WriteUnfinished(const QString& recordFile, const Unfinished& record, bool flush)
{
    if (record.folders.isEmpty() && record.quitParts.isEmpty()) {
        struct stat st {};
        if (::lstat(QFile::encodeName(recordFile).constData(), &st) == 0)
            fileops::RemoveFile(recordFile);
        return;
    }
    QByteArray text;
    for (const QString& folder : record.folders)
        text += PathLine(folder);
    for (const QString& part : record.quitParts)
        text += kQuitMark + PathLine(part);
    fileops::ReplaceFile(recordFile, text, flush);
}

namespace {

void changeRecord(const QString& recordFile, const std::function<void(Unfinished&)>& change, bool flush = true)
{
    if (recordFile.isEmpty())
        return;
    const Unfinished before = ReadUnfinished(recordFile);
    Unfinished after = before;
    change(after);
    if (after == before)
        return;
    try {
        WriteUnfinished(recordFile, after, flush);
    } catch (const FileError&) {
        // Passed over: see NoteCopyUnderWay.
    }
}

} // namespace

void NoteCopyUnderWay(const QString& recordFile, const QString& folder)
{
    changeRecord(recordFile, [&](Unfinished& record) {
        if (!record.folders.contains(QDir(folder).absolutePath()))
            record.folders << QDir(folder).absolutePath();
    });
}

void NoteCopyGone(const QString& recordFile, const QString& folder)
{
    changeRecord(recordFile, [&](Unfinished& record) { record.folders.removeAll(QDir(folder).absolutePath()); });
}

void NoteQuitPart(const QString& recordFile, const QString& part)
{
    changeRecord(
        recordFile,
        [&](Unfinished& record) {
            if (!record.folders.contains(QFileInfo(part).absolutePath()))
                record.folders << QFileInfo(part).absolutePath();
            record.quitParts << QFileInfo(part).absoluteFilePath();
        },
        false);
}

bool RemoveLeftovers(const QString& recordFile, const QString& folder, const StopCheck& stop, QStringList& log)
{
    const Unfinished record = ReadUnfinished(recordFile);
    QStringList folders = record.folders;
    if (!folder.isEmpty() && !folders.contains(QDir(folder).absolutePath()))
        folders << QDir(folder).absolutePath();
    Unfinished left;
    bool stopped = false;
    for (const QString& place : std::as_const(folders)) {
        if (!stopped) {
            const Cleared cleared = removeIn(place, record.quitParts, stop, log);
            stopped = cleared == Cleared::Stopped;
            if (cleared == Cleared::All)
                continue;
        }
        left.folders << place;
    }
    for (const QString& part : record.quitParts)
        if (left.folders.contains(QFileInfo(part).absolutePath()) && QFileInfo::exists(part))
            left.quitParts << part;
    changeRecord(recordFile, [&](Unfinished& now) { now = left; }, !stopped);
    return !stopped;
}

bool RemoveCopy(const QString& copy, const StopCheck& stop)
{
    for (const QString& side : dbfiles::SideFileSuffixes())
        if (removeInParts(copy + side, stop).outcome != Removal::Outcome::Removed)
            return false;
    return removeInParts(copy, stop).outcome == Removal::Outcome::Removed;
}

} // namespace startupbackup
