// The batch send: the selected rows of the loaded page, one contact after
// another through single-shot timers, each looked up before its send.
#include "mainwindow/Window1.h"

#include "core/App.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "core/modSettings.h"
#include "mainwindow/ConRightPanel.h"
#include "mainwindow/ContactListModel.h"
#include "mainwindow/ContactListView.h"
#include "mainwindow/CurrentContact.h"

#include <QLabel>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <QPushButton>
#include <QTimer>

namespace {

// The two columns of the contact list that RefreshStatusCell rewrites; both are derived from the
// same stored flags.
constexpr int kStatusColumn = 6;
constexpr int kFlagsColumn = 19;
// A lookup that has not answered by then never will.
constexpr int kLookupWatchdogMs = 130000;

QTimer* SingleShot(QObject* parent)
{
    auto* t = new QTimer(parent);
    t->setSingleShot(true);
    return t;
}

} // namespace

// Starts at 130000 ms (130 seconds) and is a plain variable, read anew on each start of the
// watchdog, so a changed value counts from the next lookup.
int Window1::sBatchLookupWatchdogMs = kLookupWatchdogMs;

void Window1::StartBatchEmailSend()
{
    // A single send and a batch share mMailSocket and the mPending fields, so a batch can't start
    // while either is under way.
    if (mBatchRunning || mIsSending)
        return;
    mBatchQueue.clear();
    mBatchCurrentIndex = 0;
    mBatchSentSinceDelay = 0;
    mBatchSkipped = 0;
    if (modSettings::TestMode)
        modLog::Write(QStringLiteral("Building batch e-mail queue.."));
    BuildBatchQueue();
    if (modSettings::TestMode)
        modLog::Write(QStringLiteral("Finished building batch e-mail queue.."));
    // Returns before mBatchRunning is set, so an empty selection leaves the button and the status
    // label as they were.
    if (mBatchQueue.isEmpty()) {
        ui::Message(QStringLiteral("Select one or more contacts first."));
        return;
    }
    mBatchRunning = true;
    btnSendEmail->setText(QStringLiteral("Stop"));
    ConRightPanel1->lblProcessStatus->setText(QStringLiteral("Starting batch..."));
    btnSendEmail->setEnabled(true);
    QueueNextBatchRecord();
}

void Window1::BuildBatchQueue()
{
    mBatchQueue.clear();
    mBatchCurrentIndex = 0;
    mBatchSentSinceDelay = 0;
    // The selected rows of the page loaded, as the selection has them now,
    // and only contacts the search still keeps: a select-all's rows read
    // before another program's write may show contacts since deleted or
    // edited out of it.
    mBatchQueue = SelectedHeldKeys();
}

// Each step to the next contact goes through a 1 ms timer instead of a direct call. Control
// returns to the event loop in between, so a long run of skipped contacts neither deepens the call
// stack nor keeps the Stop button from being served. The index must be moved on before this is
// called, or the same contact comes up again.
void Window1::QueueNextBatchRecord()
{
    if (!mBatchRunning)
        return;
    if (modSettings::TestMode)
        modLog::Write(QStringLiteral("Queue Next Batch Record."));
    if (mBatchLookupWatchdog)
        mBatchLookupWatchdog->stop();
    if (!mBatchContinueTimer) {
        mBatchContinueTimer = SingleShot(this);
        connect(mBatchContinueTimer, &QTimer::timeout, this, [this] { BatchContinueTimerAction(); });
    }
    mBatchContinueTimer->stop();
    mBatchContinueTimer->start(1);
}

void Window1::BatchContinueTimerAction()
{
    if (mBatchRunning)
        SendNextBatchRecord();
}

