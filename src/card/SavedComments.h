#pragma once
// The saved card comments file "DefComments.txt": UTF-8, one comment per
// line, CR LF after every line.
#include <QString>
#include <QStringList>

namespace savedcomments {

// "DefComments.txt" in the application-data folder (created when missing);
// empty when that folder cannot be had.
QString CommentsFile();

// The file's comments, trimmed, blank lines skipped, in file order. A missing
// file is an empty list. On a read failure error is set and the comments
// read until then are returned.
QStringList Read(const QString& file, QString& error);

// Replaces the file with the comments; false with error set on failure.
bool Write(const QString& file, const QStringList& comments, QString& error);

} // namespace savedcomments
