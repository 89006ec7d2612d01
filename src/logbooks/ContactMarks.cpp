#include "logbooks/ContactMarks.h"

#include "core/App.h"
#include "mainwindow/Window1.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

namespace logbooks {

// The contact-status operations log their own failures; the logbooks go on.
void AddUploadFlag(qint64 priKey, const QString& letter) { Window1::instance().AddQSOUploadFlag(priKey, letter); }

void MarkQSL(qint64 priKey, bool sent, bool received) { Window1::instance().MarkQSLStatus(priKey, sent, received); }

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
