/*
 * Takes an exclusive flock on one file and writes a line of text into it. takeExisting tries a
 * file that is already there, create makes one if needed, and both go through lock(), which keeps
 * the locked descriptor in mFd. That open descriptor is the lock, so later calls that find it set
 * do not lock again, and release gives it up by closing it.
 */
#include "core/LockFile.h"

#include "core/FileOps.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool sameFile(int fd, const QByteArray& path)
{
    struct stat a {}, b {};
    return ::fstat(fd, &a) == 0 && ::stat(path.constData(), &b) == 0 && a.st_dev == b.st_dev
           && a.st_ino == b.st_ino;
}

} // namespace

// A true result does not prove the lock is held: without O_CREAT it also covers a file that
// vanished. mFd then stays -1, which takeExisting reports as NoFile.
bool LockFile::lock(int flags)
{
    const QByteArray path = QFile::encodeName(mPath);
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd = ::open(path.constData(), flags | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == ENOENT && !(flags & O_CREAT))
                return true; // gone meanwhile: nothing holds it
            fileops::ThrowErrno(errno);
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // close() may overwrite errno, so flock's error is kept first.
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return false;
            fileops::ThrowErrno(error);
        }
        // The holder may have deleted the file between our open and our
        // lock; then we hold a lock on a file nobody else can see.
        if (sameFile(fd, path)) {
            mFd = fd;
            return true;
        }
        ::close(fd);
        if (!(flags & O_CREAT))
            return true;
    }
    fileops::ThrowErrno(EAGAIN);
}

LockFile::State LockFile::takeExisting()
{
    if (held())
        return State::TakenOver;
    if (!QFile::exists(mPath))
        return State::NoFile;
    if (!lock(0))
        return State::HeldByOther;
    return held() ? State::TakenOver : State::NoFile;
}

bool LockFile::create(const QString& line)
{
    if (!held() && !lock(O_CREAT))
        return false;
    const QByteArray text = line.toUtf8() + '\n';
    if (::ftruncate(mFd, 0) != 0 || ::lseek(mFd, 0, SEEK_SET) != 0
        || ::write(mFd, text.constData(), size_t(text.size())) != ssize_t(text.size()))
        fileops::ThrowErrno(errno ? errno : EIO);
    return true;
}

void LockFile::release(bool deleteFile)
{
    if (!held())
        return;
    // Unlinked while the lock is still held: after a close, another copy could lock the file and
    // then lose its name to this unlink.
    if (deleteFile)
        ::unlink(QFile::encodeName(mPath).constData());
    ::close(mFd);
    mFd = -1;
}
