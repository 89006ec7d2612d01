/*
 * Turns the raw text of a failed send into what the operator reads. The first function tidies line
 * ends and blanks, the second maps the tidied text to a known cause or passes it through, and the
 * third stands apart, adding advice to a reason about missing STARTTLS.
 */
#include "mail/SmtpErrors.h"

namespace mail {

QString CleanSmtpErrorText(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QChar(0xFFFD), QLatin1Char('\n'));
    t = t.trimmed();
    return t.isEmpty() ? QStringLiteral("Unknown SMTP error.") : t;
}

QString SmtpErrorMessage(const QString& cleaned)
{
    const QString u = cleaned.toUpper();
    // Matching runs on the upper-cased copy, so "BadCredentials" is found in any case; the
    // fallback below returns the text with its own case kept.
    if (u.contains(QLatin1String("5.7.8")) || u.contains(QLatin1String("BADCREDENTIALS"))
        || u.contains(QLatin1String("USERNAME AND PASSWORD NOT ACCEPTED")))
        return QStringLiteral("Authentication failed.\nPlease verify your email username and app password in Setup.");
    if (u.contains(QLatin1String("DAILY USER SENDING QUOTA EXCEEDED")) || u.contains(QLatin1String("OUTBOUNDSPAMEXCEPTION")))
        return QStringLiteral("Mailbox unavailable. Daily user sending quota exceeded.");
    return QStringLiteral("SMTP error:\n") + cleaned;
}

QString StartTlsMissingText(const QString& reason)
{
    return reason
        + QStringLiteral("\nThe mail server offers no STARTTLS, and with Security set to STARTTLS nothing is sent "
                         "unencrypted.\nChange Security in Setup > Preferences.. (Mail tab): SSLTLS for a server that "
                         "encrypts from the first byte (usually port 465), or NONE to send without encryption, "
                         "password included, to a server that offers none.");
}

} // namespace mail
