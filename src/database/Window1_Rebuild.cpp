// The database rebuild: every contact is copied in date and time order into
// "rebuild_tmp.sqlite" beside the live database, 100 rows per timer tick in
// one transaction, checked against the source count and swapped in.
#include "mainwindow/Window1.h"

#include "core/App.h"
#include "database/ListIndexes.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "core/modPaths.h"
#include "core/modSettings.h"
#include "database/ContactsSchema.h"
#include "database/DbFiles.h"
#include "database/RebuildSupport.h"
#include "database/modDBTools.h"
#include "mainwindow/ConRightPanel.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>

namespace {

// The window handles its events between ticks, so a larger number copies faster but makes it
// answer more slowly.
constexpr int kRowsPerTick = 100;

// PriKey settles the order of contacts with the same date and time, so they keep the order they
// had.
const char* const kSourceQuery =
    "SELECT * FROM Contacts ORDER BY ContactDate ASC, ContactTime ASC, PriKey ASC";

// Reads a column by name as text; NULL comes back as an empty string. A name the row does not have
// throws.
QString columnText(SQLite::Statement& row, const char* name)
{
    int index = 0;
    try {
        index = row.getColumnIndex(name);
    } catch (const DbError&) {
        throw DbError(std::string("no such column: ") + name); // name the column for the operator
    }
    return QString::fromUtf8(row.getColumn(index).getText());
}

// The station call of a copied row: its own My_Call, else the operator's
// call sign, else "UNKNOWN".
QString stationCall(SQLite::Statement& row)
{
    const QString fallback = modSettings::UserCallsign.trimmed();
    QString call;
    // SELECT * gives just the columns the live table has, and an older one may lack My_Call. That
    // is no error here: the operator's call sign stands in, as it does for a blank value.
    try {
        call = columnText(row, "My_Call").trimmed();
    } catch (const DbError&) {
        call = fallback;
    }
    if (call.isEmpty())
        call = fallback;
    return call.isEmpty() ? QStringLiteral("UNKNOWN") : call;
}

// The order of the arguments is that of InsertContactIntoDB, not that of the table; as nearly all
// are plain text, the compiler would not notice two that are swapped. False means that the insert
// did not succeed, while a missing column throws, My_Call aside.
bool copyRow(SQLite::Database& target, SQLite::Statement& row)
{
    const auto v = [&row](const char* name) { return columnText(row, name); };
    return modDBTools::InsertContactIntoDB(
        target, v("Callsign"), v("ContactDate"), v("ContactTime"), v("Band"), v("Mode"),
        stationCall(row), v("QSOFlags"), v("RST_Sent"), v("RST_Rcvd"), v("fldFrequency"),
        v("fldPower"), v("My_Sig_Info"), v("Sig_Info"), v("YOUR_GRID"), v("THEIR_GRID"),
        v("Comment"), v("LastCardSentFile"), v("LastCardSentTimestamp"), v("POTA_Logged"),
        v("SAT_NAME"), v("QSL_Sent"), v("QSL_Rcvd"));
}

// Whole percent, rounded down: 1 of 3 gives 33. An empty log gives 0 instead of a division by
// zero.
qint64 percentOf(qint64 done, qint64 total) { return total < 1 ? 0 : done * 100 / total; }

} // namespace

