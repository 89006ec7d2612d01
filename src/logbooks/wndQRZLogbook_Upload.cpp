// The logbook upload: re-check of the flags, the STATUS request, the queue
// narrowed to the book's call sign, one INSERT per contact in the book's date
// range, and the summary.
#include "logbooks/wndQRZLogbook.h"

#include "adif/AdifWriter.h"
#include "core/App.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "core/modSettings.h"
#include "database/modDBTools.h"
#include "logbooks/ContactMarks.h"
#include "logbooks/LogbookText.h"
#include "mainwindow/Window1.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

// Sorts the chosen contacts into already uploaded, not found and still to send, then asks for the
// STATUS. No contact is sent from here. The checks at the top return before any state changes, so
// they have nothing to undo; after that, the early exits go through stopUpload.
void wndQRZLogbook::UploadQRZRecords(const QList<qint64>& keys)
{
    SQLite::Database* db = App().db();
    if (!db)
        return;
    if (keys.isEmpty()) {
        ui::Message(QStringLiteral("There are no contacts to upload."), this);
        return;
    }
    if (apiKey().isEmpty()) {
        ui::Message(QStringLiteral("Please enter your QRZ Logbook API key."), this);
        return;
    }
    mQRZBusy = true;
    setUploadButtons(false);
    lblUploadStatus->setText(QStringLiteral("Preparing %1 contact(s) for QRZ...").arg(keys.size()));
    mQRZQueue.clear();
    mQRZQueueIndex = 0;
    mQRZSelectedCount = keys.size();
    mQRZUploadedCount = mQRZAlreadyCount = mQRZOutOfRangeCount = mQRZFailedCount = 0;
    mPendingQRZPriKey = 0;
    try {
        // One statement for the whole selection: a lookup per key would hold
        // the window for tens of milliseconds on a large one.
        SQLite::Statement query(*db, "SELECT PriKey, instr(upper(QSOFlags), 'Q') > 0 FROM Contacts "
                                     "WHERE PriKey IN (SELECT value FROM json_each(?))");
        const QByteArray array = modDBTools::KeysAsJsonArray(keys);
        query.bind(1, array.constData(), int(array.size()));
        QHash<qint64, bool> uploaded;
        uploaded.reserve(keys.size());
        // A contact whose QSOFlags is NULL makes the whole expression NULL, which reads as 0, so
        // it counts as not yet uploaded.
        while (query.executeStep())
            uploaded.insert(query.getColumn(0).getInt64(), query.getColumn(1).getInt() != 0);
        // Walks the keys rather than the rows, which keeps the caller's order and reveals keys
        // that have no row. Of five keys with one deleted and two flagged, one is counted as
        // failed, two as already uploaded, and two are queued.
        for (qint64 key : keys) {
            const auto found = uploaded.constFind(key);
            if (found == uploaded.cend())
                ++mQRZFailedCount;
            else if (*found)
                ++mQRZAlreadyCount;
            else
                mQRZQueue << key;
        }
    } catch (const DbError& e) {
        stopUpload(QStringLiteral("QRZ upload stopped."));
        ui::Message(QStringLiteral("Could not prepare QRZ upload:\n") + errorText(e), this);
        return;
    }
    // The summary is shown even though nothing is sent, so the operator sees where the selected
    // contacts went.
    if (mQRZQueue.isEmpty()) {
        stopUpload(QStringLiteral("No contacts need uploading."));
        ShowQRZUploadSummary();
        return;
    }
    lblUploadStatus->setText(QStringLiteral("Connecting to QRZ..."));
    mQRZStatusForDownload = false;
    RequestQRZStatus();
}

