/*
 * Builds and logs the single line that records typed text lost to a quit signal. A window collects
 * its fields with AddTyped and AddIfEdited and passes the list to one of the two Log functions,
 * which build the line and hand it to WriteIfQuitting. The line builders neither read the
 * application's state nor write, and an empty line means there is nothing to report.
 */
#include "logger/DroppedEntry.h"

#include "core/App.h"
#include "core/modLog.h"

#include <QLineEdit>
#include <QStringList>

namespace logger {

void AddTyped(QList<TypedField>& fields, const QString& label, const QString& text)
{
    if (!text.trimmed().isEmpty())
        fields.append({label, text});
}

// An edited field that was left blank is still omitted, because AddTyped makes the last check.
void AddIfEdited(QList<TypedField>& fields, const QString& label, const QLineEdit& field)
{
    if (field.isModified())
        AddTyped(fields, label, field.text());
}

namespace {

// Two fields come out as "Freq: 7.1; Comment: text" after the sentence.
QString WithFields(QString line, const QList<TypedField>& fields)
{
    QStringList parts;
    for (const TypedField& field : fields)
        parts << field.label + QStringLiteral(": ") + field.text.simplified(); // one line, comments too
    if (!parts.isEmpty())
        line += u' ' + parts.join(QStringLiteral("; "));
    return line;
}

// An ordinary close writes nothing, whatever was typed.
void WriteIfQuitting(const QString& line)
{
    if (App().mQuitting && !line.isEmpty())
        modLog::Write(line, true);
}

} // namespace

QString DroppedEntryLine(const QString& windowName, const QString& callsign, const QList<TypedField>& others)
{
    const QString call = callsign.trimmed();
    if (call.isEmpty() && others.isEmpty())
        return {};
    QString line = QStringLiteral("Quit signal: the ") + windowName + QStringLiteral("'s unsaved entry");
    if (!call.isEmpty())
        line += QStringLiteral(" for ") + call;
    line += QStringLiteral(" was dropped.");
    return WithFields(line, others);
}

void LogEntryDroppedByQuit(const QString& windowName, const QString& callsign, const QList<TypedField>& others)
{
    WriteIfQuitting(DroppedEntryLine(windowName, callsign, others));
}

QString DroppedProfileLine(const QString& windowName, const QList<TypedField>& fields)
{
    if (fields.isEmpty())
        return {};
    return WithFields(QStringLiteral("Quit signal: the ") + windowName
                          + QStringLiteral("'s unsaved activation profile was dropped."),
                      fields);
}

void LogProfileDroppedByQuit(const QString& windowName, const QList<TypedField>& fields)
{
    WriteIfQuitting(DroppedProfileLine(windowName, fields));
}

} // namespace logger
