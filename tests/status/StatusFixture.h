#pragma once
// Small contacts databases for the contact-status tests, and reads of one
// contact's columns (a NULL column reads as an invalid QVariant).
#include "../mainwindow/ContactListFixture.h"

#include <QFile>
#include <QVariant>

namespace statustest {

using testsupport::ContactValues;

// A contact with the given call sign and QSOFlags (an invalid QVariant
// stores NULL); every other key column is made distinct by `n`.
inline ContactValues Contact(const QString& call, const QVariant& flags, int n)
{
    ContactValues c;
    c["Callsign"] = call;
    c["ContactDate"] = QStringLiteral("2024-05-%1").arg(1 + n % 28, 2, 10, QLatin1Char('0'));
    c["ContactTime"] = QStringLiteral("12:%1").arg(n % 60, 2, 10, QLatin1Char('0'));
    c["Band"] = "20M";
    c["Mode"] = "FT8";
    c["QSOFlags"] = flags;
    return c;
}

// Contacts K1A, K1B, ... holding the flags in order (keys 1, 2, ...).
inline void OpenFlagsDb(const QList<QVariant>& flags)
{
    QList<ContactValues> rows;
    for (int i = 0; i < flags.size(); ++i)
        rows << Contact(QStringLiteral("K1") + QChar('A' + i), flags[i], i);
    testsupport::OpenContactsDb(rows);
}

inline QVariant Column(qint64 key, const QString& column)
{
    SQLite::Statement q(*App().db(), ("SELECT " + column + " FROM Contacts WHERE PriKey = ?").toStdString());
    q.bind(1, static_cast<int64_t>(key));
    if (!q.executeStep() || q.getColumn(0).isNull())
        return {};
    return QString::fromUtf8(q.getColumn(0).getText());
}

inline QVariant Flags(qint64 key) { return Column(key, QStringLiteral("QSOFlags")); }

inline qint64 TotalChanges()
{
    SQLite::Statement q(*App().db(), "SELECT total_changes()");
    q.executeStep();
    return q.getColumn(0).getInt64();
}

// The file's bytes, or "<missing>".
inline QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace statustest