// Narrows the queue to contacts made under the book's call sign. False means there is nothing to
// send and the upload must not go on. It leaves mQRZQueueIndex alone, so it has to run before the
// first contact is sent, while the index is still 0.
bool wndQRZLogbook::FilterQRZQueueForBookCallsign()
{
    SQLite::Database* db = App().db();
    if (!db)
        return false;
    const QString book = mQRZBookCallsign.trimmed().toUpper();
    if (book.isEmpty()) {
        ui::Message(QStringLiteral("QRZ did not identify the logbook callsign.\n\nNo contacts were uploaded."), this);
        return false;
    }
    QList<qint64> kept;
    QMap<QString, qint64> others;
    qint64 skipped = 0;
    qint64 missing = 0;
    try {
        SQLite::Statement query(*db, "SELECT My_Call FROM Contacts WHERE PriKey = ?");
        for (qint64 key : std::as_const(mQRZQueue)) {
            // The one statement serves each key in turn, and SQLite accepts a new binding only
            // after a reset.
            query.reset();
            query.bind(1, static_cast<int64_t>(key));
            if (!query.executeStep()) {
                // The contact was there when the queue was built but has gone since, so it joins
                // the failed ones.
                ++missing;
                continue;
            }
            // The call its record carries: a contact stored without one is the operator's.
            QString station = adif::ContactStationCall(QString::fromStdString(query.getColumn(0).getString()));
            if (station == book) {
                kept << key;
                continue;
            }
            if (station.isEmpty())
                station = QString::fromUtf16(logbooks::kNoStationCallsign);
            // Contacts of other stations are tallied for the log and the message only. They enter
            // none of the summary's counters: with 10 selected and 3 of them under another call,
            // the other figures add up to 7.
            ++others[station];
            ++skipped;
        }
    } catch (const DbError& e) {
        ui::Message(QStringLiteral("Could not verify station callsigns:\n") + errorText(e), this);
        return false;
    }
    // The members change only after the loop has finished, so a database error halfway leaves both
    // the queue and the failed count as they were.
    mQRZFailedCount += missing;
    mQRZQueue = kept;
    QStringList lines;
    for (auto it = others.cbegin(); it != others.cend(); ++it)
        lines << it.key() + QStringLiteral(": ") + QString::number(it.value());
    modLog::Debug(QStringLiteral("QRZ book callsign: ") + book);
    modLog::Debug(QStringLiteral("QRZ records skipped for other callsigns: ") + QString::number(skipped));
    if (!lines.isEmpty())
        modLog::Debug(QStringLiteral("QRZ skipped callsigns: ") + lines.join(QStringLiteral(", ")));
    modLog::Debug(QStringLiteral("QRZ records remaining in upload queue: ") + QString::number(kept.size()));
    if (!kept.isEmpty())
        return true;
    ui::Message(logbooks::NoContactsForLogbookMessage(book + QStringLiteral(" QRZ Logbook"), others), this);
    return false;
}