// Checks that a rebuild may run, prepares the scratch database and the source query, and starts
// the timer. The copying itself happens in tmrRebuild_Action, which goes on to FinishRebuild after
// the last row.
void Window1::StartRebuildDatabase()
{
    if (!App().db()) {
        ui::Message(QStringLiteral("Database not connected"), this);
        return;
    }
    if (mRebuildInProgress) {
        ui::Message(QStringLiteral("A rebuild is already in progress."), this);
        return;
    }
    if (rebuild::RefuseWhileImporting(*this))
        return;
    // The rebuild renumbers keys that an open record editor holds.
    if (mADIFEditorOpen > 0) {
        ui::Message(QStringLiteral("Please close the Log Editor first."), this);
        return;
    }
    // From here on a refusal has to go through `refuse`, which enables the menu entry again by way
    // of StopRebuildUI.
    if (mnuSortByDateTime)
        mnuSortByDateTime->setEnabled(false);
    const auto refuse = [this](const QString& message) {
        rebuild::DropCopy(*this);
        StopRebuildUI();
        ui::Message(message, this);
    };

    try {
        rebuild::DropCopy(*this);
        mRebuildProcessed = 0;
        mRebuildTotal = 0;
        rebuild::RememberOldDB(*this);
        mRebuildOldFile = dbfiles::DatabaseFileOf(App().db());
        if (mRebuildOldFile.isEmpty())
            return refuse(QStringLiteral("Could not locate the current database file."));
        const QString folder = QFileInfo(mRebuildOldFile).absolutePath();
        if (folder.isEmpty())
            return refuse(QStringLiteral("Could not locate the database folder."));
        mRebuildNewFile = QDir(folder).filePath(QStringLiteral("rebuild_tmp.sqlite"));
        mRebuildBakFile = QDir(folder).filePath(QStringLiteral("backup_before_rebuild.sqlite"));

        // The expected path is for the log alone; the rebuild works on the file that the
        // connection has open.
        const QString expected = modPaths::GetDatabaseFile();
        modLog::Write(QStringLiteral("StartRebuildDatabase"));
        modLog::Write(QStringLiteral("App.db file = ") + mRebuildOldFile);
        modLog::Write(QStringLiteral("mRebuildOldFile = ") + mRebuildOldFile);
        modLog::Write(QStringLiteral("mRebuildNewFile = ") + mRebuildNewFile);
        modLog::Write(QStringLiteral("mRebuildBakFile = ") + mRebuildBakFile);
        modLog::Write(QStringLiteral("Expected DB file = ")
                      + (expected.isEmpty() ? QStringLiteral("Nil") : expected));

        // This comes before the scratch file is removed. The swap needs the backup name to be
        // free, and an earlier backup must not be overwritten.
        if (QFileInfo::exists(mRebuildBakFile))
            return refuse(QStringLiteral("A pre-rebuild backup already exists.\n"
                                         "Move or rename it before starting another rebuild."));
        // A stale journal beside the old scratch file would be replayed into
        // the new one: remove it together with the file.
        dbfiles::RemoveScratchDatabase(mRebuildNewFile);

        try {
            mRebuildNewDB.reset(dbfiles::OpenOrCreate(mRebuildNewFile).release());
        } catch (const DbError& e) {
            return refuse(QStringLiteral("Could not create rebuild database:\n") + errorText(e));
        }
        // SQLite may put off creating or writing a file until it is first used, so success in
        // opening does not yet show that it is there.
        if (!QFileInfo::exists(mRebuildNewFile))
            return refuse(QStringLiteral("Temp rebuild database was not created:\n") + mRebuildNewFile);
        CreateContactsTableInDB(mRebuildNewDB.get());
        // With the indexes in place before the first row, each insert keeps them up to date and
        // the finished file needs no further pass.
        mRebuildNewDB->exec(ContactsSchema::kCreateCallIndex);
        mRebuildNewDB->exec(ContactsSchema::kCreatePriIndex);
        mRebuildNewDB->exec(ContactsSchema::kCreateDupKeyIndex8);
        mRebuildNewDB->exec(ContactsSchema::kCreateDateTimeIndex);
        mRebuildNewDB->exec(ContactsSchema::kCreateLastSentIndex);
        mRebuildNewDB->exec(ContactsSchema::kCreateUpperCallIndex);

        try {
            // This count is what FinishRebuild measures the copy against, and the total that the
            // progress text shows.
            mRebuildTotal = dbfiles::CountContacts(*App().db());
        } catch (const DbError& e) {
            return refuse(QStringLiteral("Could not count source records.\n") + errorText(e));
        }
        if (mRebuildTotal < 0)
            return refuse(QStringLiteral("Could not count source records."));
        try {
            mRebuildSrc.reset(new SQLite::Statement(*App().db(), kSourceQuery));
            // Puts the query on its first row, since the tick tests hasRow() before it copies. For
            // an empty log there is none, and the first tick goes straight to the finish.
            mRebuildSrc->executeStep();
        } catch (const DbError& e) {
            return refuse(QStringLiteral("Could not open source records.\n") + errorText(e));
        }

        mRebuildStartChanges = listindexes::ContentChanges(*App().db());
        // Set before BEGIN; should that throw, `refuse` clears it again through StopRebuildUI.
        mRebuildInProgress = true;
        // One transaction for the whole copy spares a disk sync for each row and lets
        // FinishRebuild take everything back if the counts differ.
        mRebuildNewDB->exec("BEGIN TRANSACTION");
    } catch (const std::exception& e) {
        return refuse(QStringLiteral("Could not start rebuild:\n") + errorText(e));
    }
    rebuild::ShowProgress(*this, QStringLiteral("Rebuilding: 0% (0/%1)").arg(mRebuildTotal));
    tmrRebuild->start();
}

