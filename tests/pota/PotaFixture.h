#pragma once
// Pending POTA contacts for tests, written compactly: "CALL|BAND|MODE|DATE|
// MYPARK|PARK|MARK|TIME|FREQ", where "~" stores NULL and missing trailing
// parts take defaults (mark "Y", time "12:00").
#include "GeneratedContacts.h"

#include <QStringList>

namespace potatest {

inline testsupport::ContactValues Contact(const QString& spec)
{
    static const char* names[] = {"Callsign", "Band",     "Mode",        "ContactDate", "My_Sig_Info",
                                  "Sig_Info", "POTA_Logged", "ContactTime", "fldFrequency"};
    static const char* defaults[] = {"K1ABC", "20M", "SSB", "2024-05-06", "K-0001", "~", "Y", "12:00", "14.250"};
    const QStringList parts = spec.split(QLatin1Char('|'));
    testsupport::ContactValues c;
    for (int i = 0; i < 9; ++i) {
        const QString v = i < parts.size() ? parts[i] : QString::fromLatin1(defaults[i]);
        c[QString::fromLatin1(names[i])] = v == QLatin1String("~") ? QVariant() : QVariant(v);
    }
    return c;
}

inline QList<testsupport::ContactValues> Contacts(const QStringList& specs)
{
    QList<testsupport::ContactValues> rows;
    for (const QString& s : specs)
        rows << Contact(s);
    return rows;
}

// `count` contacts with distinct call signs on one date and park.
inline QStringList Distinct(int count, const QString& date, const QString& park, int first = 1)
{
    QStringList specs;
    for (int i = first; i < first + count; ++i)
        specs << QStringLiteral("K%1X|20M|SSB|%2|%3").arg(i).arg(date, park);
    return specs;
}

} // namespace potatest
