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
const QByteArray kFolderMark = QByteArrayLiteral("folder ");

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

// The files of a database: SQLite's beside it, then the file itself (all
// that a copy can leave).
QStringList filesOf(const QString& database)
{
    QStringList files;
    for (const QString& side : dbfiles::SideFileSuffixes())
        files << database + side;
    files << database;
    return files;
}

// Which file a path leads to, whatever way: a second name (a hard link) or
// a link on the way gives the same one.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
};

QList<FileId> idsOf(const QStringList& paths)
{
    QList<FileId> ids;
    for (const QString& path : paths) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) == 0)
            ids << FileId{st.st_dev, st.st_ino};
    }
    return ids;
}

// Whether a recorded copy is, by any path, the live database or one of the
// files beside it.
bool isLive(const QString& copy, const QList<FileId>& live)
{
    const QList<FileId> ids = idsOf(filesOf(copy));
    return std::any_of(ids.begin(), ids.end(), [&](const FileId& id) { return live.contains(id); });
}

// Whether the folder a copy went to is missing (a backup drive away):
// nothing in it can be known gone.
bool folderMissing(const QString& copy)
{
    struct stat st {};
    if (::stat(QFile::encodeName(QFileInfo(copy).absolutePath()).constData(), &st) == 0)
        return !S_ISDIR(st.st_mode);
    return errno == ENOENT || errno == ENOTDIR;
}