// Sends at most one contact and returns; handleInsertReply then steps the index and calls this
// again, so the replies drive the queue. Contacts that can't or needn't be sent are counted and
// passed over within the loop. Each path that goes on must advance mQRZQueueIndex, or the loop
// would never end.
void wndQRZLogbook::SendNextQRZRecord()
{
    // A loop, not recursion: a long run of passed-over contacts costs no stack.
    for (;;) {
        if (mQRZQueueIndex >= mQRZQueue.size()) {
            mPendingQRZPriKey = 0;
            stopUpload(QStringLiteral("QRZ upload complete."));
            if (Window1* w = Window1::existing())
                w->ReloadContacts();
            ShowQRZUploadSummary();
            return;
        }
        lblUploadStatus->setText(
            QStringLiteral("Uploading to QRZ: %1 of %2").arg(mQRZQueueIndex + 1).arg(mQRZQueue.size()));
        const qint64 key = mQRZQueue.at(mQRZQueueIndex);
        try {
            SQLite::Database* db = App().db();
            // Thrown inside the try, so a closed database counts this contact as failed and the
            // loop moves on to the next, until the queue runs out.
            if (!db)
                throw MissingObjectError(QStringLiteral("Database is not connected."));
            SQLite::Statement row(*db, "SELECT * FROM Contacts WHERE PriKey = ?");
            row.bind(1, static_cast<int64_t>(key));
            if (!row.executeStep()) {
                ++mQRZFailedCount;
                ++mQRZQueueIndex;
                continue;
            }
            const QString date = QString::fromStdString(row.getColumn("ContactDate").getString()).trimmed();
            // The comparison is by text, so the contact's date and the book's limits must share
            // one fixed, year-first layout. Both limit days are themselves in range, and an empty
            // limit leaves that side open. A contact with no date sorts before any start date and
            // is counted as out of range.
            if (!mQRZStartDate.isEmpty() && date < mQRZStartDate) {
                modLog::Debug(QStringLiteral("QRZ skipped PriKey %1 - QSO date %2 is before logbook start date %3")
                                  .arg(key).arg(date, mQRZStartDate));
                ++mQRZOutOfRangeCount;
                ++mQRZQueueIndex;
                continue;
            }
            if (!mQRZEndDate.isEmpty() && date > mQRZEndDate) {
                modLog::Debug(QStringLiteral("QRZ skipped PriKey %1 - QSO date %2 is after logbook end date %3")
                                  .arg(key).arg(date, mQRZEndDate));
                ++mQRZOutOfRangeCount;
                ++mQRZQueueIndex;
                continue;
            }
            const QString record = Window1::BuildQRZADIFRecord(row);
            if (record.trimmed().isEmpty()) {
                ++mQRZFailedCount;
                ++mQRZQueueIndex;
                continue;
            }
            // The index isn't moved, so the next call begins with this same contact.
            if (mQRZSocketBusy)
                return;
            // The reply is matched to its contact through this key alone, so it has to be set
            // before the request goes out.
            mPendingQRZPriKey = key;
            const QByteArray body = "KEY=" + logbooks::FormValue(apiKey()) + "&ACTION=INSERT&ADIF="
                                    + logbooks::FormValue(record);
            modLog::Debug(QStringLiteral("QRZ INSERT PriKey ") + QString::number(key));
            modLog::Debug(QStringLiteral("QRZ ADIF: ") + record);
            mQRZSocketBusy = true;
            QString error;
            // Throwing hands a failed post to the handler below, which lowers the busy flag,
            // clears the pending key and goes on with the next contact.
            if (!post(RequestKind::Insert, body, error))
                throw MissingObjectError(error);
            return;
        } catch (const std::exception& e) {
            mQRZSocketBusy = false;
            modLog::Debug(QStringLiteral("QRZ upload error PriKey %1: ").arg(key) + errorText(e));
            mPendingQRZPriKey = 0;
            ++mQRZFailedCount;
            ++mQRZQueueIndex;
        }
    }
}

// Books the result for the pending contact and sends the next one. A failed contact gets no flag,
// so a later upload picks it up again.
void wndQRZLogbook::handleInsertReply(int status, const QString& body)
{
    const logbooks::InsertResult result = logbooks::ClassifyInsertReply(status, body);
    if (result == logbooks::InsertResult::Failed) {
        ++mQRZFailedCount;
        modLog::Debug(QStringLiteral("QRZ failed PriKey %1 HTTP=%2 Response=[").arg(mPendingQRZPriKey).arg(status)
                      + body + QStringLiteral("]"));
    } else {
        // A contact the service already holds is flagged just like a new one. The Q is what
        // UploadQRZRecords looks for, so neither is sent a second time.
        if (mPendingQRZPriKey > 0) {
            logbooks::AddUploadFlag(mPendingQRZPriKey, QStringLiteral("Q"));
            if (modSettings::QRZMarkRecords)
                logbooks::MarkQSL(mPendingQRZPriKey, true, false);
        }
        if (result == logbooks::InsertResult::AlreadyPresent)
            ++mQRZAlreadyCount;
        else
            ++mQRZUploadedCount;
    }
    mPendingQRZPriKey = 0;
    // Must be stepped before the call below, which would otherwise send the same contact again.
    // The busy flag has to be down by then as well, since SendNextQRZRecord returns without
    // sending while it is up.
    ++mQRZQueueIndex;
    SendNextQRZRecord();
}

// Already uploaded joins two sources: contacts that carried the flag before the upload and those
// the service reported as present.
void wndQRZLogbook::ShowQRZUploadSummary()
{
    ui::Message(QStringLiteral("QRZ upload complete.\n\nSelected: %1\nUploaded: %2\nAlready uploaded: %3\n"
                               "Outside logbook date range: %4\nFailed: %5")
                    .arg(mQRZSelectedCount)
                    .arg(mQRZUploadedCount)
                    .arg(mQRZAlreadyCount)
                    .arg(mQRZOutOfRangeCount)
                    .arg(mQRZFailedCount),
                this);
}
