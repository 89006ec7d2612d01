// The SMTP send of one card e-mail and the handling of its one result.
#include "mainwindow/Window1.h"

#include "core/App.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "core/modSettings.h"
#include "database/WriteScope.h"
#include "mail/MailMessage.h"
#include "mail/SmtpClient.h"
#include "mail/SmtpErrors.h"
#include "mail/modMailDebug.h"
#include "mainwindow/ConRightPanel.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <optional>

namespace {

const QString kBreak = QStringLiteral("\n");

} // namespace

// Checks the settings and addresses, then hands one mail to a new client. False means nothing was
// started and the operator has been told. True means the outcome goes through the MailSocket_
// handlers: later for a real send, but already before the return in offline mode.
bool Window1::SendOneEmail(const QString& recipient, const QString& attachment, const std::optional<CardMail>& composed)
{
    if (modSettings::TestMode)
        modLog::Write(QStringLiteral("Send One Email."));
    const QString r = recipient.trimmed();
    if (r.isEmpty()) {
        ui::Message(QStringLiteral("No recipient email address is available."));
        return false;
    }
    if (modSettings::EmailSMTPServer.trimmed().isEmpty()) {
        ui::Message(QStringLiteral("SMTP server is blank in Setup."));
        return false;
    }
    // SmtpClient would take an empty username as "no login", but card mail insists on one, so a
    // blank is refused here.
    if (modSettings::EmailUsername.trimmed().isEmpty()) {
        ui::Message(QStringLiteral("Email username is blank in Setup."));
        return false;
    }
    // Trimmed only to see whether it is blank; the password itself is handed over unchanged
    // further down.
    if (modSettings::EmailPassword.trimmed().isEmpty()) {
        ui::Message(QStringLiteral("Email password is blank in Setup."));
        return false;
    }
    const QString from = modSettings::FromEmail.trimmed();
    if (from.isEmpty()) {
        ui::Message(QStringLiteral("From Email is blank in Setup."));
        return false;
    }
    // The sender goes into the envelope and the headers as it stands.
    if (!mail::IsHeaderSafeAddress(from)) {
        ui::Message(QStringLiteral("From Email is not a valid address in Setup."));
        return false;
    }

    // In test mode the mail goes to the test address, yet the contact's own address was still
    // required above. Both are kept, so that the log and the success box can name the intended
    // recipient next to the actual one.
    const QString actual = modSettings::TestMode ? modSettings::TestModeEmail.trimmed() : r;
    mPendingActualRecipient = actual;
    const QString address = modMailDebug::NormalizeEmailAddress(actual);
    if (!modMailDebug::IsValidEmailAddress(address) || !mail::IsHeaderSafeAddress(address)) {
        mIsSending = false;
        SetSendUIBusy(false);
        ui::Message(QStringLiteral("Invalid recipient email address:") + kBreak + address);
        return false;
    }
    mPendingRealRecipient = r;

    if (mOfflineMode) {
        modLog::Write(QStringLiteral("Offline mode active - simulating MailSent"), true);
        // The delivery and the flag are set first because the handler called here consumes both.
        // When it returns, the pending send is taken and mIsSending is false again, although this
        // function still returns true.
        mPendingDelivery = composed ? composed->delivery : CurrentDelivery();
        mIsSending = true;
        MailSocket_MailSent(nullptr);
        return true;
    }

    // EnsureMailSocket overwrites the pointer without looking at it, so the previous client has to
    // be released first. A signal that one still has queued is then ignored, as its sender no
    // longer equals mMailSocket.
    DropMailSocket();
    EnsureMailSocket();
    mMailSocket->port = modSettings::EmailSMTPPort;
    mMailSocket->security = mail::SecurityFromSetting(modSettings::EmailSMTPSecurity);
    mMailSocket->host = modSettings::EmailSMTPServer.trimmed();
    mMailSocket->username = modSettings::EmailUsername.trimmed();
    mMailSocket->password = modSettings::EmailPassword; // as stored: blanks may belong to it

    mail::Message message;
    message.from = from;
    modLog::Write(QStringLiteral("SEND DEBUG actual=[") + address + QStringLiteral("] intended=[")
                      + mPendingRealRecipient + QStringLiteral("]"),
                  true);
    message.to = address;
    // A mail composed beforehand is sent with the delivery data captured along with it; otherwise
    // both are built now from the contact currently shown.
    const CardMail mail = composed ? *composed : ComposeCardMail();
    message.subject = mail.subject;
    message.html = mail.html;
    message.plain = mail.plain;
    if (!attachment.isEmpty() && QFileInfo::exists(attachment)) {
        QFile file(attachment);
        if (file.open(QIODevice::ReadOnly))
            message.attachments << mail::Attachment{file.readAll(), QFileInfo(attachment).fileName(),
                                                    QStringLiteral("image/jpeg")};
    }
    mMailSocket->setMessage(message);
    mPendingDelivery = mail.delivery;
    // When start() returns false no signal will come, so the handlers' cleanup has to be done
    // here.
    if (!mMailSocket->start()) {
        const QString why = mMailSocket->errorText();
        DropMailSocket();
        mIsSending = false;
        SetSendUIBusy(false);
        modLog::Write(QStringLiteral("SMTP client did not start: ") + why, true);
        ui::Message(QStringLiteral("SMTP error:") + kBreak + why);
        return false;
    }
    // Setting this after start() is early enough: the outcome is queued to this thread and can't
    // arrive before control is back in the event loop.
    mIsSending = true;
    return true;
}