void Window1::SendNextBatchRecord()
{
    if (!mBatchRunning)
        return;
    // The index is zero-based: with three keys queued, 0, 1 and 2 are worked on and 3 ends the
    // batch.
    if (mBatchCurrentIndex >= mBatchQueue.size()) {
        FinishBatchSend();
        return;
    }
    const qint64 key = mBatchQueue.at(mBatchCurrentIndex);
    // What the previous contact's lookup left is cleared first, so it can't be taken for this
    // contact's data.
    mHasQRZData = false;
    ConRightPanel1->mHasQRZData = false;
    ClearCurrentQRZRecord();
    ConRightPanel1->lblUserEmail->clear();

    // The contact worked on is shown (the current row and contact, its
    // card); the selection stays what the operator selected.
    const int row = lbContacts->contactModel()->findKey(key);
    if (row < 0) {
        // The list no longer holds it: skipped, and said so at the end.
        modLog::Write(QStringLiteral("Batch: contact %1 is not in the list; skipped.").arg(key), true);
        ++mBatchSkipped;
        ++mBatchCurrentIndex;
        QueueNextBatchRecord();
        return;
    }
    lbContacts->setCurrentRow(row);
    UpdateContactFromRow(row);
    ConRightPanel1->lblProcessStatus->setText(
        QStringLiteral("Processing %1 of %2").arg(mBatchCurrentIndex + 1).arg(mBatchQueue.size()));
    const QString call = GlobalVariables::Callsign.trimmed();
    if (call.isEmpty()) {
        ++mBatchCurrentIndex;
        QueueNextBatchRecord();
        return;
    }
    // Set before the lookup starts, because BatchLookupSucceeded and BatchLookupNotFound drop a
    // result that comes while it is false.
    mBatchWaitingForQRZ = true;
    RestartBatchLookupWatchdog();
    StartQRZLookupForBatch(call);
}

void Window1::RestartBatchLookupWatchdog()
{
    if (!mBatchLookupWatchdog) {
        mBatchLookupWatchdog = SingleShot(this);
        connect(mBatchLookupWatchdog, &QTimer::timeout, this, [this] { BatchLookupWatchdogAction(); });
    }
    // Starting a timer that already runs restarts it, so each contact gets the full wait.
    mBatchLookupWatchdog->start(sBatchLookupWatchdogMs);
}

void Window1::BatchLookupWatchdogAction()
{
    if (mBatchRunning && mBatchWaitingForQRZ)
        BatchLookupFailed(QStringLiteral("No lookup result arrived."));
}

// The waiting flag is cleared before the send, so a second result for the same contact is ignored.
// When SendCurrentEmail returns false, the index moves on here; otherwise BatchCardDelivered moves
// it once the mail is accepted, and an SMTP failure ends the batch in HandleSMTPErrorMessage.
void Window1::BatchLookupSucceeded()
{
    if (!mBatchWaitingForQRZ)
        return;
    mBatchWaitingForQRZ = false;
    if (mBatchLookupWatchdog)
        mBatchLookupWatchdog->stop();
    if (mBatchRunning && !SendCurrentEmail(false)) {
        ++mBatchCurrentIndex;
        QueueNextBatchRecord();
    }
}

void Window1::BatchLookupNotFound()
{
    if (!mBatchRunning || !mBatchWaitingForQRZ)
        return;
    mBatchWaitingForQRZ = false;
    if (mBatchLookupWatchdog)
        mBatchLookupWatchdog->stop();
    // In test mode the contact's stored status stays untouched; the batch still moves on.
    if (!modSettings::TestMode) {
        MarkNotFoundForBatch(mQRZLookupPK);
        RefreshStatusCell(mQRZLookupPK);
    }
    modLog::Write(QStringLiteral("QRZ not found; batch continuing: ") + mQRZLookupCall, true);
    ++mBatchCurrentIndex;
    QueueNextBatchRecord();
}

// Unlike a contact that was not found, a failed lookup ends the whole batch and leaves the contact
// unmarked. The batch is aborted before the box appears, so none of its timers is still running
// while the operator reads it.
void Window1::BatchLookupFailed(const QString& failure)
{
    modLog::Write(QStringLiteral("QRZ lookup failed: ") + failure, true);
    AbortBatchSend(QStringLiteral("Processing stopped: QRZ lookup failed."));
    ui::Message(failure + QStringLiteral("\n\n")
                + QStringLiteral("Processing stopped. No No-Email status was assigned for this failure."));
}

