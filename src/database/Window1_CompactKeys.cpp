// The key compaction: an older form of the rebuild with its own file names.
// Its start hands the copy over to the rebuild's timer and finish; nothing
// in the program starts it.
#include "mainwindow/Window1.h"

#include "core/App.h"
#include "database/ListIndexes.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "database/DbFiles.h"
#include "database/RebuildSupport.h"
#include "database/modDBTools.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace {

// The tick's copyRow looks the columns up by name, so each name it reads must stay in this list.
// PriKey serves only to order contacts of the same date and time; it is not selected, so the old
// keys are not carried over.
const char* const kCompactionSource =
    "SELECT Callsign, ContactDate, ContactTime, Band, Mode, QSOFlags, QSL_Sent, QSL_Rcvd, RST_Sent, "
    "RST_Rcvd, fldFrequency, fldPower, Comment, My_Sig_Info, Sig_Info, YOUR_GRID, THEIR_GRID, "
    "LastCardSentFile, LastCardSentTimestamp, My_Call, POTA_Logged, SAT_NAME FROM Contacts "
    "ORDER BY ContactDate ASC, ContactTime ASC, PriKey ASC";

} // namespace

void Window1::StartRebuildCompactPriKeys()
{
    if (!App().db()) {
        ui::Message(QStringLiteral("Database is not connected."), this);
        return;
    }
    if (mRebuildInProgress || rebuild::RefuseWhileImporting(*this))
        return;
    rebuild::RememberOldDB(*this);
    mRebuildOldFile = dbfiles::DatabaseFileOf(App().db());
    if (mRebuildOldFile.isEmpty() || !QFileInfo::exists(mRebuildOldFile)) {
        ui::Message(QStringLiteral("Could not locate the current database file."), this);
        return;
    }
    const QDir folder = QFileInfo(mRebuildOldFile).dir();
    mRebuildNewFile = folder.filePath(QStringLiteral("Orvandel_rebuild_tmp.sqlite"));
    mRebuildBakFile = folder.filePath(QStringLiteral("Orvandel_pre_rebuild_backup.sqlite"));
    // Checked before anything is removed or created, so a refusal leaves the files in the folder
    // as they were.
    if (QFileInfo::exists(mRebuildBakFile)) {
        ui::Message(QStringLiteral("A pre-rebuild backup already exists.\n"
                                   "Move or rename it before starting another rebuild."),
                    this);
        return;
    }

    try {
        rebuild::DropCopy(*this);
        dbfiles::RemoveScratchDatabase(mRebuildNewFile);
        // release() gives up the ownership held by the returned pointer, and mRebuildNewDB takes
        // it over with its own deleter, SQLiteCloser.
        mRebuildNewDB.reset(dbfiles::OpenOrCreate(mRebuildNewFile).release());
        CreateContactsTableInDB(mRebuildNewDB.get());
        {
            SQLite::Statement count(*App().db(), "SELECT COUNT(*) AS Cnt FROM Contacts");
            mRebuildTotal = count.executeStep() ? count.getColumn("Cnt").getInt64() : 0;
        }
        mRebuildSrc.reset(new SQLite::Statement(*App().db(), kCompactionSource));
        // Fetches the first row already here, because the tick asks hasRow() before it copies.
        // Without this step it would see no row and take the copy for finished.
        mRebuildSrc->executeStep();
        mRebuildProcessed = 0;
        mRebuildStartChanges = listindexes::ContentChanges(*App().db());
        // All rows go into this one transaction, which stays open from tick to tick until the
        // finish commits it.
        mRebuildNewDB->exec("BEGIN TRANSACTION");
        // Set last, so that a failure in any step above leaves the flag false and a new start
        // possible.
        mRebuildInProgress = true;
    } catch (const DbError& e) {
        rebuild::DropCopy(*this);
        ui::Message(QStringLiteral("Could not start rebuild:\n") + errorText(e), this);
        return;
    } catch (const FileError& e) {
        rebuild::DropCopy(*this);
        ui::Message(QStringLiteral("File error starting rebuild:\n") + e.message(), this);
        return;
    }
    rebuild::ShowProgress(*this, QStringLiteral("Rebuilding database: 0% (0/%1)").arg(mRebuildTotal));
    tmrRebuild->start();
}