void Window1::tmrRebuild_Action()
{
    // Covers a tick that arrives after the rebuild has ended: it stops the timer and touches
    // nothing else.
    if (!mRebuildInProgress) {
        tmrRebuild->stop();
        return;
    }
    try {
        // Copies at most one batch and leaves the query on the next row to copy. A log of 250
        // contacts takes three ticks, of 100, 100 and 50 rows, with the progress at 40, 80 and 100
        // percent.
        for (int copied = 0; copied < kRowsPerTick && mRebuildSrc && mRebuildSrc->hasRow(); ++copied) {
            if (!mRebuildNewDB || !copyRow(*mRebuildNewDB, *mRebuildSrc)) {
                tmrRebuild->stop();
                mRebuildInProgress = false;
                try {
                    if (mRebuildNewDB)
                        mRebuildNewDB->exec("ROLLBACK");
                } catch (const DbError& e) {
                    // A failed rollback is only logged: the copy is given up in any case, and the
                    // live database was not part of this transaction.
                    modLog::Write(QStringLiteral("Rebuild rollback failed: ") + errorText(e), true);
                }
                rebuild::DropCopy(*this);
                rebuild::ShowProgress(*this, QStringLiteral("Rebuild stopped: copy failed."));
                ui::Message(QStringLiteral("A contact could not be copied.\n"
                                           "The original database has not been replaced."),
                            this);
                return;
            }
            // Counted only after the insert has succeeded and before the next row is fetched, so
            // the number is that of the rows handed over.
            ++mRebuildProcessed;
            mRebuildSrc->executeStep();
        }
    } catch (const std::exception& e) {
        rebuild::DropCopy(*this);
        StopRebuildUI();
        rebuild::ShowProgress(*this, QStringLiteral("Rebuild stopped: copy failed."));
        ui::Message(QStringLiteral("Rebuild stopped:\n") + errorText(e)
                        + QStringLiteral("\nThe original database has not been replaced."),
                    this);
        return;
    }

    rebuild::ShowProgress(*this, QStringLiteral("Rebuilding: %1% (%2/%3)")
                                     .arg(percentOf(mRebuildProcessed, mRebuildTotal))
                                     .arg(mRebuildProcessed)
                                     .arg(mRebuildTotal));
    QCoreApplication::processEvents();

    // processEvents may have run other handlers that ended the rebuild, so the flag is asked again
    // before finishing.
    if (mRebuildInProgress && (!mRebuildSrc || !mRebuildSrc->hasRow())) {
        // The timer stops first, so that no further tick comes in while FinishRebuild shows its
        // messages.
        tmrRebuild->stop();
        FinishRebuild();
    }
}