// Expects mMailSocket to have been dropped already. Each connection passes the sending client on,
// which lets the handlers tell the current client from one replaced since.
void Window1::EnsureMailSocket()
{
    mMailSocket = new mail::SmtpClient(this);
    connect(mMailSocket, &mail::SmtpClient::sent, this, [this](mail::SmtpClient* c) { MailSocket_MailSent(c); });
    connect(mMailSocket, &mail::SmtpClient::serverError, this,
            [this](mail::SmtpClient* c, int code, const QString& text) {
                // The subject is a reference into the client's own message. It stays valid through
                // the handler, even after DropMailSocket, because the client is deleted only
                // later.
                MailSocket_ServerError(c, code, text, c->message().subject);
            });
    connect(mMailSocket, &mail::SmtpClient::error, this,
            [this](mail::SmtpClient* c, const QString& text, int number) { MailSocket_Error(c, true, text, number); });
}

// Clearing the pointer is what makes the handlers deaf to this client at once; the object itself
// goes when the event loop next gets to it. Calling this with no client is harmless.
void Window1::DropMailSocket()
{
    if (mMailSocket)
        mMailSocket->deleteLater(); // never from inside its own signal
    mMailSocket = nullptr;
}

// Moves the pending fields out and resets them, so one send can be recorded only once: a second
// call would yield key 0, which MailSocket_MailSent doesn't record. The error handlers call it
// just for the reset and discard the result.
Window1::PendingSend Window1::TakePendingSend()
{
    PendingSend p;
    p.key = mPendingSentPriKey;
    p.realRecipient = mPendingRealRecipient;
    p.actualRecipient = mPendingActualRecipient;
    p.delivery = mPendingDelivery;
    mPendingSentPriKey = 0;
    mPendingRealRecipient.clear();
    mPendingActualRecipient.clear();
    mPendingDelivery = {};
    return p;
}

Window1::DeliveryRecord Window1::CurrentDelivery()
{
    // What the delivery records describes the contact as it was sent, not
    // whatever row is selected when the server answers.
    return {CurrentCardFileName, CurrentHistoryContact(modSettings::DefaultCardComment)};
}