// A folder as the record compares it: absolute, without "." or "..".
QString cleanFolder(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// The folder a copy lies in, in that same form.
QString folderOf(const QString& copy) { return cleanFolder(QFileInfo(copy).path()); }

// Whether a copy lies in a folder startup backups are made in: one of
// `folders` (this start's backup folder and those the record names), each
// a backup location's "Database" (modPaths::DatabaseBackupFolderPath). A
// file of the operator's elsewhere is never taken for a copy, whatever the
// line naming it says.
bool inBackupFolder(const QString& copy, const QStringList& folders)
{
    const QString folder = folderOf(copy);
    return QFileInfo(folder).fileName() == QLatin1String("Database") && folders.contains(folder);
}

// One debug-log line for each line of the record set aside (the first few,
// then how many more), saying `why`.
void logIgnored(const QString& recordFile, const QStringList& shown, const QString& why, const LogLine& log)
{
    constexpr qsizetype kNamed = 5;
    const QString record = QFileInfo(recordFile).fileName();
    for (qsizetype i = 0; i < shown.size() && i < kNamed; ++i)
        log(QStringLiteral("Ignored ") + shown[i] + QStringLiteral(" in ") + record + QStringLiteral(": ") + why
            + QStringLiteral("; the line was dropped."));
    if (shown.size() > kNamed)
        log(QString::number(shown.size() - kNamed) + QStringLiteral(" more lines of ") + record
            + QStringLiteral(" were ignored and dropped for the same reason."));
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
    for (const QString& path : filesOf(copy)) {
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

void SplitLines(const std::function<QByteArray()>& read, qsizetype longest,
                const std::function<void(const QByteArray& line, bool tooLong)>& take)
{
    QByteArray line;
    bool tooLong = false;
    for (QByteArray chunk; !(chunk = read()).isEmpty();) {
        for (qsizetype from = 0;;) {
            const qsizetype end = chunk.indexOf('\n', from);
            if (!tooLong) {
                line.append(chunk.constData() + from, (end < 0 ? chunk.size() : end) - from);
                if (line.size() > longest) {
                    tooLong = true;
                    line.truncate(longest + 1);
                }
            }
            if (end < 0)
                break;
            take(line, tooLong);
            line.clear();
            tooLong = false;
            from = end + 1;
        }
    }
    take(line, tooLong);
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

namespace {

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Says in `record` why a record that is there could not be read.
void noteUnreadable(Unfinished& record, int error, bool inTheWay, const QString& problem = {})
{
    record = Unfinished{};
    record.readError = error;
    record.readProblem = problem.isEmpty() ? systemText(error) : problem;
    record.inTheWay = inTheWay;
}

} // namespace

Unfinished ReadUnfinished(const QString& recordFile)
{
    Unfinished record;
    if (recordFile.isEmpty())
        return record;
    const QByteArray name = QFile::encodeName(recordFile);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        // None (or a link leading nowhere): nothing is recorded.
        if (errno != ENOENT)
            noteUnreadable(record, errno, false);
        return record;
    }
    // Only a file is read: a device or a pipe in its place could be endless.
    const auto notAFile = [&](const struct stat& s) {
        if (S_ISREG(s.st_mode))
            return false;
        if (S_ISDIR(s.st_mode))
            noteUnreadable(record, EISDIR, true);
        else
            noteUnreadable(record, EINVAL, true, QStringLiteral("Not a regular file"));
        return true;
    };
    if (notAFile(st))
        return record;
    const fileops::Fd file{::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0) {
        noteUnreadable(record, errno, false);
        return record;
    }
    if (notAFile(st))
        return record;

    // The program writes short lines; a longer one is no line of its own,
    // and is not held whole.
    constexpr qsizetype kLongestLine = 64 * 1024;
    constexpr qsizetype kShownOfLine = 120;
    // Each list keeps a line's first place; repeats go once all is read.
    const auto take = [&](const QByteArray& raw, bool tooLong) {
        const QByteArray line = raw.trimmed();
        const bool quit = line.startsWith(kQuitMark);
        if (!quit && !line.startsWith(kCopyMark)) {
            // A backup folder: after its mark, or alone on a line as an
            // older version recorded the folders its copies went to.
            const QString folder =
                tooLong ? QString() : PathOfLine(line.startsWith(kFolderMark) ? line.mid(kFolderMark.size()) : line);
            if (!folder.isEmpty())
                record.folders << cleanFolder(folder);
            return;
        }
        const QByteArray named = line.mid((quit ? kQuitMark : kCopyMark).size());
        const QString path = tooLong ? QString() : PathOfLine(named);
        if (path.isEmpty() || !IsUnfinishedCopyName(QFileInfo(path).fileName())) {
            record.ignored << (path.isEmpty() ? EscapedForLog(QString::fromUtf8(named.left(kShownOfLine)))
                                                    + (named.size() > kShownOfLine ? QStringLiteral("...") : QString())
                                              : ShownPath(path));
            return;
        }
        record.copies << path;
        if (quit)
            record.quitParts << path;
    };
    int readError = 0;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    SplitLines(
        [&]() -> QByteArray {
            for (;;) {
                const ssize_t n = ::read(file.fd, buffer.data(), size_t(buffer.size()));
                if (n >= 0)
                    return buffer.left(n);
                if (errno != EINTR) {
                    readError = errno;
                    return {};
                }
            }
        },
        kLongestLine, take);
    if (readError != 0) {
        noteUnreadable(record, readError, false);
        return record;
    }
    for (QStringList* list : {&record.copies, &record.quitParts, &record.folders, &record.ignored})
        list->removeDuplicates();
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
    // The folders of the copies listed, for a later start to know them as
    // backup folders after the backup location changed.
    for (const QString& folder : record.folders)
        if (std::any_of(record.copies.begin(), record.copies.end(),
                        [&](const QString& copy) { return folderOf(copy) == folder; }))
            text += kFolderMark + PathLine(folder);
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
    // Never written over: what it names would be lost.
    if (!before.readProblem.isEmpty())
        throw FileError(before.readError, ShownPath(recordFile) + QStringLiteral(": ") + before.readProblem);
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

// Records a copy the program makes, and the backup folder it is made in.
void noteCopy(Unfinished& record, const QString& copy)
{
    if (!record.copies.contains(copy))
        record.copies << copy;
    if (!record.folders.contains(folderOf(copy)))
        record.folders << folderOf(copy);
}

} // namespace

QString MakeRecordedCopy(const QString& recordFile, const QString& target)
{
    if (recordFile.isEmpty())
        fileops::ThrowErrno(ENOENT);
    for (;;) {
        const QString copy = fileops::FreeScratchName(QFileInfo(target).absoluteFilePath());
        changeRecord(recordFile, [&](Unfinished& record) { noteCopy(record, copy); });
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
            noteCopy(record, part);
            if (!record.quitParts.contains(part))
                record.quitParts << part;
        },
        false);
}

namespace {

// The debug-log line for a record that could not be read, left as it is.
QString unusableLine(const QString& recordFile, const Unfinished& record)
{
    return record.inTheWay ? ShownPath(recordFile) + QStringLiteral(" is in the way: ") + record.readProblem
                                 + QStringLiteral(". It was left as it is; startup backups go on without "
                                                  "recording their copies.")
                           : ShownPath(recordFile) + QStringLiteral(" could not be read: ") + record.readProblem
                                 + QStringLiteral(". It was left as it is, and the copies it names stay; startup "
                                                  "backups go on without recording their copies.");
}

} // namespace

Leftovers RemoveLeftovers(const QString& recordFile, const QString& liveDatabase, const QString& backupFolder,
                          const StopCheck& stop, const LogLine& log)
{
    if (recordFile.isEmpty())
        return Leftovers::Removed;
    const Unfinished record = ReadUnfinished(recordFile);
    if (!record.readProblem.isEmpty()) {
        log(unusableLine(recordFile, record));
        return Leftovers::RecordUnusable;
    }
    logIgnored(recordFile, record.ignored, QStringLiteral("it names no copy a startup backup makes"), log);
    const QList<FileId> live = liveDatabase.isEmpty() ? QList<FileId>() : idsOf(filesOf(liveDatabase));
    QStringList folders = record.folders;
    if (!backupFolder.isEmpty())
        folders << cleanFolder(backupFolder);
    QStringList liveNamed, elsewhere;
    Unfinished left;
    bool stopped = false;
    for (const QString& copy : record.copies) {
        if (isLive(copy, live)) {
            liveNamed << ShownPath(copy);
            continue;
        }
        if (!inBackupFolder(copy, folders)) {
            elsewhere << ShownPath(copy);
            continue;
        }
        const bool leftByQuit = record.quitParts.contains(copy);
        if (!stopped && !folderMissing(copy)) {
            const Cleared cleared = removeLeftCopy(copy, leftByQuit, stop, log);
            stopped = cleared == Cleared::Stopped;
            if (cleared == Cleared::All)
                continue;
        }
        // Kept with its folder: found in one, it is known to be a backup
        // folder after the backup location changed too.
        noteCopy(left, copy);
        if (leftByQuit)
            left.quitParts << copy;
    }
    logIgnored(recordFile, liveNamed, QStringLiteral("it is the contacts database or a file beside it"), log);
    logIgnored(recordFile, elsewhere, QStringLiteral("it is in no folder startup backups are made in"), log);
    // Written anew whatever it held (lines ignored, folders no copy left is
    // in): what is left, or no record at all. After a quit signal
    // without waiting for the disk: the program is ending.
    try {
        WriteUnfinished(recordFile, left, !stopped);
    } catch (const FileError&) {
        // The next start finds the removed files gone and says nothing of them.
    }
    return stopped ? Leftovers::Stopped : Leftovers::Removed;
}

bool RemoveCopy(const QString& copy, const StopCheck& stop)
{
    for (const QString& file : filesOf(copy)) {
        const Removal::Outcome outcome = removeInParts(file, stop).outcome;
        if (outcome != Removal::Outcome::Removed && outcome != Removal::Outcome::Absent)
            return false;
    }
    return true;
}

} // namespace startupbackup
