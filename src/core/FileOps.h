#pragma once
// File-system steps that report failures as FileError with the system's
// error number, which the start-up and backup messages show.
#include <QIODevice>
#include <QString>

class QFile;

namespace fileops {

// Throws FileError for the given errno value.
[[noreturn]] void ThrowErrno(int error);

// Creates one folder level (its parent must exist).
void MakeFolder(const QString& path);
// Copies a file to a new file; never replaces an existing target, and never
// leaves a partial target behind when the copy fails.
void CopyFile(const QString& from, const QString& to);
void RemoveFile(const QString& path);
// Opens a file through QFile; a directory or a failed open throws FileError.
void Open(QFile& file, QIODevice::OpenMode mode);

} // namespace fileops
