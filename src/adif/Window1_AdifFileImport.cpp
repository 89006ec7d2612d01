// The file import: a whole ADIF file read in 30 ms timer slices of at most
// 50 records, committed every 2,000 (and whenever another writer needs the
// connection), with a progress line, an import log and a summary at the end.
// On a large log a commit and a merge step of the search index each cost
// about as much as a slice's records (a write of many index pages): each
// runs in a turn of the event loop of its own, right after the slice, and
// so does the writing out of the pages they changed.
#include "mainwindow/Window1.h"

#include "adif/AdifImport.h"
#include "core/App.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "core/modPaths.h"
#include "core/PrivateFiles.h"
#include "database/ListIndexes.h"
#include "database/SearchMergeAside.h"
#include "database/SearchSegments.h"
#include "database/WriteScope.h"
#include "mainwindow/ConRightPanel.h"

#include <QDir>
#include <QLabel>
#include <QSaveFile>
#include <QTimer>
#include <optional>
#include <SQLiteCpp/Database.h>
#include <sqlite3.h>
#include <stdexcept>

namespace {

constexpr int kSliceMs = 30;
constexpr int kRecordsPerSlice = 50;
constexpr qint64 kBytesPerSlice = 1 << 20; // bounds the reading of one slice
constexpr qint64 kCommitEvery = 2000;
// The search index's merging after a slice: steps of a few pages, each in a
// turn of its own, until nothing is left to merge or the slice's share is
// done. Fewer pages in all fall behind what the slices add, and the index
// then merges a whole level inside an insert (a third of a second at a
// million contacts); more pages in one step make its turn longer.
constexpr int kSearchMergePagesPerStep = 8;
constexpr int kSearchMergeStepsPerSlice = 8;

QString countsText(qint64 processed, qint64 inserted, qint64 skipped, qint64 failed)
{
    const qint64 duplicates = qMax<qint64>(0, processed - inserted - skipped - failed);
    QString text = QStringLiteral("Processed: %1\nInserted: %2\nDuplicates ignored: %3\nSkipped: %4")
                       .arg(processed)
                       .arg(inserted)
                       .arg(duplicates)
                       .arg(skipped);
    if (failed > 0)
        text += QStringLiteral("\nFailed: %1").arg(failed);
    return text;
}

// The import log "LastImportLog.csv", or none when it can't be had.
std::shared_ptr<QSaveFile> openImportLog()
{
    const QString folder = modPaths::GetAppDataFolder();
    if (folder.isEmpty())
        return {};
    auto log = std::make_shared<QSaveFile>(QDir(folder).filePath(QStringLiteral("LastImportLog.csv")));
    const QByteArray header = "Reason,Callsign,ContactDate,ContactTime,Band,Mode,Details\r\n";
    if (!log->open(QIODevice::WriteOnly) || !log->setPermissions(privatefiles::kFileMode)
        || log->write(header) != header.size())
        return {};
    return log;
}

} // namespace

qint64 Window1::CountAdifRecords(const QString& file) { return adif::ScanFile(file).records; }

void Window1::StartADIFImport(const QString& file)
{
    if (file.isEmpty() || mImpInProgress)
        return;
    if (mRebuildInProgress) {
        ui::Message(QStringLiteral("An ADIF file cannot be imported while the database is being "
                                   "rebuilt. Please wait until the rebuild has finished."));
        return;
    }
    ConRightPanel1->lblProcessStatus->setVisible(true);

    std::shared_ptr<adif::RecordStream> stream;
    try {
        stream = std::make_shared<adif::RecordStream>(file);
    } catch (const FileError& e) {
        ui::Message(QStringLiteral("Could not open ADIF file:\n") + e.message());
        return;
    }
    mImpTotal = stream->fileScan().records;
    mImpProcessed = mImpSkipped = mImpFailed = mImpBatchCount = 0;
    mImpInserted = mImpBatchInserted = mImpKeptProcessed = mImpKeptSkipped = mImpKeptFailed = 0;
    mImpInProgress = true;
    mImpClosingStep = 0;
    mImpUnfinished = false;
    mImpMergingAside = mImpMergeAsideDue = false;
    mImpMergesAside = 0;
    mImpStream = std::move(stream);

    try {
        mTC0 = SQLiteTotalChanges();
        mImportLog = openImportLog();
        mImpDiskSettings = std::make_shared<adif::ImportDiskSettings>(*App().db());
    } catch (const std::exception& e) {
        StopADIFImportAfterFailure(errorText(e));
        return;
    }
    tmrImport->setInterval(kSliceMs);
    tmrImport->setSingleShot(false);
    tmrImport->start();
    UpdateImportProgressUI();
}

