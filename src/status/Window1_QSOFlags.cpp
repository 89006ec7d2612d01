// The main window's readers and writers of a contact's status and upload
// letters and QSL marks, and the reset of the selected contact.
#include "mainwindow/Window1.h"

#include "core/App.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "database/WriteScope.h"
#include "status/modQSOFlags.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <iostream>

namespace {

// The stored QSOFlags of a contact: "" for NULL; nothing when no row exists.
std::optional<QString> ReadQSOFlags(SQLite::Database& db, qint64 priKey)
{
    // The statement lives only inside this function, so no read is left open on the table when a
    // caller goes on to write.
    SQLite::Statement q(db, "SELECT QSOFlags FROM Contacts WHERE PriKey = ?");
    q.bind(1, static_cast<int64_t>(priKey));
    if (!q.executeStep())
        return std::nullopt;
    return QString::fromUtf8(q.getColumn(0).getText());
}

// Returns the number of rows changed, 0 when no contact has the key; AddQSOUploadFlag takes its
// result from this.
int WriteQSOFlags(SQLite::Database& db, qint64 priKey, const QString& flags)
{
    SQLite::Statement update(db, "UPDATE Contacts SET QSOFlags = ? WHERE PriKey = ?");
    update.bind(1, flags.toStdString());
    update.bind(2, static_cast<int64_t>(priKey));
    return update.exec();
}

// Shared by both resets. The five columns become empty text, not NULL, and all status and upload
// letters go together.
const char kResetSql[] = "UPDATE Contacts SET QSOFlags = '', QSL_Sent = '', QSL_Rcvd = '', "
                         "LastCardSentFile = '', LastCardSentTimestamp = '' WHERE PriKey = ?";

} // namespace

QString Window1::QSOFlagToStatusText(const QString& flags) const { return modQSOFlags::GetFlagInfo(flags).Text; }

QString Window1::FlagReason(const QString& flags) const { return modQSOFlags::GetFlagInfo(flags).Reason; }

QString Window1::StatusTextToQSOFlag(const QString& statusText) const
{
    return modQSOFlags::StatusTextToQSOFlag(statusText);
}

// Reads the database rather than the list, whose row may be older. A missing contact gets the text
// for empty flags. Database errors are not caught here and reach the caller.
QString Window1::StoredStatusText(qint64 priKey) const
{
    SQLite::Database* db = App().db();
    return db ? QSOFlagToStatusText(ReadQSOFlags(*db, priKey).value_or(QString())) : QString();
}

// Replaces the status letter; an empty flag removes it. True means that no error occurred, not
// that a row was changed: a key without a contact also gives true.
bool Window1::UpdateQSOFlag(qint64 priKey, const QString& flag)
{
    SQLite::Database* db = App().db();
    if (!db)
        return false;
    try {
        {
            // Read and write share one transaction because the new text is derived from the stored
            // one. On an exception the scope ends before the handler runs, so the transaction is
            // not held open behind the message.
            dbwrite::Scope scope(*db);
            const QString stored = ReadQSOFlags(*db, priKey).value_or(QString());
            WriteQSOFlags(*db, priKey, modQSOFlags::WithStatusLetter(stored, flag));
            scope.commit();
        }
        return true;
    } catch (const std::exception& e) {
        ui::Message(QStringLiteral("UpdateQSOFlag failed:\n") + errorText(e));
        return false;
    }
}

// A key below 1 gives false at once, without a message or any access to the database.
bool Window1::SetQSOFlagForPriKey(qint64 priKey, const QString& flag)
{
    return priKey > 0 && UpdateQSOFlag(priKey, flag);
}

// True when the contact holds the letter afterwards, whether added now or present before. Failures
// go to the log and no message is shown.
bool Window1::AddQSOUploadFlag(qint64 priKey, const QString& letter)
{
    SQLite::Database* db = App().db();
    if (!db || priKey < 1 || letter.trimmed().isEmpty())
        return false;
    try {
        dbwrite::Scope scope(*db);
        // Kept as an optional, since a missing contact and one with empty flags look alike once
        // value_or has been applied.
        const std::optional<QString> stored = ReadQSOFlags(*db, priKey);
        const std::optional<QString> added = modQSOFlags::WithUploadLetter(stored.value_or(QString()), letter);
        // Leaves without a commit, which loses nothing because nothing was written.
        if (!added)
            return stored.has_value(); // the contact holds the letter already
        const bool written = WriteQSOFlags(*db, priKey, *added) > 0;
        scope.commit();
        return written;
    } catch (const DbError& e) {
        modLog::TryWrite(QStringLiteral("AddQSOUploadFlag failed for PriKey ") + QString::number(priKey)
                             + QStringLiteral(": ") + errorText(e),
                         true);
        return false;
    }
}

