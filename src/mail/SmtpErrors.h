#pragma once
// The operator's texts for a failed send.
#include <QString>

namespace mail {

// Line ends made one "\n" each, U+FFFD a line break, trimmed; empty gives
// "Unknown SMTP error.".
QString CleanSmtpErrorText(const QString& text);
// The message for a cleaned failure text: authentication, quota, or the text.
QString SmtpErrorMessage(const QString& cleaned);
// A server that offers no STARTTLS while the Security setting requires it:
// the client's reason and what the operator can change.
QString StartTlsMissingText(const QString& reason);

} // namespace mail