// Commits and closes the copy, empties the write-ahead log, gives up the live connection and swaps
// the files, in that order. The members that name the files must still hold what the start put
// there.
void Window1::FinishRebuildCompactPriKeys()
{
    try {
        const qint64 copied = mRebuildProcessed;
        if (rebuild::RefuseIfLiveChanged(*this))
            return;
        if (mRebuildNewDB) {
            // Commit and close come before the swap: the new file must be complete and no longer
            // in use when it is moved.
            mRebuildNewDB->exec("COMMIT");
            mRebuildNewDB.reset();
        }
        // An unfinished SELECT keeps a read snapshot open, and the checkpoint below could not
        // empty the log past it.
        mRebuildSrc.reset();
        // The startup backup's own connection would keep the log from being emptied.
        App().FinishStartupBackup(true);
        if (SQLite::Database* live = RebuildOldDB() ? RebuildOldDB() : App().db()) {
            try {
                // Brings the content of the write-ahead log into the database file and cuts the
                // log to zero length, so that the file moved aside as the backup holds the
                // contacts by itself.
                live->exec("PRAGMA wal_checkpoint(TRUNCATE);");
            } catch (const DbError& e) {
                modLog::Write(QStringLiteral("WAL checkpoint failed before rebuild swap: ") + errorText(e));
            }
        }
        // The program's own connection has to go before the file under it is renamed.
        App().setDb(nullptr);
        const bool swapped = FinishRebuildSwapWindows();
        // A failed swap has shown its own message; the compaction is over
        // either way, so a later one may start.
        mRebuildInProgress = false;
        if (!swapped) {
            if (mnuSortByDateTime)
                mnuSortByDateTime->setEnabled(true);
            return;
        }
        rebuild::ShowProgress(*this, QStringLiteral("Database rebuild complete"));
        // The start gave the new file the Contacts table alone and, unlike StartRebuildDatabase,
        // no indexes, so the schema is seen to before the list is loaded.
        modDBTools::EnsureContactsSchema();
        modDBTools::ApplyLiveConnectionSettings();
        ReloadContacts();
        ui::Message(QStringLiteral("Rebuild complete.\n\nRows copied: %1\nBackup saved as:\n%2")
                        .arg(copied)
                        .arg(QDir::toNativeSeparators(mRebuildBakFile)),
                    this);
        if (mnuSortByDateTime)
            mnuSortByDateTime->setEnabled(true);
    } catch (const FileError& e) {
        AbortRebuildCompactPriKeys(QStringLiteral("File swap failed:\n") + e.message());
    } catch (const DbError& e) {
        AbortRebuildCompactPriKeys(QStringLiteral("Reconnect failed:\n") + errorText(e));
    } catch (const std::exception& e) {
        AbortRebuildCompactPriKeys(QStringLiteral("Finish failed:\n") + errorText(e));
    }
}

void Window1::AbortRebuildCompactPriKeys(const QString& message)
{
    // The copy is let go first, so that the scratch file is not removed under an open connection.
    rebuild::DropCopy(*this);
    mRebuildInProgress = false;
    if (!mRebuildNewFile.isEmpty()) {
        try {
            // A file that cannot be removed now is no reason for a second message: the next start
            // tries to remove it again.
            dbfiles::RemoveScratchDatabase(mRebuildNewFile);
        } catch (const FileError&) {
        }
    }
    ui::Message(message, this);
    if (mnuSortByDateTime)
        mnuSortByDateTime->setEnabled(true);
}
