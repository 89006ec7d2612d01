#pragma once
// What startup backups that did not finish leave behind: the temporary copy
// (and the files SQLite kept beside it) of a backup that a kill, a crash or
// a quit signal cut short. A record in the data folder names the folders
// the copies went to and the parts a quit signal left, so that a later start
// removes them there, whatever the backup location is by then (changed, or
// no longer set). A removal goes a part at a time and asks `stop` between
// parts: freeing the blocks of a large file takes a second or more on a
// busy disk, and a quit signal must not wait for that.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

namespace startupbackup {

// Whether the work is to stop at its next step.
using StopCheck = std::function<bool()>;

// The bytes a copy is flushed to the disk, or a leftover removed, at a
// time: a stop waits for one part. Tests make it smaller.
extern std::atomic<qint64> gPartBytes;
// Tests only: run on the removing thread after each part of a leftover is
// removed.
extern std::function<void()> gRemovalPartForTesting;

// The record of unfinished copies: the folders the copies went to, until a
// start finds nothing of them left there, and the parts that a quit
// signal left in place.
struct Unfinished {
    QStringList folders;
    QStringList quitParts;
    bool operator==(const Unfinished&) const = default;
};
Unfinished ReadUnfinished(const QString& recordFile);
// Writes the record whole, or removes it when empty. Without `flush` it
// does not wait for the disk: the program is ending, and the record only
// tells the next start what the part is.
void WriteUnfinished(const QString& recordFile, const Unfinished& record, bool flush = true);

// The record's changes as a backup goes: a copy about to be made in the
// folder, its copy named or removed, the part a quit signal left (written
// without waiting for the disk). A record that cannot be written is passed
// over: the next start then looks only into the backup folder of its own.
void NoteCopyUnderWay(const QString& recordFile, const QString& folder);
void NoteCopyGone(const QString& recordFile, const QString& folder);
void NoteQuitPart(const QString& recordFile, const QString& part);

// Removes what unfinished copies left in the recorded folders and in
// `folder` (the backup folder now; may be empty), one debug-log line each,
// saying what was removed and what left it. Returns false when `stop` ended
// it: what is left stays recorded, and `log` says so.
bool RemoveLeftovers(const QString& recordFile, const QString& folder, const StopCheck& stop, QStringList& log);

// Removes a copy this start discarded, with the files beside it, a part at
// a time. True when it is gone; false when `stop` ended the removal or a
// file could not be removed (the next start removes the rest).
bool RemoveCopy(const QString& copy, const StopCheck& stop);

// A path as the program's lists write it, one line: percent-encoded, so
// that a path holding a line break stays one line.
QByteArray PathLine(const QString& path);
// The absolute path such a line names; empty for a line the program
// cannot have written.
QString PathOfLine(const QByteArray& line);
// Opens one of the program's small files of its own for reading; false
// unless it is a regular file (a link to a device or a pipe could be
// endless).
bool OpenOwnFile(QFile& file);
// A text as the debug log shows it: control characters and backslashes
// escaped, so it stays one line and says what it held.
QString EscapedForLog(const QString& text);
// A file's path as the debug log shows it.
QString ShownPath(const QString& path);

} // namespace startupbackup