Window1::CardMail Window1::ComposeCardMail()
{
    CardMail mail;
    mail.subject = BuildFinalEmailSubject();
    mail.html = BuildFinalEmailBody(PlaceholderMode::Html);
    // The plain text comes from the body with its values unescaped.
    mail.plain = HtmlToPlainText(BuildFinalEmailBody(PlaceholderMode::Plain));
    // The cleaning pass covers all three texts before the ASCII pass begins, so the second works
    // on text that is already cleaned.
    for (QString* t : {&mail.subject, &mail.html, &mail.plain})
        *t = CleanSpecialChars(*t);
    for (QString* t : {&mail.subject, &mail.html, &mail.plain})
        *t = MakeEmailAsciiSafe(*t);
    mail.delivery = CurrentDelivery();
    return mail;
}

// Uses only what was captured with the send, never the current row. If the group can't be opened,
// the two updates still run, each on its own; if the commit fails, that is logged and the history
// entry is still written.
void Window1::RecordDelivery(const PendingSend& p)
{
    // The flag and the send record go to disk in one commit: a batch then
    // waits for the disk once per card, not twice.
    std::optional<dbwrite::Scope> grouped;
    if (SQLite::Database* db = App().db()) {
        try {
            grouped.emplace(*db);
        } catch (const SQLite::Exception& e) {
            modLog::Write(QStringLiteral("Could not group the delivery record: ") + QString::fromUtf8(e.what()));
        }
    }
    SetQSOFlagForPriKey(p.key, QStringLiteral("M"));
    UpdateSendMetadataForPriKey(p.key, p.delivery.backgroundFileName);
    if (grouped) {
        try {
            grouped->commit();
        } catch (const SQLite::Exception& e) {
            modLog::Write(QStringLiteral("Could not store the delivery record: ") + QString::fromUtf8(e.what()), true);
        }
        // Ends the scope here, so the history entry below is written outside the group.
        grouped.reset();
    }
    WriteHistory(p.delivery.history, QStringLiteral("Mailed"), p.realRecipient);
}

// The order matters: the pending send is taken, the client dropped and the delivery stored before
// the batch moves on or a box appears. Anything that starts another send from there finds the
// shared fields free.
void Window1::MailSocket_MailSent(mail::SmtpClient* sender)
{
    // Only the current client's event counts; off-line, only the simulation's.
    const bool simulated = sender == nullptr && mOfflineMode;
    if (!simulated && (sender == nullptr || sender != mMailSocket))
        return;
    if (modSettings::TestMode) {
        modLog::Write(QStringLiteral("MailSocket_MailSent fired"));
        modLog::Write(QStringLiteral("Reported sent to actual recipient: ") + mPendingActualRecipient);
        modLog::Write(QStringLiteral("Reported intended recipient: ") + mPendingRealRecipient);
        modLog::Write(QStringLiteral("=== SMTP SEND END: SUCCESS CALLBACK ==="));
    }
    // The pending send is taken whole before anything can show a box.
    const PendingSend p = TakePendingSend();
    mIsSending = false;
    DropMailSocket();
    // A test mail went to the test address, so nothing is stored for the contact. A send without a
    // contact key (0) is not recorded either.
    if (modSettings::TestMode)
        modLog::Write(QStringLiteral("Mail successfully sent to ") + p.actualRecipient + QStringLiteral(" instead of ")
                          + p.realRecipient,
                      true);
    else if (p.key > 0)
        RecordDelivery(p);
    SetSendUIBusy(false);
    // A running batch takes over here. It updates just the one row, and FinishBatchSend reloads
    // the list once at the end instead of after each card.
    if (mBatchRunning) {
        BatchCardDelivered(p.key);
        return;
    }
    ReloadContacts();
    if (modSettings::TestMode)
        ui::Message(QStringLiteral("Test e-mail sent successfully.") + kBreak + kBreak
                    + QStringLiteral("Actual recipient used: ") + p.actualRecipient + kBreak
                    + QStringLiteral("Intended recipient: ") + p.realRecipient);
    // Comes last because it puts TestMode back: restored any earlier, the check above would no
    // longer see the test and its box would not appear.
    EndOneTimeTest();
}