void Window1::tmrImport_Action()
{
    if (!mImpInProgress) {
        tmrImport->stop();
        return;
    }
    // A tick delivered while this slice pumps the UI, or while a merge
    // runs aside, waits.
    if (mImpInSlice || ImportWaitsForMergeAside())
        return;
    mImpInSlice = true;
    struct ClearOnExit {
        bool& flag;
        ~ClearOnExit() { flag = false; }
    } clearOnExit{mImpInSlice};
    try {
        if (mImpClosingStep > 0) {
            FinishADIFImport();
            return;
        }
        // A commit still due (the turn after the slice has not come yet)
        // comes before any further record, in this tick alone.
        if (ImportCommitDue()) {
            CommitImportBatch();
            return;
        }
        if (mImpMergeAsideDue) {
            ImportMergeAside();
            return;
        }
        int handed = 0;
        qint64 budget = kBytesPerSlice;
        while (handed < kRecordsPerSlice) {
            if (!OpenImportBatch())
                return; // another writer holds the connection: the next tick goes on
            if (auto record = mImpStream->takeRecord()) {
                const ImportOutcome outcome = record->oversized
                                                  ? SkipOversizedADIFRecord(record->head)
                                                  : ImportOneADIFRecord(record->text, false,
                                                                        false, QString());
                // Counted per record: the change counter also counts what
                // the table's triggers write.
                if (outcome == ImportOutcome::Inserted)
                    ++mImpBatchInserted;
                else if (outcome == ImportOutcome::Skipped)
                    ++mImpSkipped;
                else if (outcome == ImportOutcome::Failed) {
                    ++mImpFailed;
                    // A full disk fails every record after it (the triggers'
                    // writes meet it first, inside the batch): stop here.
                    if ((sqlite3_extended_errcode(App().db()->getHandle()) & 0xff) == SQLITE_FULL)
                        throw std::runtime_error(sqlite3_errmsg(App().db()->getHandle()));
                }
                ++mImpProcessed;
                ++handed;
                // SQLite may roll the whole batch back on a failed insert
                // (a full disk): later inserts must not go on outside it.
                if (sqlite3_get_autocommit(App().db()->getHandle())) {
                    dbwrite::ForgetBatch();
                    throw std::runtime_error(std::string("The database rolled back the open batch of "
                                                         "contacts: ")
                                             + sqlite3_errmsg(App().db()->getHandle()));
                }
                if (++mImpBatchCount >= kCommitEvery)
                    break; // committed in the turn after this one
                continue;
            }
            qint64 read = 0;
            if (budget <= 0 || !mImpStream->readMore(&read))
                break;
            budget -= read;
        }
        if (mImpProcessed % 25 == 0) {
            UpdateImportProgressUI();
            PumpUI();
        }
        if (!mImpStream->atEnd() || mImpStream->hasRecord()) {
            QTimer::singleShot(0, this, [this] { ImportAfterSlice(0); });
            return;
        }
        FinishADIFImport();
    } catch (const std::exception& e) {
        StopADIFImportAfterFailure(errorText(e));
    }
}

bool Window1::ImportCommitDue() const { return dbwrite::BatchOpen() && mImpBatchCount >= kCommitEvery; }

void Window1::ImportAfterSlice(int mergeStep)
{
    // Only between slices of a running import: a slice that runs (its
    // PumpUI) or the closing steps leave it to the next tick.
    if (!mImpInProgress || mImpInSlice || mImpClosingStep > 0 || !dbwrite::BatchOpen())
        return;
    try {
        if (ImportCommitDue()) {
            CommitImportBatch();
            return;
        }
        // A large merge aside, between two batches.
        if (mImpLargeMergePages > 0 && searchsegments::LargeMergeDue(*App().db(), mImpLargeMergePages)) {
            mImpMergeAsideDue = true; // the next tick, before any record
            return;
        }
        // The others inside the batch, in steps.
        if (listindexes::MergeSearchIndexStep(*App().db(), kSearchMergePagesPerStep)
            && mergeStep + 1 < kSearchMergeStepsPerSlice) {
            QTimer::singleShot(0, this, [this, mergeStep] { ImportAfterSlice(mergeStep + 1); });
            return;
        }
        // Then what the slice and its merging changed is written out to the
        // write-ahead log, in a turn of its own: the batch's commit writes
        // little, and no merge step meets a full cache.
        QTimer::singleShot(0, this, [this] { ImportWriteOutSlice(); });
    } catch (const std::exception& e) {
        StopADIFImportAfterFailure(errorText(e));
    }
}

