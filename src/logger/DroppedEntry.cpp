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

void AddIfEdited(QList<TypedField>& fields, const QString& label, const QLineEdit& field)
{
    if (field.isModified())
        AddTyped(fields, label, field.text());
}

QString DroppedEntryLine(const QString& windowName, const QString& callsign, const QList<TypedField>& others)
{
    const QString call = callsign.trimmed();
    if (call.isEmpty() && others.isEmpty())
        return {};
    QString line = QStringLiteral("Quit signal: the ") + windowName + QStringLiteral("'s unsaved entry");
    if (!call.isEmpty())
        line += QStringLiteral(" for ") + call;
    line += QStringLiteral(" was dropped.");
    QStringList parts;
    for (const TypedField& field : others)
        parts << field.label + QStringLiteral(": ") + field.text.simplified(); // one line, comments too
    if (!parts.isEmpty())
        line += u' ' + parts.join(QStringLiteral("; "));
    return line;
}

void LogEntryDroppedByQuit(const QString& windowName, const QString& callsign, const QList<TypedField>& others)
{
    if (!App().mQuitting)
        return;
    const QString line = DroppedEntryLine(windowName, callsign, others);
    if (!line.isEmpty())
        modLog::Write(line, true);
}

} // namespace logger
