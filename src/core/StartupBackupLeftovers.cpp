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

const QByteArray kCopyMark = QByteArrayLiteral("copy ");
const QByteArray kQuitMark = QByteArrayLiteral("quit ");

struct Removal {
    enum class Outcome { Removed, Absent, Stopped, Failed };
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
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 && errno == ENOENT) {
        removal.outcome = Removal::Outcome::Absent;
        return removal;
    }
    const int fd = ::open(name.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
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

// The files a copy can leave: SQLite's beside it, then the copy itself.
QStringList filesOfCopy(const QString& copy)
{
    QStringList files;
    for (const QString& side : dbfiles::SideFileSuffixes())
        files << copy + side;
    files << copy;
    return files;
}

enum class Cleared { All, NotAll, Stopped };

// Removes what one recorded copy left, saying in `log` as each goes what
// it was.
Cleared removeLeftCopy(const QString& copy, bool leftByQuit, const StopCheck& stop, const LogLine& log)
{
    const QString origin = leftByQuit ? QStringLiteral("left by a startup backup that a quit signal stopped")
                                      : QStringLiteral("left by a startup backup cut short when the program was "
                                                       "killed or crashed");
    Cleared cleared = Cleared::All;
    for (const QString& path : filesOfCopy(copy)) {
        const Removal removal = removeInParts(path, stop);
        switch (removal.outcome) {
        case Removal::Outcome::Absent:
            break;
        case Removal::Outcome::Removed:
            log(QStringLiteral("Removed ") + ShownPath(path) + QStringLiteral(" (") + QString::number(removal.bytes)
                + QStringLiteral(" bytes), ") + origin + u'.');
            break;
        case Removal::Outcome::Failed:
            log(QStringLiteral("Could not remove ") + ShownPath(path) + QStringLiteral(", ") + origin
                + QStringLiteral(": ") + removal.error);
            cleared = Cleared::NotAll;
            break;
        case Removal::Outcome::Stopped:
            log(QStringLiteral("The removal of ") + ShownPath(path)
                + (platform::quitRequested() ? QStringLiteral(" was stopped by the quit signal")
                                             : QStringLiteral(" was stopped"))
                + QStringLiteral(": the rest of it (") + QString::number(removal.bytes)
                + QStringLiteral(" bytes) is left for the next start to remove."));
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
    // of its own. A line without a mark is a folder an older version
    // recorded: it names no file.
    for (const QByteArray& raw : file.read(64 * 1024).split('\n')) {
        const QByteArray line = raw.trimmed();
        const bool quit = line.startsWith(kQuitMark);
        if (!quit && !line.startsWith(kCopyMark))
            continue;
        const QString path = PathOfLine(line.mid((quit ? kQuitMark : kCopyMark).size()));
        if (path.isEmpty())
            continue;
        if (!record.copies.contains(path))
            record.copies << path;
        if (quit && !record.quitParts.contains(path))
            record.quitParts << path;
    }
    return record;
}

void WriteUnfinished(const QString& recordFile, const Unfinished& record, bool flush)
{
    if (record.copies.isEmpty()) {
        struct stat st {};
        if (::lstat(QFile::encodeName(recordFile).constData(), &st) == 0)
            fileops::RemoveFile(recordFile);
        return;
    }
    QByteArray text;
    for (const QString& copy : record.copies)
        text += kCopyMark + PathLine(copy);
    for (const QString& part : record.quitParts)
        text += kQuitMark + PathLine(part);
    fileops::ReplaceFile(recordFile, text, flush);
}

namespace {

// Throws FileError when the record cannot be written.
void changeRecord(const QString& recordFile, const std::function<void(Unfinished&)>& change, bool flush = true)
{
    const Unfinished before = ReadUnfinished(recordFile);
    Unfinished after = before;
    change(after);
    if (after != before)
        WriteUnfinished(recordFile, after, flush);
}

void changeRecordIfCan(const QString& recordFile, const std::function<void(Unfinished&)>& change,
                       bool flush = true)
{
    if (recordFile.isEmpty())
        return;
    try {
        changeRecord(recordFile, change, flush);
    } catch (const FileError&) {
        // Passed over: see NoteCopyGone.
    }
}

void forgetCopy(Unfinished& record, const QString& copy)
{
    record.copies.removeAll(copy);
    record.quitParts.removeAll(copy);
}

} // namespace

QString MakeRecordedCopy(const QString& recordFile, const QString& target)
{
    if (recordFile.isEmpty())
        fileops::ThrowErrno(ENOENT);
    for (;;) {
        const QString copy = fileops::FreeScratchName(QFileInfo(target).absoluteFilePath());
        changeRecord(recordFile, [&](Unfinished& record) { record.copies << copy; });
        bool made = false;
        try {
            made = fileops::CreateScratchFile(copy);
        } catch (const FileError&) {
            changeRecordIfCan(recordFile, [&](Unfinished& record) { forgetCopy(record, copy); });
            throw;
        }
        if (made)
            return copy;
        // A file of that name appeared meanwhile: it is not the program's,
        // and the record must not name it.
        changeRecord(recordFile, [&](Unfinished& record) { forgetCopy(record, copy); });
    }
}

void NoteCopyGone(const QString& recordFile, const QString& copy)
{
    changeRecordIfCan(recordFile, [&](Unfinished& record) { forgetCopy(record, copy); });
}

void NoteQuitPart(const QString& recordFile, const QString& part)
{
    changeRecordIfCan(
        recordFile,
        [&](Unfinished& record) {
            if (!record.copies.contains(part))
                record.copies << part;
            if (!record.quitParts.contains(part))
                record.quitParts << part;
        },
        false);
}

bool RemoveLeftovers(const QString& recordFile, const StopCheck& stop, const LogLine& log)
{
    if (recordFile.isEmpty())
        return true;
    const Unfinished record = ReadUnfinished(recordFile);
    Unfinished left;
    bool stopped = false;
    for (const QString& copy : record.copies) {
        const bool leftByQuit = record.quitParts.contains(copy);
        if (!stopped) {
            const Cleared cleared = removeLeftCopy(copy, leftByQuit, stop, log);
            stopped = cleared == Cleared::Stopped;
            if (cleared == Cleared::All)
                continue;
        }
        left.copies << copy;
        if (leftByQuit)
            left.quitParts << copy;
    }
    // Written anew whatever it held (an older version's folders too): what
    // is left, or no record at all. After a quit signal without waiting
    // for the disk: the program is ending.
    try {
        WriteUnfinished(recordFile, left, !stopped);
    } catch (const FileError&) {
        // The next start finds the removed files gone and says nothing of them.
    }
    return !stopped;
}

bool RemoveCopy(const QString& copy, const StopCheck& stop)
{
    for (const QString& file : filesOfCopy(copy)) {
        const Removal::Outcome outcome = removeInParts(file, stop).outcome;
        if (outcome != Removal::Outcome::Removed && outcome != Removal::Outcome::Absent)
            return false;
    }
    return true;
}

} // namespace startupbackup
