#pragma once
// One SMTP client per message. The transfer runs on a thread of its own
// (libcurl's SMTP waits for replies in blocking loops, QUIT included), so the
// owning thread never waits for a server. Exactly one of sent(),
// serverError() or error() leaves each started client, always queued to the
// client's thread: never inside start(). sent() leaves as soon as the server
// has accepted the message; the QUIT that follows, and the closing, happen on
// the transfer's thread and are given a few seconds at most.
#include "mail/MailMessage.h"

#include <QObject>
#include <QString>
#include <memory>

namespace mail {

enum class Security {
    StartTlsRequired, // plain connect, STARTTLS or fail before login
    StartTlsIfOffered, // plain connect, upgrade when the server offers it
    ImplicitTls,      // TLS from the first byte
};

// "SSLTLS" → implicit TLS, "NONE" → STARTTLS when offered, every other value
// → STARTTLS required (read trimmed, in any case).
Security SecurityFromSetting(const QString& setting);

struct SmtpTransfer;

class SmtpClient : public QObject {
    Q_OBJECT

public:
    explicit SmtpClient(QObject* parent = nullptr);
    // A transfer whose outcome is not known yet is stopped (no signal
    // follows); one whose outcome has left finishes its QUIT on its own.
    ~SmtpClient() override;

    QString host;
    int port = 587;
    QString username; // empty: no login
    QString password;
    Security security = Security::StartTlsRequired;

    void setMessage(const Message& message) { mMessage = message; }
    const Message& message() const { return mMessage; }

    // Starts the transfer; false when it could not be set up (then no signal
    // follows and errorText() says why).
    bool start();
    QString errorText() const { return mStartError; }

    // Transfers whose thread still runs (QUIT and closing included).
    static int ActiveTransfers();
    // Stops every transfer (nothing more is reported) and waits up to waitMs
    // for their threads to end; true when all have. The program's exit does
    // this with a few seconds' wait.
    static bool StopAllTransfers(int waitMs);

    // Tests only: trust this CA file in place of the system's; shorter
    // connect, reply (also the stall limit) and QUIT waits (0 restores the
    // default of each).
    static void SetCaFileForTesting(const QString& file);
    static void SetTimeoutsForTesting(int connectMs, int replySeconds, int quitMs = 0);

Q_SIGNALS:
    void sent(mail::SmtpClient* client);
    // The code (≥ 400) and lines, CR LF between them, of the server's reply
    // that refused the message or an earlier command.
    void serverError(mail::SmtpClient* client, int code, const QString& text);
    // The failure's text and its CURLcode.
    void error(mail::SmtpClient* client, const QString& message, int number);

private:
    std::shared_ptr<SmtpTransfer> d;
    Message mMessage;
    QString mStartError;
};

} // namespace mail
