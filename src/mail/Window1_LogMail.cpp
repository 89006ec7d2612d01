// Logs > Send Log File: the debug log to the support address, with the
// operator's own SMTP settings and a client of its own.
#include "mainwindow/Window1.h"

#include "core/Errors.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "core/modSettings.h"
#include "mail/MailConfig.h"
#include "mail/SmtpClient.h"
#include "mainwindow/UpdateCheck.h"

#include <QFile>
#include <QFileInfo>
#include <stdexcept>

void Window1::SendLogFile()
{
    const QString logFile = modLog::GetLogFile();
    if (logFile.isEmpty() || !QFileInfo::exists(logFile)) {
        ui::Message(QStringLiteral("Log file not found."));
        return;
    }
    ui::OpenPath(logFile);
    SendLogViaSMTP(logFile);
}

// Builds the mail, starts it and returns without waiting for the server. Failures before the
// client exists leave as an exception; later ones are caught below and lead to the manual way.
void Window1::SendLogViaSMTP(const QString& logFile)
{
    QString call = modSettings::UserCallsign.trimmed();
    // A blank callsign still gives a complete subject and body, with UNKNOWN in its place.
    if (call.isEmpty())
        call = QStringLiteral("UNKNOWN");
    const QString platform = QStringLiteral("Linux");
    const QString lineEnd = QStringLiteral("\r\n");

    mail::Message message;
    message.from = modSettings::FromEmail.trimmed();
    message.to = mail::SupportAddress();
    message.subject = QStringLiteral("Orvandel Log - ") + call + QStringLiteral(" - ") + platform;
    message.plain = QStringLiteral("Attached is the log file.") + lineEnd + lineEnd + QStringLiteral("Callsign: ")
        + call + lineEnd + QStringLiteral("Platform: ") + platform + lineEnd + QStringLiteral("Version: ")
        + UpdateCheck::ProgramVersion() + lineEnd;
    // The attachment is the log as it is now, before this send writes to it.
    QFile file(logFile);
    // Thrown before the client is created and outside the try block, so there is nothing to
    // release and the caller gets the exception.
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(int(file.error()), QStringLiteral("Could not read the log file: ") + file.errorString());
    message.attachments << mail::Attachment{file.readAll(), QFileInfo(logFile).fileName(),
                                            QStringLiteral("text/plain")};
    file.close();

    // Lives until its one signal; the outcome goes to the log only.
    auto* client = new mail::SmtpClient(this);
    client->host = modSettings::EmailSMTPServer.trimmed();
    client->port = modSettings::EmailSMTPPort;
    client->username = modSettings::EmailUsername.trimmed();
    client->password = modSettings::EmailPassword;
    client->security = mail::SecurityFromSetting(modSettings::EmailSMTPSecurity);
    client->setMessage(message);
    // Shared by the three outcomes. The client is captured by pointer and stays valid because
    // exactly one signal leaves it. It is released with deleteLater() since this runs inside that
    // very signal, where a direct delete would destroy the sender under its own feet.
    const auto done = [client](const QString& line) {
        modLog::TryWrite(line, true);
        client->deleteLater();
    };
    connect(client, &mail::SmtpClient::sent, client, [done] { done(QStringLiteral("Log file sent.")); });
    connect(client, &mail::SmtpClient::serverError, client, [done](mail::SmtpClient*, int code, const QString& text) {
        done(QStringLiteral("Log file not sent: server replied %1 %2").arg(code).arg(text));
    });
    connect(client, &mail::SmtpClient::error, client, [done](mail::SmtpClient*, const QString& text, int number) {
        done(QStringLiteral("Log file not sent: %1 (%2)").arg(text).arg(number));
    });

    // A missing support address and a client that can't be set up both end in the one catch block.
    // No signal follows a failed start(), so done never runs and the client has to be released
    // there.
    try {
        modLog::Write(QStringLiteral("Sending log file..."), true);
        if (message.to.isEmpty())
            throw std::runtime_error("this build has no support address");
        if (!client->start())
            throw std::runtime_error(client->errorText().toStdString());
        // At this point the transfer has only been started, so the text claims an attempt, not a
        // delivery.
        ui::Message(QStringLiteral("Attempted to send log email."));
    } catch (const std::exception& e) {
        modLog::TryWrite(QStringLiteral("Log mail did not start: ") + QString::fromStdString(e.what()), true);
        client->deleteLater();
        ui::Message(QStringLiteral("Could not send log email.") + QLatin1Char('\n')
                    + QStringLiteral("The log file will be opened so you can attach it manually."));
        ui::OpenPath(logFile);
    }
}
