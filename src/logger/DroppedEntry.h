#pragma once
// The line both loggers leave in the debug log when a quit signal closes
// them over an entry that was typed but not saved (and the POTA logger's over
// a typed but unsaved activation profile).
#include <QList>
#include <QString>

class QLineEdit;

namespace logger {

// A field of the entry and its text.
struct TypedField {
    QString label;
    QString text;
};

// Adds the field when it holds text (not blanks only).
void AddTyped(QList<TypedField>& fields, const QString& label, const QString& text);
// Adds a field the program fills itself (a default) only when the operator
// edited it since: QLineEdit's modified flag, which setText() clears.
void AddIfEdited(QList<TypedField>& fields, const QString& label, const QLineEdit& field);

// "Quit signal: the <window>'s unsaved entry for <call> was dropped." and
// what else was typed, each field as "label: text" on the one line; empty
// when neither a call sign nor any other field was typed.
QString DroppedEntryLine(const QString& windowName, const QString& callsign, const QList<TypedField>& others);
// While a quit signal closes the window: writes that line (forced), if any.
void LogEntryDroppedByQuit(const QString& windowName, const QString& callsign, const QList<TypedField>& others);

// "Quit signal: the <window>'s unsaved activation profile was dropped." and
// the fields as above (an emptied one as "label: "); empty without fields.
QString DroppedProfileLine(const QString& windowName, const QList<TypedField>& fields);
// While a quit signal closes the window: writes that line (forced), if any.
void LogProfileDroppedByQuit(const QString& windowName, const QList<TypedField>& fields);

} // namespace logger
