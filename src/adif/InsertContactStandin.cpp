// Stand-in for the contacts database's insert until that subsystem lands.
#include "core/App.h"
#include "core/modLog.h"
#include "database/modDBTools.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace modDBTools {

// The arguments are positional and unnamed: a1 to a22 follow the column list of the statement
// below, from Callsign to SAT_NAME. False means no connection or a database exception, which is
// logged here and does not reach the caller.
bool InsertContact(const QString& a1, const QString& a2, const QString& a3, const QString& a4,
                   const QString& a5, const QString& a6, const QString& a7, const QString& a8,
                   const QString& a9, const QString& a10, const QString& a11, const QString& a12,
                   const QString& a13, const QString& a14, const QString& a15, const QString& a16,
                   const QString& a17, const QString& a18, const QString& a19, const QString& a20,
                   const QString& a21, const QString& a22)
{
    SQLite::Database* db = App().db();
    if (!db)
        return false;
    try {
        // OR IGNORE drops a row that breaks a uniqueness rule without an exception, so true means
        // the statement ran, not that a row was added.
        SQLite::Statement s(*db,
            "INSERT OR IGNORE INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, "
            "My_Call, QSOFlags, QSL_Sent, QSL_Rcvd, RST_Sent, RST_Rcvd, fldFrequency, fldPower, "
            "My_Sig_Info, Sig_Info, YOUR_GRID, THEIR_GRID, Comment, LastCardSentFile, "
            "LastCardSentTimestamp, POTA_Logged, SAT_NAME) VALUES "
            "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        const QString* v[] = {&a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8, &a9, &a10, &a11,
                              &a12, &a13, &a14, &a15, &a16, &a17, &a18, &a19, &a20, &a21, &a22};
        // SQLite numbers its parameters from 1, so v[0] goes to parameter 1 and v[21] to 22. An
        // empty string is stored as empty text, not as NULL.
        for (int i = 0; i < 22; ++i)
            s.bind(i + 1, v[i]->toStdString());
        s.exec();
        return true;
    } catch (const SQLite::Exception& e) {
        modLog::Write(QStringLiteral("InsertContact failed: ") + QString::fromUtf8(e.what()), true);
        return false;
    }
}

} // namespace modDBTools