void Window1::MailSocket_ServerError(mail::SmtpClient* sender, int code, const QString& text, const QString& subject)
{
    if (sender == nullptr || sender != mMailSocket)
        return;
    modLog::Write(QStringLiteral("MailSocket_ServerError fired"), true);
    modLog::Write(QStringLiteral("Server ErrorID: ") + QString::number(code), true);
    modLog::Write(QStringLiteral("Server ErrorMessage: ") + text, true);
    modLog::Write(QStringLiteral("ServerError Subject: ") + subject, true);
    modLog::Write(QStringLiteral("=== SMTP SEND END: SERVER ERROR CALLBACK ==="), true);
    // Taken only to clear it: a refused mail leaves no flag, send record or history entry.
    TakePendingSend();
    DropMailSocket();
    mIsSending = false;
    // During a batch this still sets the caption to "Stop", as mBatchRunning is true until
    // HandleSMTPErrorMessage clears it and puts "Send" back.
    SetSendUIBusy(false);
    HandleSMTPErrorMessage(text);
    EndOneTimeTest();
}

void Window1::MailSocket_Error(mail::SmtpClient* sender, bool hasError, const QString& message, int number)
{
    if (sender == nullptr || sender != mMailSocket)
        return;
    modLog::Write(QStringLiteral("MailSocket_Error fired"), true);
    if (hasError) {
        modLog::Write(QStringLiteral("SMTP RuntimeException message: ") + message, true);
        modLog::Write(QStringLiteral("SMTP RuntimeException code: ") + QString::number(number), true);
    }
    modLog::Write(QStringLiteral("=== SMTP SEND END: ERROR CALLBACK ==="), true);
    TakePendingSend();
    DropMailSocket();
    mIsSending = false;
    SetSendUIBusy(false);
    QString failure = QStringLiteral("Unknown SMTP error.");
    // Prefers the client's own text. If that is blank, the number stands in, so 28 with an empty
    // message gives "SMTP error code: 28".
    if (hasError) {
        failure = message.trimmed();
        if (failure.isEmpty())
            failure = QStringLiteral("SMTP error code: ") + QString::number(number);
    }
    HandleSMTPErrorMessage(failure);
    EndOneTimeTest();
}

// Both error handlers end here, so one failed mail stops a whole batch instead of moving to the
// next contact. The queue and index are left as they are; StartBatchEmailSend resets them before
// the next run.
void Window1::HandleSMTPErrorMessage(const QString& text)
{
    mBatchRunning = false;
    mBatchWaitingForQRZ = false;
    StopBatchTimers();
    UpdateSendButtonCaption();
    ConRightPanel1->lblProcessStatus->setText(QStringLiteral("Batch stopped: email delivery failed."));
    // SmtpErrorMessage expects text that has been cleaned, and with an empty reply this step
    // supplies the wording.
    const QString cleaned = mail::CleanSmtpErrorText(text);
    if (modSettings::TestMode)
        modLog::Write(QStringLiteral("SMTP error detail: ") + cleaned);
    ui::Message(mail::SmtpErrorMessage(cleaned));
}

// The argument is ignored: the button stays enabled during a send, so a batch can be stopped with
// it. Its caption depends on mBatchRunning alone, so change that flag before calling this.
void Window1::SetSendUIBusy(bool)
{
    btnSendEmail->setEnabled(true);
    if (mBatchRunning)
        btnSendEmail->setText(QStringLiteral("Stop"));
    else
        UpdateSendButtonCaption();
}

void Window1::UpdateSendButtonCaption() { btnSendEmail->setText(QStringLiteral("Send")); }

// Does nothing unless a one-time test is active, so ordinary sends can't overwrite TestMode with a
// stale saved value. Each of the three result handlers calls it, so the mode is restored after a
// failure too.
void Window1::EndOneTimeTest()
{
    if (!mOneTimeTestActive)
        return;
    modSettings::TestMode = mSavedTestMode;
    mOneTimeTestActive = false;
}
