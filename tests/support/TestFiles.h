#pragma once
// Small file helpers for tests: read and write whole files, and the
// messages of the debug log without their date-time.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testsupport {

// The file's text, or empty when it can't be read.
QString readText(const QString& path);
// The file's bytes, or "(cannot be read)".
QByteArray readBytes(const QString& path);
// The file's lines (split at LF, without the empty piece after a final
// line end), or none when it can't be read.
QStringList readLines(const QString& path);
// The system's text for an error number, in the user's language, as the
// program shows it.
QString systemErrorText(int error);
// Writes the bytes, creating the parent folders; a failure fails the test.
void writeFile(const QString& path, const QByteArray& bytes);
// The messages of "DebugLog.txt" in the given application-data folder, in
// order, without the date-time and header lines.
QStringList logEntries(const QString& appData);
// An ADIF file of `count` distinct contacts, call signs "K000AB",
// "K001AB", ..., as another logger exports them.
QByteArray adifRecords(int count);

} // namespace testsupport
