/*
 * Marks contacts as uploaded or confirmed, one at a time through the main window or many together
 * in a MarkBatch. A batch opens a write scope if there is a connection, runs its marks on
 * statements it keeps, and holds them until commit() releases the scope. A mark that fails with a
 * database error is logged and skipped, so the marks around it still count.
 */
#include "logbooks/ContactMarks.h"

#include "core/App.h"
#include "core/Errors.h"
#include "core/modLog.h"
#include "database/WriteScope.h"
#include "mainwindow/Window1.h"
#include "status/modQSOFlags.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <optional>

namespace logbooks {

// The contact-status operations log their own failures; the logbooks go on.
void AddUploadFlag(qint64 priKey, const QString& letter) { Window1::instance().AddQSOUploadFlag(priKey, letter); }

void MarkQSL(qint64 priKey, bool sent, bool received) { Window1::instance().MarkQSLStatus(priKey, sent, received); }

MarkBatch::MarkBatch()
{
    if (SQLite::Database* db = App().db())
        mScope = std::make_unique<dbwrite::Scope>(*db);
}

// Each prepared at its first use; a statement is reset before it is bound
// again (an earlier mark may have stopped on an error).
struct MarkBatch::Statements {
    std::optional<SQLite::Statement> readFlags, writeFlags, qslSent, qslRcvd;

    // The SQL is read only when the slot is empty; later calls reuse the first text, so each slot
    // must stay with one statement.
    SQLite::Statement& get(std::optional<SQLite::Statement>& s, const char* sql)
    {
        if (!s)
            s.emplace(*App().db(), sql);
        else
            s->tryReset();
        return *s;
    }
};

MarkBatch::~MarkBatch()
{
    mStatements.reset(); // before the scope ends
}

MarkBatch::Statements& MarkBatch::statements()
{
    if (!mStatements)
        mStatements = std::make_unique<Statements>();
    return *mStatements;
}

void MarkBatch::addUploadFlag(qint64 priKey, const QString& letter)
{
    if (!App().db() || priKey < 1 || letter.trimmed().isEmpty())
        return;
    Statements& s = statements();
    try {
        SQLite::Statement& read = s.get(s.readFlags, "SELECT QSOFlags FROM Contacts WHERE PriKey = ?");
        read.bind(1, static_cast<int64_t>(priKey));
        if (!read.executeStep())
            return;
        const std::optional<QString> added =
            modQSOFlags::WithUploadLetter(QString::fromUtf8(read.getColumn(0).getText()), letter);
        // Ends the SELECT, still standing on its row, before that row is updated; the flags are
        // already copied into `added`.
        read.tryReset();
        if (!added)
            return; // the contact holds the letter already
        SQLite::Statement& write = s.get(s.writeFlags, "UPDATE Contacts SET QSOFlags = ? WHERE PriKey = ?");
        write.bind(1, added->toStdString());
        write.bind(2, static_cast<int64_t>(priKey));
        write.exec();
    } catch (const DbError& e) {
        modLog::TryWrite(QStringLiteral("AddQSOUploadFlag failed for PriKey ") + QString::number(priKey)
                             + QStringLiteral(": ") + errorText(e),
                         true);
    }
}

// A false argument leaves its column alone and clears nothing: (7, true, false) sets QSL_Sent of
// contact 7 to Y and keeps its QSL_Rcvd.
void MarkBatch::markQSL(qint64 priKey, bool sent, bool received)
{
    if (!App().db() || priKey < 1)
        return;
    Statements& s = statements();
    try {
        if (sent) {
            SQLite::Statement& update = s.get(s.qslSent, "UPDATE Contacts SET QSL_Sent = 'Y' WHERE PriKey = ?");
            update.bind(1, static_cast<int64_t>(priKey));
            update.exec();
        }
        if (received) {
            SQLite::Statement& update = s.get(s.qslRcvd, "UPDATE Contacts SET QSL_Rcvd = 'Y' WHERE PriKey = ?");
            update.bind(1, static_cast<int64_t>(priKey));
            update.exec();
        }
    } catch (const DbError& e) {
        modLog::TryWrite(QStringLiteral("MarkQSLStatus error: ") + errorText(e), true);
    }
}

void MarkBatch::commit()
{
    mStatements.reset();
    if (mScope)
        mScope->commit();
    // Destroying the scope lowers the open-scope count, so the file import can begin its next
    // batch. If the release above throws, the scope stays and rolls back with the batch.
    mScope.reset();
}

} // namespace logbooks
