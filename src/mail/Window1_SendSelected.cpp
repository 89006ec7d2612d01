// The Send button, the Send E-mail command and the pre-send rules of the
// selected contact.
#include "mainwindow/Window1.h"

#include "core/Ui.h"
#include "core/modLog.h"
#include "core/modSettings.h"
#include "mail/modMailDebug.h"
#include "mainwindow/ConRightPanel.h"
#include "mainwindow/CurrentContact.h"

#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QTimer>

namespace {

const QString kBreak = QStringLiteral("\n");

} // namespace

void Window1::btnSendEmail_Pressed()
{
    // Stop always works; a send in flight blocks a new one.
    if (mBatchRunning) {
        AbortBatchSend(QStringLiteral("Batch aborted by user."));
        return;
    }
    if (mIsSending)
        return;
    // A wait for the list's count that the operator stopped sends nothing.
    const std::optional<qint64> selected = SelectedContactCountChecked();
    if (!selected)
        return;
    if (*selected >= 2)
        StartBatchEmailSend();
    else
        HandleSendEmailAction();
}

void Window1::HandleSendEmailAction()
{
    if (mIsSending)
        return;
    mBatchRunning = false;
    SendCurrentEmail(true);
}

QString Window1::ResolveRecipientEmail()
{
    if (mHasQRZData && mCurrentQRZRec)
        return modMailDebug::NormalizeEmailAddress(mCurrentQRZRec->Useremail);
    return {};
}

void Window1::RecordRefusal(qint64 key, const QString& letter, const QString& historyText)
{
    if (modSettings::TestMode)
        return;
    SetQSOFlagForPriKey(key, letter);
    WriteHistory(historyText, QString(), modSettings::DefaultCardComment);
    // A batch keeps its page: the Status cell changes in place.
    if (mBatchRunning)
        RefreshStatusCell(key);
    else
        ReloadContacts();
}

bool Window1::SendCurrentEmail(bool interactive)
{
    const auto stop = [interactive](const QString& text) {
        if (interactive)
            ui::Message(text);
        return false;
    };

    // A batch's contact whose row a reload took away meanwhile is passed.
    const qint64 key = CurrentContactKey();
    if (key < 1 || (mBatchRunning && ContactRow() < 0))
        return stop(QStringLiteral("No contact is selected."));

    if (key != mQRZLookupPK || CurrentCallsign() != mQRZLookupCall) {
        mHasQRZData = false;
        ConRightPanel1->mHasQRZData = false;
        mCurrentQRZRec.reset();
    }
    if (!mHasQRZData || !mCurrentQRZRec) {
        mBatchRunning = false;
        mBatchWaitingForQRZ = false;
        ConRightPanel1->lblProcessStatus->setText(
            QStringLiteral("Card processing stopped: no successful QRZ lookup."));
        return stop(QStringLiteral("A successful QRZ lookup is required before processing this card.") + kBreak
                    + QStringLiteral("No contact flags were changed by this send attempt."));
    }

    // Decided by the flags as stored: the row may have been read before
    // another program flagged the contact.
    const QString stored = StoredStatusText(key);
    if (!stored.isEmpty())
        return stop(QStringLiteral("This contact is already flagged: ") + FlagReason(StatusTextToQSOFlag(stored))
                    + QStringLiteral(".") + kBreak + kBreak
                    + QStringLiteral("Click the QSO Flag cell, or use Cards > Clear Flag, then send again."));

    // The card and the history describe this contact: a batch's, whatever
    // card a reload showed meanwhile.
    LoadContactFromRow(ContactRow());

    const QString recipient = ResolveRecipientEmail();
    if (recipient.isEmpty()) {
        RecordRefusal(key, QStringLiteral("1"), QStringLiteral("No-Email"));
        return stop(QStringLiteral("No recipient email address is available for the selected contact."));
    }
    if (IsBlacklisted(GlobalVariables::Callsign)) {
        RecordRefusal(key, QStringLiteral("2"), QStringLiteral("Blacklisted"));
        return stop(QStringLiteral("This callsign is in your blacklist."));
    }
    const QString qslInfo = mCurrentQRZRec->Userqslmgr.trimmed().toUpper();
    if (qslInfo.contains(QLatin1String("VIDIDUR")) || qslInfo.contains(QLatin1String("NOEQSL"))) {
        RecordRefusal(key, QStringLiteral("4"), QStringLiteral("VIDIDUR or NOEQSL On QRZ"));
        return stop(QStringLiteral("QRZ indicates this station does not want QSO confirmation emails."));
    }

    // The card is drawn and the message composed now, for this contact; the
    // card's file is written on a worker thread and the send goes on once it
    // is there. Until its end the send counts as in flight.
    const QImage picture = RenderCurrentCardPicture();
    if (picture.isNull())
        return stop(QStringLiteral("Card image could not be found."));
    const QString card = ManagedCardFile();
    PendingCard pending{key, recipient, card, ComposeCardMail(), interactive, mBatchRunning};
    mIsSending = true;
    SavePictureAsJPGThen(picture, card, [this, pending](bool written) { SendWithCardFile(pending, written); });
    return true;
}

void Window1::SendWithCardFile(const PendingCard& p, bool written)
{
    mIsSending = false;
    // Stop pressed while the card was written: that card is not sent.
    if (p.inBatch && !mBatchRunning)
        return;
    const auto stop = [&](const QString& text) {
        if (p.interactive)
            ui::Message(text);
        SendStoppedBeforeHandOver();
    };
    if (!written || !QFileInfo::exists(p.card))
        return stop(QStringLiteral("Card image could not be found."));

    if (modSettings::ResendHoldoffDays >= 1) {
        if (const auto days = ResendHoldOffDays(p.key)) {
            RecordRefusal(p.key, QStringLiteral("5"), QStringLiteral("Hold-Off"));
            return stop(QStringLiteral("E-mail was already sent recently (") + QString::number(*days, 'f', 1)
                        + QStringLiteral(" days ago).") + kBreak + kBreak + QStringLiteral("Hold-off is set to ")
                        + QString::number(modSettings::ResendHoldoffDays) + QStringLiteral(" days."));
        }
    }

    // Remembered only for a send that is about to start.
    mPendingSentPriKey = p.key;
    mPendingRealRecipient = p.recipient;
    if (SendOneEmail(p.recipient, p.card, p.mail))
        return;

    mBatchRunning = false;
    mBatchWaitingForQRZ = false;
    mBatchMode = false;
    StopBatchTimers();
    mPendingSentPriKey = 0;
    mPendingRealRecipient.clear();
    mPendingActualRecipient.clear();
    mIsSending = false;
    SetSendUIBusy(false);
    UpdateSendButtonCaption();
    ConRightPanel1->lblProcessStatus->setText(QStringLiteral("Card processing stopped: email send did not start."));
    SendStoppedBeforeHandOver();
}

void Window1::SendStoppedBeforeHandOver()
{
    // What the callers of a send that returns false do: the batch takes its
    // next contact, a one-time test ends.
    if (mBatchRunning) {
        ++mBatchCurrentIndex;
        QueueNextBatchRecord();
    }
    EndOneTimeTest();
}
