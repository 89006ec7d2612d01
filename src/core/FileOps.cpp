/*
 * Creates, copies, replaces, removes and opens files through POSIX calls, and turns their failures
 * into FileError carrying the errno value. New content goes first into a scratch file beside its
 * target, named after the target plus a dot and six characters, and gets the real name only when
 * complete. ReplaceFile finishes with a rename that overwrites, while CopyFile finishes through
 * NameCompleteCopy, which refuses a name already in use. A caller may pick the scratch name
 * beforehand with FreeScratchName and pass it in; ScratchNameTarget leads from such a name back to
 * its target.
 */
#include "core/FileOps.h"

#include "core/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileops {

Fd::~Fd()
{
    if (fd >= 0)
        ::close(fd);
}

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// write() may take fewer bytes than asked: if 4 of 10 go out, the next round starts 4 further on
// with 6 left. On false, errno still holds the reason, which callers read at once.
bool writeAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Makes a new name in the folder survive a power cut.
void syncFolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // The folder of "a/b" is "a", that of "/b" is "/", and a bare "b" lies in ".".
    const QByteArray folder = slash > 0 ? path.left(slash) : QByteArray(slash == 0 ? "/" : ".");
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that can't be opened or synced is passed over silently, since the file already has
    // its name by then.
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void ThrowErrno(int error)
{
    throw FileError(error, QString::fromLocal8Bit(std::strerror(error)));
}

void MakeFolder(const QString& path)
{
    if (::mkdir(native(path).constData(), 0700) != 0)
        ThrowErrno(errno);
}

QString MakeScratchFile(const QString& to)
{
    // mkostemp creates the file with mode 0600.
    QByteArray scratch = native(to) + ".XXXXXX";
    // mkostemp overwrites the six X in the buffer itself, so afterwards it holds the real name.
    // The empty file stays on disk and is the caller's to fill, rename or remove.
    const int fd = ::mkostemp(scratch.data(), O_CLOEXEC);
    if (fd < 0)
        ThrowErrno(errno);
    ::close(fd);
    return QFile::decodeName(scratch);
}

namespace {

// The letters and digits mkostemp uses, six of them after a dot.
constexpr char kScratchLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Must equal the number of X in MakeScratchFile's template, or ScratchNameTarget would no longer
// recognise those names.
constexpr int kScratchLength = 6;

} // namespace

// Only finds a name and creates nothing; CreateScratchFile settles whether it is still free when
// it is used.
QString FreeScratchName(const QString& to)
{
    for (;;) {
        QString name = to + u'.';
        for (int i = 0; i < kScratchLength; ++i)
            name += QLatin1Char(
                kScratchLetters[QRandomGenerator::global()->bounded(int(sizeof kScratchLetters) - 1)]);
        // lstat looks at the entry itself, so a link that leads nowhere also counts as taken.
        struct stat existing {};
        if (::lstat(native(name).constData(), &existing) != 0) {
            if (errno != ENOENT)
                ThrowErrno(errno);
            return name;
        }
    }
}

QString ScratchNameTarget(const QString& name)
{
    // For "log.db.aB3xY9", 13 characters long, the dot is expected at 6 and the result is
    // "log.db". This tests the form only: "a.backup" passes too and gives "a".
    const qsizetype dot = name.size() - kScratchLength - 1;
    if (dot <= 0 || name[dot] != u'.')
        return {};
    for (qsizetype i = dot + 1; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c > 0x7f || !std::isalnum(int(c))) // the ASCII letters and digits: kScratchLetters
            return {};
    }
    return name.left(dot);
}

bool CreateScratchFile(const QString& path)
{
    // O_EXCL makes the test and the creation one step, so an existing entry, even a link, is never
    // opened or emptied.
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        ThrowErrno(errno);
    }
    ::fchmod(fd, 0600); // whatever the umask, as mkostemp does
    ::close(fd);
    return true;
}

namespace {

// The caller's temporary file made new, or one of a free name beside `to`.
QString newScratch(const QString& to, const QString& scratch)
{
    if (scratch.isEmpty())
        return MakeScratchFile(to);
    // Whatever is there is not known to be ours: it stays, and the failure
    // names it.
    if (!CreateScratchFile(scratch))
        throw FileError(EEXIST, QDir::toNativeSeparators(scratch) + QStringLiteral(" is in the way: ")
                                    + QString::fromLocal8Bit(std::strerror(EEXIST)));
    return scratch;
}

} // namespace

void NameCompleteCopy(const QString& scratch, const QString& to)
{
    const QByteArray from = native(scratch);
    const QByteArray target = native(to);
    // A hard link gives the complete copy its name without ever replacing a
    // file; where the file system has no hard links, a rename does.
    if (::link(from.constData(), target.constData()) == 0) {
        ::unlink(from.constData());
    } else {
        const int error = errno;
        if (error == EEXIST)
            ThrowErrno(error);
        // rename() would silently replace an existing target, so the name must be found free
        // first.
        struct stat existing {};
        if (::lstat(target.constData(), &existing) == 0)
            ThrowErrno(EEXIST);
        if (::rename(from.constData(), target.constData()) != 0)
            ThrowErrno(errno);
    }
    syncFolderOf(target);
}

