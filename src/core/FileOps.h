#pragma once
// File-system steps that report failures as FileError with the system's
// error number, which the start-up and backup messages show.
#include <QIODevice>
#include <QString>
#include <functional>

class QFile;

namespace fileops {

// A descriptor closed when it goes out of scope (-1: none).
struct Fd {
    int fd = -1;
    ~Fd();
};

// Throws FileError for the given errno value.
[[noreturn]] void ThrowErrno(int error);

// Creates one folder level (its parent must exist), private to this user:
// the program's folders hold the log, third parties' names and addresses,
// and passwords when no keyring answers.
void MakeFolder(const QString& path);
// Copies a file to a new file, readable by this user only. The bytes go to a
// temporary file beside the target first and get the target's name only
// when complete, so a copy cut short (a kill, a full disk) never leaves a
// partial file under the target's name. `check`, when given, is run on the
// complete temporary copy and may throw to discard it. Never replaces an
// existing target. `scratch`, when given, is the temporary file's exact
// name: a fixed name that only the caller writes, so that what a kill
// leaves is known by that name (anything already there stays, and the
// failure, EEXIST, names it).
void CopyFile(const QString& from, const QString& to,
              const std::function<void(const QString& completeCopy)>& check = {}, const QString& scratch = {});
// The two halves of such a copy for writers of their own: an empty
// temporary file (mode 0600) beside `to`, and the name given to it once it
// is complete and checked (never replacing an existing file; the folder is
// synced so the name survives a power cut).
QString MakeScratchFile(const QString& to);
void NameCompleteCopy(const QString& scratch, const QString& to);
// For a writer that must record the temporary file's exact name before the
// file exists (so that a kill leaves a name it knows): a name of the same
// form as MakeScratchFile's that no file has now, and the empty file
// (mode 0600) made under it, never opening an existing file: false when a
// file of that name appeared meanwhile.
QString FreeScratchName(const QString& to);
bool CreateScratchFile(const QString& path);
// The name a FreeScratchName name was made from: `name` without its dot and
// six letters or digits; empty for a name of another form.
QString ScratchNameTarget(const QString& name);
// Writes a small file whole under its name: the bytes go to a temporary
// file beside it, which then takes the name. A symbolic link at the name is
// replaced by the file itself; its target is never written. Without
// `flush` it does not wait for the disk (a power cut may then lose it).
// `scratch`, when given, is the temporary file's exact name, as for CopyFile.
void ReplaceFile(const QString& path, const QByteArray& bytes, bool flush = true, const QString& scratch = {});
void RemoveFile(const QString& path);
// Removes a file the program knows by its exact name (a link itself, never
// what it leads to): true when it was there, false when there was none.
// Any other failure throws FileError.
bool RemoveIfPresent(const QString& path);
// Opens a file through QFile; a directory or a failed open throws FileError.
// A file it creates is readable by this user only.
void Open(QFile& file, QIODevice::OpenMode mode);

} // namespace fileops