void Window1::ImportMergeAside()
{
    mImpMergeAsideDue = false;
    if (mImpMergingAside || !App().db())
        return;
    // One stopped by a writer may still be letting the log go: the next
    // tick starts this one.
    if (mergeaside::Running()) {
        mImpMergeAsideDue = true;
        return;
    }
    try {
        CommitImportBatch(); // in a tick of its own, as every commit
        if (mergeaside::Start(*App().db(), mImpLargeMergePages, false)) {
            mImpMergingAside = true;
            ++mImpMergesAside;
        } else {
            mImpLargeMergePages = 0; // merged here from now on
        }
    } catch (const std::exception& e) {
        StopADIFImportAfterFailure(errorText(e));
    }
}

bool Window1::ImportWaitsForMergeAside()
{
    if (!mImpMergingAside)
        return false;
    if (const std::optional<QString> failure = mergeaside::TakeEnd()) {
        mImpMergingAside = false;
        if (!failure->isEmpty())
            mImpLargeMergePages = 0; // logged where it failed
        return false;
    }
    return true;
}

void Window1::ImportWriteOutSlice()
{
    if (!mImpInProgress || mImpInSlice || mImpClosingStep > 0 || !dbwrite::BatchOpen() || !App().db())
        return;
    const int rc = sqlite3_db_cacheflush(App().db()->getHandle());
    // Busy: another connection's lock; the commit writes the pages then.
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
        StopADIFImportAfterFailure(QString::fromUtf8(sqlite3_errstr(rc)));
}

void Window1::UpdateImportProgressUI()
{
    const int percent = mImpTotal > 0 ? qRound(double(mImpProcessed) / double(mImpTotal) * 100) : 0;
    ConRightPanel1->lblProcessStatus->setText(
        QStringLiteral("Importing ADIF: %1% (%2/%3)")
            .arg(percent)
            .arg(mImpProcessed)
            .arg(mImpTotal > 0 ? QString::number(mImpTotal) : QStringLiteral("?")));
}

