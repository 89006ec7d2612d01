#pragma once
// Contacts databases for tests and benchmarks: the real Contacts table in a
// file of the application-data folder, filled with hand-written rows or with
// generated rows whose values tie heavily (a handful of distinct values per
// column), so that every sort order has long runs of equal values.
#include "core/App.h"
#include "core/modPaths.h"
#include "database/ContactsSchema.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QVariant>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

namespace testsupport {

// One contact by column name; a missing or null value is stored as NULL.
using ContactValues = QMap<QString, QVariant>;

inline QStringList ContactColumns()
{
    return {"Callsign",    "ContactDate",  "ContactTime", "Band",
            "Mode",        "QSOFlags",     "QSL_Sent",    "QSL_Rcvd",
            "RST_Sent",    "RST_Rcvd",     "fldFrequency", "fldPower",
            "Comment",     "My_Sig_Info",  "Sig_Info",    "YOUR_GRID",
            "THEIR_GRID",  "LastCardSentFile", "LastCardSentTimestamp", "My_Call",
            "POTA_Logged", "SAT_NAME"};
}

inline void InsertContacts(SQLite::Database& db, const QList<ContactValues>& rows)
{
    const QStringList columns = ContactColumns();
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << "?";
    SQLite::Statement insert(db, ("INSERT INTO Contacts (" + columns.join(", ") + ") VALUES ("
                                  + marks.join(", ") + ")")
                                     .toStdString());
    SQLite::Transaction transaction(db);
    for (ContactValues row : rows) {
        if (!row.contains("My_Call"))
            row["My_Call"] = "W1AW";
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant v = row.value(columns[i]);
            if (v.isNull())
                insert.bind(i + 1);
            else
                insert.bind(i + 1, v.toString().toStdString());
        }
        insert.exec();
        insert.reset();
    }
    transaction.commit();
}

// The row of a generated log at position i (0-based); its PriKey is i + 1.
inline ContactValues GeneratedContact(int i)
{
    static const char* calls[] = {"K1ABC", "W1AW", "DL1XYZ", "JA1ZZZ", "VK2AB", "K1TTT", "N0CALL"};
    static const char* dates[] = {"2024-05-06", "2023-12-31", "2024-01-15", "2022-07-04", "2024-05-07"};
    static const char* times[] = {"12:00", "00:15", "23:59", "12:01"};
    static const char* bands[] = {"20M", "40M", "2M"};
    static const char* modes[] = {"FT8", "SSB"};
    static const char* flags[] = {nullptr, "", "M", "B", "BE", "1B"};
    static const char* qsl[] = {"Y", " y", "N", nullptr};
    auto text = [](const char* s) { return s ? QVariant(QString::fromLatin1(s)) : QVariant(); };
    ContactValues c;
    c["Callsign"] = calls[i % 7];
    c["ContactDate"] = dates[(i / 7) % 5];
    c["ContactTime"] = times[(i / 11) % 4];
    c["Band"] = bands[i % 3];
    c["Mode"] = modes[(i / 3) % 2];
    c["QSOFlags"] = text(flags[i % 6]);
    c["QSL_Sent"] = text(qsl[i % 4]);
    c["QSL_Rcvd"] = text(qsl[(i / 4) % 4]);
    c["RST_Sent"] = i % 2 ? "59" : "-10";
    c["RST_Rcvd"] = i % 3 ? "57" : "-12";
    c["fldFrequency"] = i % 3 ? "14.074" : "7.074";
    c["fldPower"] = text(i % 4 ? "100" : nullptr);
    c["Comment"] = text(i % 5 ? (i % 2 ? "tnx" : "Bob's rig") : nullptr);
    c["My_Sig_Info"] = text(i % 8 ? nullptr : "K-1234");
    c["Sig_Info"] = text(i % 9 ? nullptr : "US-0001");
    c["YOUR_GRID"] = i % 2 ? "FN31" : "FN42";
    c["THEIR_GRID"] = text(i % 3 ? "JO62" : nullptr);
    c["LastCardSentFile"] = text(i % 10 ? nullptr : "card.jpg");
    c["LastCardSentTimestamp"] = text(i % 10 ? nullptr : "2024-05-06 12:00");
    c["SAT_NAME"] = text(i % 12 ? nullptr : "AO-91");
    return c;
}

// Creates (replacing) the contacts file `name` in the application-data
// folder with the Contacts table and the given rows, and makes it the
// program's connection. Returns the file's path.
inline QString OpenContactsDb(const QList<ContactValues>& rows, const QString& name = "contacts.sqlite")
{
    App().setDb(nullptr);
    const QString path = QDir(modPaths::GetAppDataFolder()).filePath(name);
    QFile::remove(path);
    {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec(ContactsSchema::kCreateTable);
        InsertContacts(db, rows);
    }
    App().openDb(path);
    return path;
}

// As OpenContactsDb with `count` generated contacts (keys 1 to count).
inline QString OpenGeneratedDb(int count, const QString& name = "contacts.sqlite")
{
    QList<ContactValues> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows << GeneratedContact(i);
    return OpenContactsDb(rows, name);
}

} // namespace testsupport
