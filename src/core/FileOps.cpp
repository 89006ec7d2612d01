#include "core/FileOps.h"

#include "core/Errors.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileops {
namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// Closes a descriptor on every path out of a function.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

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

} // namespace

void ThrowErrno(int error)
{
    throw FileError(error, QString::fromLocal8Bit(std::strerror(error)));
}

void MakeFolder(const QString& path)
{
    if (::mkdir(native(path).constData(), 0777) != 0)
        ThrowErrno(errno);
}

void CopyFile(const QString& from, const QString& to)
{
    Fd in;
    in.fd = ::open(native(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0)
        ThrowErrno(errno);
    struct stat st {};
    if (::fstat(in.fd, &st) != 0)
        ThrowErrno(errno);
    if (S_ISDIR(st.st_mode))
        ThrowErrno(EISDIR);

    Fd out;
    out.fd = ::open(native(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    st.st_mode & 0777);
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
    const int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0 && !failure)
        failure = errno;
    if (failure) {
        ::unlink(native(to).constData());
        ThrowErrno(failure);
    }
}

void RemoveFile(const QString& path)
{
    if (::unlink(native(path).constData()) != 0)
        ThrowErrno(errno);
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
    if (mode & QIODevice::WriteOnly) {
        flags |= O_CREAT;
        if (mode & QIODevice::Append)
            flags |= O_APPEND;
        else if (mode & QIODevice::Truncate || !(mode & QIODevice::ReadOnly))
            flags |= O_TRUNC;
    }
    const int fd = ::open(native(file.fileName()).constData(), flags, 0666);
    if (fd < 0)
        ThrowErrno(errno);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        ThrowErrno(EISDIR);
    }
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw FileError(EIO, file.errorString());
    }
}

} // namespace fileops
