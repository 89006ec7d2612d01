#pragma once
// The blacklist file "Blacklist.txt": one call sign per line, UTF-8, "\n"
// line ends. Every reader trims and upper-cases each line and skips empty
// ones, so hand edits (blanks, lower case, blank lines, repeats) are
// harmless; a missing file is an empty list. Rewrites go through QSaveFile,
// so a failed write leaves the old list in place.
#include <QSet>
#include <QString>
#include <QStringList>

namespace modBlacklist {

// The call sign as the list holds it: trimmed, upper case.
QString Normalize(const QString& callsign);
// Every non-empty normalised line in file order, repeats included; empty
// when the file does not exist. Throws FileError when it cannot be read.
QStringList ReadLines(const QString& path);
// The lines as a set.
QSet<QString> ReadSet(const QString& path);
// Replaces the file with the call signs, sorted ascending, one per line.
// Throws FileError; the old file stays when the write fails.
void WriteSorted(const QString& path, QStringList callsigns);
// True when a line equals the normalised call sign (read afresh, stops at
// the first match). Throws FileError when the file cannot be read.
bool Contains(const QString& path, const QString& callsign);
// Appends the call sign as a line of its own, creating the file when it is
// missing; a file whose last line lacks its line break gets one first.
// Throws FileError.
void Append(const QString& path, const QString& callsign);

} // namespace modBlacklist
