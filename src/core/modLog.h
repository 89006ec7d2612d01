#pragma once
// The debug log "DebugLog.txt" in the application-data folder. A line is
// written only in test mode unless the caller forces it. A failure of the
// file itself is swallowed; only a missing application-data folder reaches
// the caller (as MissingObjectError or FileError). Lines may be written
// from any thread (the startup backup's worker writes what it removes).
#include <QString>
#include <QStringList>

namespace modLog {

void Write(const QString& message, bool force = false);
// Several lines in order, with one opening of the file.
void WriteLines(const QStringList& messages, bool force = false);
// Write for error paths that must not fail: a line whose log can't be found
// is lost instead of raising.
void TryWrite(const QString& message, bool force = false) noexcept;
// The unforced trace: written in test mode only.
void Debug(const QString& message);
// "DebugLog.txt" in the application-data folder (the file need not exist).
QString GetLogFile();
// Rewrites the file as a marker line and its last whole lines once it is
// larger than kTrimThreshold bytes.
void TrimLogIfNeeded();
void Clear();
// Opens the log in the desktop's text editor, or says there is none yet.
void View();

inline constexpr qint64 kTrimThreshold = 1048576;
// How many trailing bytes a trim keeps (then cut to whole lines).
inline constexpr qint64 kTrimKeep = 256 * 1024;

} // namespace modLog
