#include "logbooks/ContactMarks.h"

#include "core/App.h"
#include "core/Errors.h"
#include "mainwindow/Window1.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

namespace logbooks {

// TEMP until the contact-status operations land: the same rules inline.
void AddUploadFlag(qint64 priKey, const QString& letter)
{
    SQLite::Database* db = App().db();
    const QString mark = letter.trimmed().toUpper();
    if (!db || priKey < 1 || mark.isEmpty())
        return;
    try {
        SQLite::Statement read(*db, "SELECT QSOFlags FROM Contacts WHERE PriKey = ?");
        read.bind(1, static_cast<int64_t>(priKey));
        if (!read.executeStep())
            return;
        const QString flags = QString::fromStdString(read.getColumn(0).getString()).trimmed().toUpper();
        if (flags.contains(mark))
            return;
        SQLite::Statement write(*db, "UPDATE Contacts SET QSOFlags = ? WHERE PriKey = ?");
        write.bind(1, (flags + mark).toStdString());
        write.bind(2, static_cast<int64_t>(priKey));
        write.exec();
    } catch (const DbError&) {
    }
}

void MarkQSL(qint64 priKey, bool sent, bool received)
{
    SQLite::Database* db = App().db();
    if (!db || priKey < 1)
        return;
    try {
        if (sent) {
            SQLite::Statement s(*db, "UPDATE Contacts SET QSL_Sent = 'Y' WHERE PriKey = ?");
            s.bind(1, static_cast<int64_t>(priKey));
            s.exec();
        }
        if (received) {
            SQLite::Statement s(*db, "UPDATE Contacts SET QSL_Rcvd = 'Y' WHERE PriKey = ?");
            s.bind(1, static_cast<int64_t>(priKey));
            s.exec();
        }
    } catch (const DbError&) {
    }
}

MarkBatch::MarkBatch()
{
    SQLite::Database* db = App().db();
    if (db && sqlite3_get_autocommit(db->getHandle()))
        mTransaction = std::make_unique<SQLite::Transaction>(*db);
}

MarkBatch::~MarkBatch() = default;

void MarkBatch::commit()
{
    if (mTransaction)
        mTransaction->commit();
    mTransaction.reset();
}

} // namespace logbooks