// Only ever sets marks: false for sent or received leaves that column as it is and does not clear
// it. Both marks are stored or neither is.
bool Window1::MarkQSLStatus(qint64 priKey, bool sent, bool received)
{
    SQLite::Database* db = App().db();
    if (!db || priKey < 1)
        return false;
    try {
        dbwrite::Scope scope(*db);
        // Pairs each argument with its own statement, so sent = true and received = false runs
        // just the first UPDATE.
        for (const auto& [wanted, sql] : {std::pair{sent, "UPDATE Contacts SET QSL_Sent = 'Y' WHERE PriKey = ?"},
                                          std::pair{received, "UPDATE Contacts SET QSL_Rcvd = 'Y' WHERE PriKey = ?"}}) {
            if (!wanted)
                continue;
            SQLite::Statement update(*db, sql);
            update.bind(1, static_cast<int64_t>(priKey));
            update.exec();
        }
        // With both arguments false this commits an empty transaction and the result is still
        // true.
        scope.commit();
        return true;
    } catch (const DbError& e) {
        const QString line = QStringLiteral("MarkQSLStatus error: ") + errorText(e);
        std::cerr << line.toStdString() << std::endl;
        modLog::TryWrite(line, true);
        return false;
    }
}

// The checks both resets share. A returned key is at least 1 and the database was open, which is
// why the callers use App().db() without testing it again.
std::optional<qint64> Window1::KeyForReset(const QString& busyMessage)
{
    if (!App().db())
        return std::nullopt;
    // Tested before the selection, so during card processing the user is told of that first,
    // whatever is selected.
    if (mBatchRunning || mIsSending) {
        ui::Message(busyMessage);
        return std::nullopt;
    }
    const std::optional<QList<qint64>> keys = SelectedKeysChecked();
    if (!keys)
        return std::nullopt;
    // No selection and several selected contacts get the same message.
    if (keys->size() != 1) {
        ui::Message(QStringLiteral("Please select exactly one contact for this reset."));
        return std::nullopt;
    }
    if (keys->first() < 1)
        return std::nullopt;
    return keys->first();
}

void Window1::ResetSelectedUploadStatus()
{
    const std::optional<qint64> key =
        KeyForReset(QStringLiteral("Finish or stop card processing before resetting upload status."));
    if (!key)
        return;
    try {
        // Prepared inside the try, so a statement that cannot be prepared is reported like a
        // failed update.
        SQLite::Statement update(*App().db(), kResetSql);
        dbwrite::Scope scope(*App().db());
        update.bind(1, static_cast<int64_t>(*key));
        update.exec();
        scope.commit();
    } catch (const DbError& e) {
        ui::Message(QStringLiteral("Upload-status reset failed:\n") + errorText(e));
        return;
    }
    // Reached only after the commit; a failed reset leaves the list and the process status
    // untouched.
    ReloadContacts();
    UpdateProcessStatus();
}

// Runs the same statement as ResetSelectedUploadStatus and so clears the same five columns; it
// differs in its messages and in confirming success.
void Window1::ResetSelectedQSLStatus()
{
    const std::optional<qint64> key =
        KeyForReset(QStringLiteral("Finish or stop card processing before resetting a contact."));
    if (!key)
        return;
    try {
        SQLite::Database& db = *App().db();
        SQLite::Statement update(db, kResetSql);
        dbwrite::Scope scope(db); // rolled back unless committed
        update.bind(1, static_cast<int64_t>(*key));
        update.exec();
        scope.commit();
    } catch (const DbError& e) {
        ui::Message(QStringLiteral("Reset failed:\n") + errorText(e));
        return;
    }
    ReloadContacts();
    UpdateProcessStatus();
    // Uses the key obtained before the reload, so the message names the contact reset even if the
    // selection has changed since.
    ui::Message(QStringLiteral("QSL and upload status reset for record ") + QString::number(*key)
                + QStringLiteral("."));
}
