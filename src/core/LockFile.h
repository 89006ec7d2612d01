#pragma once
// The single-instance lock "Orvandel.lock": an OS lock (flock) on the file
// while the program runs, so a copy that died leaves no lock that counts,
// and a refused copy never removes the lock of the copy that runs.
#include <QString>

class LockFile {
public:
    enum class State { NoFile, TakenOver, HeldByOther };

    explicit LockFile(QString path = {}) : mPath(std::move(path)) {}
    ~LockFile() { release(false); }
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    const QString& path() const { return mPath; }
    bool held() const { return mFd >= 0; }

    // NoFile when there is no lock file; HeldByOther while a running copy
    // holds it; TakenOver when it was left by a copy that no longer runs
    // (the lock is then ours). Throws FileError when it can't be opened.
    State takeExisting();
    // Creates (or empties) the file, locks it and writes the line. Returns
    // false when another copy took it in the meantime. Throws FileError.
    bool create(const QString& line);
    // Deletes the file when this copy holds it, then drops the lock.
    void release(bool deleteFile);

private:
    // Locks an open descriptor of the file at our path; false when another
    // copy holds it. Retries when the file was replaced meanwhile.
    bool lock(int flags);

    QString mPath;
    int mFd = -1;
};
