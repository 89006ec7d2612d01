#pragma once
// What startup backups that did not finish leave behind: the temporary copy
// (and the files SQLite kept beside it) of a backup that a kill, a crash or
// a quit signal cut short. A record in the data folder names each copy by
// its exact path, and the backup folder it is made in, written before the
// file exists, so that a later start removes exactly those files, wherever
// the backup location is by then (changed, or no longer set). Nothing is
// found by a pattern, nor anywhere but in a backup folder: a file of the
// operator's is never touched, whatever its name. A
// removal goes a part at a time and asks `stop` between parts: freeing the
// blocks of a large file takes a second or more on a busy disk, and a quit
// signal must not wait for that.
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

// The record of unfinished copies: the exact path of each copy made or
// under way (SQLite's files beside it are that path and a side-file suffix,
// dbfiles::SideFileSuffixes), those of them that a quit signal left in
// place, and the backup folders they were made in. Only a path of the form
// the backup gives its copies is taken (IsUnfinishedCopyName): a line
// naming any other file (a record damaged or edited by hand, a sync tool's,
// a disk fault's) is no copy of the program's, and is set aside as
// ignored. It is read whole, however long. A record of an older version
// lists its backup folders on lines of their own, without a mark; the
// version before lists none.
struct Unfinished {
    QStringList copies;
    QStringList quitParts; // among `copies`
    QStringList folders;   // where `copies` were made (cleaned absolute paths)
    QStringList ignored;   // the lines set aside, as the debug log shows them
    // A record that is there but could not be read: the system's error and
    // its text, and whether it is no file at all (a folder, a pipe), in the
    // way of any record written under its name. It is left as it is.
    int readError = 0;
    QString readProblem;
    bool inTheWay = false;
    bool operator==(const Unfinished&) const = default;
};
Unfinished ReadUnfinished(const QString& recordFile);
// Writes the record whole, or removes it when empty. Without `flush` it
// does not wait for the disk: the program is ending, and the record only
// tells the next start what the part is.
void WriteUnfinished(const QString& recordFile, const Unfinished& record, bool flush = true);

// Makes the empty temporary file for a copy of `target` beside it and
// returns its path. Its exact name, and its folder as a backup folder, are
// in the record, on the disk, before the file exists: whatever ends the
// program from then on leaves a name the next start knows. A record that
// cannot be read or written makes no copy (FileError).
QString MakeRecordedCopy(const QString& recordFile, const QString& target);
// The record's later changes: the copy named or removed, the part a quit
// signal left (written without waiting for the disk). A record that cannot
// be written then is passed over: it still names the copy.
void NoteCopyGone(const QString& recordFile, const QString& copy);
void NoteQuitPart(const QString& recordFile, const QString& part);

// Takes one debug-log line; called on the removing thread.
using LogLine = std::function<void(const QString&)>;
enum class Leftovers {
    Removed,        // all that could be (what could not stays recorded)
    Stopped,        // `stop` ended it: what is left stays recorded
    RecordUnusable, // the record is there but cannot be read: left as it is
};
// Removes the recorded copies and the files SQLite kept beside them, each
// file's debug-log line (what was removed and what left it) given to `log`
// as it happens, and writes the record anew: gone once nothing is left.
// Only in a backup folder, `backupFolder` (this start's; empty when none is
// set) or one the record names: never the live database (`liveDatabase`)
// or a file beside it, by whatever path the record names it, and never a
// file elsewhere, whatever its name. Such a line is ignored, as is a line
// naming no copy; `log` says so once and the record drops it. A copy whose
// folder is missing (a backup drive away) stays recorded, untouched, for
// the first start that finds the folder. A record that cannot be read is
// left as it is, with one line in `log` saying why.
Leftovers RemoveLeftovers(const QString& recordFile, const QString& liveDatabase, const QString& backupFolder,
                          const StopCheck& stop, const LogLine& log);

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
// Hands each line of what `read` gives (a chunk at a time, until it gives
// none) to `take`, without its line end, however long the whole: a line
// longer than `longest` bytes is handed cut to `longest + 1` bytes, with
// `tooLong` set, and never held whole.
void SplitLines(const std::function<QByteArray()>& read, qsizetype longest,
                const std::function<void(const QByteArray& line, bool tooLong)>& take);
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
