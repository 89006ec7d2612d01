#pragma once
// The kinds of failure the program tells apart: a file error (with the
// system's error number), a database error (SQLiteCpp's exception, which
// carries SQLite's own message), a missing object (an absent folder or item
// that was then used), and the platform's request to quit.
#include <QString>
#include <SQLiteCpp/Exception.h>
#include <stdexcept>

using DbError = SQLite::Exception;

class FileError : public std::runtime_error {
public:
    FileError(int number, const QString& message)
        : std::runtime_error(message.toStdString()), mNumber(number) {}
    int number() const { return mNumber; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    int mNumber;
};

class MissingObjectError : public std::runtime_error {
public:
    explicit MissingObjectError(const QString& what)
        : std::runtime_error(what.toStdString()) {}
};

// Thrown to end the start-up quietly (no message box).
struct QuitSignal {};

inline QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }
