#pragma once
// One SMTP client per message, on libcurl's multi interface driven by the Qt
// event loop of the thread that owns it (socket notifiers and one timer), so
// a send never blocks the window. Exactly one of sent(), serverError() or
// error() leaves each started client, always queued: never inside start()
// or a libcurl callback.
#include "mail/MailMessage.h"

#include <QHash>
#include <QObject>
#include <QString>

class QSocketNotifier;
class QTimer;

namespace mail {

enum class Security {
    StartTlsRequired, // plain connect, STARTTLS or fail before login
    StartTlsIfOffered, // plain connect, upgrade when the server offers it
    ImplicitTls,      // TLS from the first byte
};

// "SSLTLS" → implicit TLS, "NONE" → STARTTLS when offered, every other value
// → STARTTLS required (read trimmed, in any case).
Security SecurityFromSetting(const QString& setting);

class SmtpClient : public QObject {
    Q_OBJECT

public:
    explicit SmtpClient(QObject* parent = nullptr);
    ~SmtpClient() override;

    QString host;
    int port = 587;
    QString username; // empty: no login
    QString password;
    Security security = Security::StartTlsRequired;

    void setMessage(const Message& message) { mMessage = message; }
    const Message& message() const { return mMessage; }

    // Starts the transfer; false when libcurl could not set it up (then no
    // signal follows and errorText() says why).
    bool start();
    QString errorText() const { return mStartError; }

    // Tests only: trust this CA file in place of the system's, and shorter
    // connect and stall limits (milliseconds; 0 restores the defaults).
    static void SetCaFileForTesting(const QString& file);
    static void SetTimeoutsForTesting(int connectMs, int stallSeconds);

Q_SIGNALS:
    void sent(mail::SmtpClient* client);
    // The server's last reply code (≥ 400) and its lines, CR LF between them.
    void serverError(mail::SmtpClient* client, int code, const QString& text);
    // libcurl's message and its CURLcode.
    void error(mail::SmtpClient* client, const QString& message, int number);

private:
    struct Private;
    friend struct Private;
    Private* d;
    Message mMessage;
    QString mStartError;

    void socketEvent(int fd, int curlEvent);
    void timerEvent();
    void checkFinished();
};

} // namespace mail