// Readers see either the old content or the new, never a part. Without `flush` both syncs are
// skipped, so that holds while the system runs but not across a power cut. The result has the
// scratch file's mode 0600, not that of the file it replaces.
void ReplaceFile(const QString& path, const QByteArray& bytes, bool flush, const QString& scratch)
{
    const QString scratchName = newScratch(path, scratch);
    const QByteArray scratchPath = native(scratchName);
    int failure = 0;
    {
        // The block closes the file before the rename; the error is stored first because closing
        // may change errno.
        Fd out;
        out.fd = ::open(scratchPath.constData(), O_WRONLY | O_CLOEXEC);
        if (out.fd < 0 || !writeAll(out.fd, bytes.constData(), bytes.size()) || (flush && ::fsync(out.fd) != 0))
            failure = errno;
    }
    // rename() replaces the entry of the name, a link included, never what a link leads to.
    if (!failure && ::rename(scratchPath.constData(), native(path).constData()) != 0)
        failure = errno;
    if (failure) {
        ::unlink(scratchPath.constData());
        ThrowErrno(failure);
    }
    if (flush)
        syncFolderOf(native(path));
}

void CopyFile(const QString& from, const QString& to,
              const std::function<void(const QString& completeCopy)>& check, const QString& scratch)
{
    Fd in;
    in.fd = ::open(native(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0)
        ThrowErrno(errno);
    struct stat st {};
    if (::fstat(in.fd, &st) != 0)
        ThrowErrno(errno);
    // open() accepts a directory for reading, so it is refused here, before a scratch file is
    // made.
    if (S_ISDIR(st.st_mode))
        ThrowErrno(EISDIR);
    // Spares copying a large file for nothing; NameCompleteCopy tests the name again at the end.
    struct stat existing {};
    if (::lstat(native(to).constData(), &existing) == 0)
        ThrowErrno(EEXIST);

    const QString scratchName = newScratch(to, scratch);
    const QByteArray scratchPath = native(scratchName);
    // Removes the scratch file on every way out, exceptions included. After success its name is
    // already gone and the unlink does nothing. Being declared before `out`, it runs after that
    // descriptor is closed.
    struct Discard {
        const QByteArray& path;
        ~Discard() { ::unlink(path.constData()); }
    } discard{scratchPath};
    Fd out;
    out.fd = ::open(scratchPath.constData(), O_WRONLY | O_CLOEXEC);
    if (out.fd < 0)
        ThrowErrno(errno);

    int failure = 0;
    static constexpr ssize_t kChunk = 1 << 20;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer.data(), size_t(kChunk));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failure = errno;
            break;
        }
        if (n == 0)
            break;
        if (!writeAll(out.fd, buffer.constData(), n)) {
            failure = errno;
            break;
        }
    }
    if (!failure && ::fsync(out.fd) != 0)
        failure = errno;
    // Closed by hand because close() can report a late write error. The -1 comes first so that
    // Fd's destructor doesn't close the same number again.
    const int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0 && !failure)
        failure = errno;
    if (failure)
        ThrowErrno(failure);
    // The check sees the finished, synced and closed copy under its scratch name; if it throws,
    // `to` never appears.
    if (check)
        check(scratchName);
    NameCompleteCopy(scratchName, to);
}

void RemoveFile(const QString& path)
{
    if (::unlink(native(path).constData()) != 0)
        ThrowErrno(errno);
}

// Only a missing file gives false; any other failure, such as a denied permission, throws.
bool RemoveIfPresent(const QString& path)
{
    if (::unlink(native(path).constData()) == 0)
        return true;
    if (errno != ENOENT)
        ThrowErrno(errno);
    return false;
}

void Open(QFile& file, QIODevice::OpenMode mode)
{
    int flags = O_CLOEXEC;
    if ((mode & QIODevice::ReadWrite) == QIODevice::ReadWrite)
        flags |= O_RDWR;
    else if (mode & QIODevice::WriteOnly)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    // WriteOnly alone empties the file, ReadWrite keeps its content unless Truncate is given, and
    // Append wins over both. Reading alone never creates a file.
    if (mode & QIODevice::WriteOnly) {
        flags |= O_CREAT;
        if (mode & QIODevice::Append)
            flags |= O_APPEND;
        else if (mode & QIODevice::Truncate || !(mode & QIODevice::ReadOnly))
            flags |= O_TRUNC;
    }
    const int fd = ::open(native(file.fileName()).constData(), flags, 0600);
    if (fd < 0)
        ThrowErrno(errno);
    // A directory opens without error for reading, so it is turned away here.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        ThrowErrno(EISDIR);
    }
    // On success the QFile owns the descriptor and closes it; on failure it is still ours to
    // close. QFile gives a text but no errno, hence the general EIO.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw FileError(EIO, file.errorString());
    }
}

} // namespace fileops