namespace {
void reportImportLogFailure(const QString& reason)
{
    if (!reason.isNull())
        modLog::Write(QStringLiteral("Could not write LastImportLog.csv: ") + reason, true);
}

void closeImportLog(std::shared_ptr<QSaveFile>& log)
{
    if (log && !log->commit())
        reportImportLogFailure(log->errorString());
    log.reset();
}

// Saving the log waits until the disk has it, which can take longer than a
// slice may: that wait runs on a thread of its own. The file object stays
// owned here (and untouched) until the save has ended.
void startClosingImportLog(const std::shared_ptr<QSaveFile>& log, std::future<QString>& commit)
{
    if (log)
        commit = std::async(std::launch::async, [file = log.get()] {
            return file->commit() ? QString() : file->errorString();
        });
}

// False while `work` runs; else its failure's text (null when none, or
// when nothing was started).
std::optional<QString> endedAside(std::future<QString>& work)
{
    if (!work.valid())
        return QString();
    if (work.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return std::nullopt;
    return work.get();
}

// True once the save started above has ended (reported if it failed); the
// log is let go then.
bool importLogClosed(std::shared_ptr<QSaveFile>& log, std::future<QString>& commit)
{
    const std::optional<QString> failure = endedAside(commit);
    if (!failure)
        return false;
    reportImportLogFailure(*failure);
    log.reset();
    return true;
}

// True once the copy of the write-ahead log has ended (reported if it
// failed: SQLite's own copy does it later then).
bool writeAheadLogCopied(std::future<QString>& copy)
{
    const std::optional<QString> failure = endedAside(copy);
    if (failure && !failure->isEmpty())
        modLog::Write(QStringLiteral("ADIF import: could not copy the write-ahead log into the database: ")
                          + *failure,
                      true);
    return failure.has_value();
}

void restoreDiskSettings(std::shared_ptr<adif::ImportDiskSettings>& settings)
{
    if (settings && App().db())
        settings->restore(*App().db());
    settings.reset();
}
} // namespace

bool Window1::OpenImportBatch()
{
    if (dbwrite::BatchOpen())
        return true;
    if (!App().db())
        throw std::runtime_error("Database is not connected.");
    SQLite::Database& db = *App().db();
    if (!dbwrite::CanBeginBatch(db))
        return false;
    // A writer that needs the connection has the batch committed first, so
    // what it stores never rides in a batch that may still be rolled back.
    dbwrite::BeginBatch(db, [this] { CommitImportBatch(); });
    mImpBatchInserted = 0;
    return true;
}

void Window1::CommitImportBatch()
{
    if (dbwrite::BatchOpen()) {
        if (!App().db()) {
            dbwrite::ForgetBatch();
            throw std::runtime_error("Database is not connected.");
        }
        dbwrite::CommitBatch(*App().db());
        mImpInserted += mImpBatchInserted;
        mImpBatchInserted = 0;
    }
    mImpKeptProcessed = mImpProcessed;
    mImpKeptSkipped = mImpSkipped;
    mImpKeptFailed = mImpFailed;
    mImpBatchCount = 0;
}

// Each step runs in a tick of its own, so none makes a slice long: the last
// commit (and the start of the write-ahead log's copy), the list reload,
// the import log's save, then the summary.
void Window1::FinishADIFImport()
{
    switch (mImpClosingStep++) {
    case 0:
        CommitImportBatch();
        if (mImpDiskSettings && App().db())
            mImpLogCopy = mImpDiskSettings->saveLogAside(App().db()->getFilename());
        mImpUnfinished = mImpStream->hasUnfinishedText();
        mImpStream.reset();
        return;
    case 1:
        ReloadContacts();
        return;
    case 2:
        startClosingImportLog(mImportLog, mImpLogCommit);
        return;
    default:
        // The summary waits for the import log's save and the database's
        // copy of its write-ahead log, which wait for the disk off this
        // thread; the disk settings are put back after the copy.
        if (!importLogClosed(mImportLog, mImpLogCommit) || !writeAheadLogCopied(mImpLogCopy)) {
            --mImpClosingStep;
            return;
        }
        restoreDiskSettings(mImpDiskSettings);
        break;
    }
    mImpClosingStep = 0;
    mImpInProgress = false;
    tmrImport->stop();
    UpdateProcessStatus(); // the reload left the import's line while it ran
    QString text = QStringLiteral("ADIF Import Complete\n\n")
                   + countsText(mImpProcessed, mImpInserted, mImpSkipped, mImpFailed);
    if (mImpUnfinished)
        text += mImpProcessed == 0
                    ? QStringLiteral("\n\nNo record end found: the file holds no <EOR>, so nothing "
                                     "was imported.")
                    : QStringLiteral("\n\nNo record end found after the last record: the text that "
                                     "follows it was not imported.");
    ui::Message(text);
    setWindowTitle(BaseTitle);
}

void Window1::StopADIFImportForQuit()
{
    tmrImport->stop();
    mergeaside::Stop();
    mImpMergingAside = false;
    mImpStream.reset();
    mImpClosingStep = 0;
    mImpInProgress = false;
    try {
        CommitImportBatch(); // a failed commit ends the batch without its rows
    } catch (const std::exception& e) {
        modLog::Write(QStringLiteral("ADIF import: commit at quit failed: ") + errorText(e), true);
    }
    // The copy of a large import's log takes seconds: what it has not
    // copied stays in the log, which the next start copies.
    if (mImpDiskSettings)
        mImpDiskSettings->stopSavingLogAside(mImpLogCopy);
    try {
        restoreDiskSettings(mImpDiskSettings);
    } catch (const std::exception& e) {
        modLog::Write(QStringLiteral("ADIF import: ") + errorText(e), true);
    }
    mImpDiskSettings.reset();
    closeImportLog(mImportLog);
    modLog::Write(QStringLiteral("ADIF import stopped by the quit signal: %1 of %2 records read and kept.")
                      .arg(mImpKeptProcessed)
                      .arg(mImpTotal),
                  true);
}

void Window1::StopADIFImportAfterFailure(const QString& message)
{
    tmrImport->stop();
    mergeaside::Stop();
    mImpMergingAside = false;
    mImpStream.reset();
    mImpClosingStep = 0;
    if (dbwrite::BatchOpen()) {
        try {
            CommitImportBatch(); // a failed commit ends the batch without its rows
        } catch (const std::exception& e) {
            modLog::Write(QStringLiteral("ADIF import: commit after failure failed: ")
                              + errorText(e),
                          true);
        }
    }
    try {
        restoreDiskSettings(mImpDiskSettings);
    } catch (const std::exception& e) {
        modLog::Write(QStringLiteral("ADIF import: ") + errorText(e), true);
    }
    mImpDiskSettings.reset();
    mImpInProgress = false;
    closeImportLog(mImportLog);
    modLog::Write(QStringLiteral("ADIF import failed: ") + message, true);
    if (App().db())
        ReloadContacts();
    // Only what was committed is in the log: the counts say so.
    QString text = QStringLiteral("Import failed:\n") + message + QStringLiteral("\n\n")
                   + countsText(mImpKeptProcessed, mImpInserted, mImpKeptSkipped, mImpKeptFailed);
    if (mImpProcessed > mImpKeptProcessed)
        text += QStringLiteral("\nNot kept (rolled back): %1").arg(mImpProcessed - mImpKeptProcessed);
    ui::Message(text);
    setWindowTitle(BaseTitle);
}