// Called from MailSocket_MailSent after the delivery has been recorded, so the cell is refilled
// from the flags now stored. Only accepted cards reach this point, which is why skipped contacts
// don't count towards the pause.
void Window1::BatchCardDelivered(qint64 key)
{
    RefreshStatusCell(key);
    ++mBatchCurrentIndex;
    ++mBatchSentSinceDelay;
    const int n = modSettings::CardsBeforeDelay;
    const int s = modSettings::DelaySeconds;
    // A zero in either setting turns the pause off. With 10 cards and 30 seconds, the tenth
    // delivery resets the counter and starts a 30000 ms timer, and the next contact is queued when
    // that fires.
    if (n > 0 && s > 0 && mBatchSentSinceDelay >= n) {
        mBatchSentSinceDelay = 0;
        if (!mBatchDelayTimer) {
            mBatchDelayTimer = SingleShot(this);
            connect(mBatchDelayTimer, &QTimer::timeout, this, [this] { BatchDelayTimerAction(); });
        }
        mBatchDelayTimer->stop();
        mBatchDelayTimer->start(s * 1000);
        ConRightPanel1->lblProcessStatus->setText(QStringLiteral("Pausing %1 seconds...").arg(s));
        return;
    }
    QueueNextBatchRecord();
}

void Window1::BatchDelayTimerAction()
{
    if (mBatchRunning)
        QueueNextBatchRecord();
}

void Window1::StopBatchTimers()
{
    // Each timer is created on first use, so a pointer may still be null here.
    for (QTimer* t : {mBatchContinueTimer, mBatchDelayTimer, mBatchLookupWatchdog})
        if (t)
            t->stop();
}

void Window1::FinishBatchSend()
{
    // Copied before the counter is reset, since the closing message needs it. The batch state is
    // cleared before the list is reloaded and the box shown, so both already see an idle window.
    const int skipped = mBatchSkipped;
    mBatchWaitingForQRZ = false;
    StopBatchTimers();
    mBatchRunning = false;
    mBatchCurrentIndex = 0;
    mBatchSentSinceDelay = 0;
    mBatchSkipped = 0;
    mBatchQueue.clear();
    btnSendEmail->setEnabled(true);
    btnSendEmail->setText(QStringLiteral("Send"));
    ConRightPanel1->lblProcessStatus->setText(QStringLiteral("Batch complete"));
    ReloadContacts();
    QString text = QStringLiteral("Batch send complete.");
    if (skipped > 0)
        text += QStringLiteral("\n\n%1 selected contacts were skipped.").arg(skipped);
    ui::Message(text);
}

// Clears the same state as FinishBatchSend, and the current lookup's key and call as well, but
// doesn't reload the list or show a box: the caller does the telling.
void Window1::AbortBatchSend(const QString& reason)
{
    modLog::Write(reason, true);
    mBatchRunning = false;
    mBatchWaitingForQRZ = false;
    mBatchQueue.clear();
    mBatchCurrentIndex = 0;
    mBatchSentSinceDelay = 0;
    mBatchSkipped = 0;
    StopBatchTimers();
    mQRZLookupPK = 0;
    mQRZLookupCall.clear();
    btnSendEmail->setEnabled(true);
    btnSendEmail->setText(QStringLiteral("Send"));
    ConRightPanel1->lblProcessStatus->setText(reason);
}

namespace {

// Gives an empty string alike for no open database, no such contact and a NULL column, so callers
// can't tell these apart.
QString StoredQSOFlags(qint64 key)
{
    SQLite::Database* db = App().db();
    if (!db)
        return {};
    SQLite::Statement q(*db, "SELECT QSOFlags FROM Contacts WHERE PriKey = ?");
    q.bind(1, static_cast<int64_t>(key));
    if (!q.executeStep() || q.getColumn(0).isNull())
        return {};
    return QString::fromStdString(q.getColumn(0).getString());
}

} // namespace

// Finds the row by its key, not by position, so a list reordered since the send is handled. A key
// the list doesn't hold changes nothing and costs no query.
void Window1::RefreshStatusCell(qint64 key)
{
    for (int r = 0; r < lbContacts->rowCount(); ++r) {
        if (lbContacts->rowTag(r) != key)
            continue;
        const QString flags = StoredQSOFlags(key);
        lbContacts->setCellText(r, kFlagsColumn, flags);
        lbContacts->setCellText(r, kStatusColumn, QSOFlagToStatusText(flags));
        return;
    }
}
