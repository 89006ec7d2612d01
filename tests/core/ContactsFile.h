#pragma once
// A contacts database file for the start-up tests: the table and one row per
// call (same date, time, band and mode, so equal calls are duplicates).
#include "database/ContactsSchema.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace startuptest {

inline void makeDatabase(const QString& path, const QStringList& calls)
{
    QDir().mkpath(QFileInfo(path).path());
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(ContactsSchema::kCreateTable);
    SQLite::Statement insert(db, "INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, "
                                 "Mode, My_Sig_Info, Sig_Info, My_Call) VALUES "
                                 "(?, '2024-01-01', '12:00', '20M', 'FT8', '', '', 'K1ABC')");
    for (const QString& call : calls) {
        insert.bind(1, call.toStdString());
        insert.exec();
        insert.reset();
    }
}

} // namespace startuptest