// Checks the copy, commits it, prepares both files and swaps them. Each check before the swap ends
// with the live database still in its place.
void Window1::FinishRebuild()
{
    if (!mRebuildInProgress)
        return;
    try {
        if (!mRebuildNewDB || !App().db()) {
            rebuild::DropCopy(*this);
            StopRebuildUI();
            ui::Message(QStringLiteral("Rebuild stopped: a database connection is unavailable."), this);
            return;
        }
        // LIMIT 0 reads no row; the statement is there to be prepared, which throws if one of
        // these columns is missing from the new table. The handler at the end then gives the copy
        // up.
        SQLite::Statement(*mRebuildNewDB, "SELECT QSL_Sent, QSL_Rcvd, My_Call, POTA_Logged, "
                                          "LastCardSentFile, LastCardSentTimestamp FROM Contacts LIMIT 0")
            .executeStep();
        if (rebuild::RefuseIfLiveChanged(*this))
            return;

        // Counted on the connection that wrote the rows, which sees them before they are
        // committed, so a wrong copy can still be rolled back.
        const qint64 copied = std::max<qint64>(0, dbfiles::CountContacts(*mRebuildNewDB));
        // Both numbers must match the count from the start. With 500 contacts, 500 processed but
        // 498 in the new table stops the rebuild, and so does a source query that ended early.
        if (copied != mRebuildTotal || mRebuildProcessed != mRebuildTotal) {
            mRebuildNewDB->exec("ROLLBACK");
            rebuild::DropCopy(*this);
            StopRebuildUI();
            ui::Message(QStringLiteral("Rebuild stopped: record counts do not match.\nOriginal: %1\n"
                                       "Copied: %2\nThe original database was not replaced.")
                            .arg(mRebuildTotal)
                            .arg(copied),
                        this);
            return;
        }

        mRebuildNewDB->exec("COMMIT");
        // The source query reads from the live connection and must be closed before that database
        // is prepared below, where an open read would keep it busy.
        mRebuildSrc.reset();
        // The new file is prepared before the live one, so a failure here leaves the live database
        // untouched.
        if (!PrepareRebuildFileForMove(mRebuildNewDB.get())) {
            mRebuildNewDB.reset();
            StopRebuildUI();
            ui::Message(QStringLiteral("Rebuild stopped: the temporary database could not be prepared.\n"
                                       "The original database was not replaced."),
                        this);
            return;
        }
        // Closed before the swap, since the file is about to get another name.
        mRebuildNewDB.reset();
        if (!PrepareRebuildFileForMove(App().db())) {
            StopRebuildUI();
            ui::Message(QStringLiteral("Rebuild stopped: the original database is busy or could not be "
                                       "prepared.\nNo files were moved. Close other database tools "
                                       "before retrying."),
                        this);
            return;
        }

        // Up to here a failure left the program with its live connection. From now on it has none
        // until the swap has provided one.
        App().setDb(nullptr);
        const bool ok = FinishRebuildSwapSafe();
        StopRebuildUI();
        if (ok) {
            modDBTools::ApplyLiveConnectionSettings();
            ReloadContacts();
            rebuild::ShowProgress(*this, QStringLiteral("Rebuild complete"));
            ui::Message(QStringLiteral("Database rebuilt.\n\nRecords processed: %1\nRecords kept: %2\n"
                                       "The original database was retained as a backup.")
                            .arg(mRebuildTotal)
                            .arg(copied),
                        this);
        } else if (App().db()) {
            ReloadContacts();
        }
    } catch (const std::exception& e) {
        rebuild::DropCopy(*this);
        StopRebuildUI();
        ui::Message(QStringLiteral("Rebuild could not finish:\n") + errorText(e), this);
    }
}

// Ends the rebuild's state in the window and may be called more than once. It leaves the copy and
// its source query alone: callers drop or close those themselves.
void Window1::StopRebuildUI()
{
    mRebuildInProgress = false;
    if (tmrRebuild)
        tmrRebuild->stop();
    if (mnuSortByDateTime)
        mnuSortByDateTime->setEnabled(true);
}
