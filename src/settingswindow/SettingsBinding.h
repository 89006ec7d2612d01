#pragma once
// What the Settings dialog shows in an empty field, and how it reads its
// number fields. A prompt tells the operator what to enter and is never
// stored; a default value is a usable value that Save stores like a typed one.
#include <QString>
#include <optional>

namespace settingsbinding {

// Prompts.
inline const QString kCallsignPrompt = QStringLiteral("Your Callsign");
inline const QString kQRZUserPrompt = QStringLiteral("Your QRZ username");
inline const QString kQRZPasswordPrompt = QStringLiteral("Your QRZ password");
inline const QString kEmailUserPrompt = QStringLiteral("Your email username - Usually your email address");
inline const QString kEmailPasswordPrompt = QStringLiteral("Your email password - Often and App password");
inline const QString kSMTPServerPrompt = QStringLiteral("Your SMTP server - for example smtp.gmail.com");
inline const QString kFromEmailPrompt = QStringLiteral("Your email address");
inline const QString kTestModeEmailPrompt =
    QStringLiteral("Intercept the email and send here when in test mode - Usually your email address");

// Default values.
inline const QString kDefaultSubject = QStringLiteral("QSL Contact - <QRZCALL> DE <MYCALL>");
inline const QString kDefaultBody = QStringLiteral(
    "<QRZWNAME>,  <br /> Thank you for the QSO. Please find my QSL card attached. I have also uploaded "
    "the contact to LOTW, eQSL, QRZ, and Clublog. <br /> <br />73,  <br /> Your name <br /> <MYCALL>");
inline const QString kDefaultCardComment = QStringLiteral("73, Thanks for the QSO.");
inline const QString kDefaultListenAddress = QStringLiteral("127.0.0.1");
inline constexpr int kDefaultListenPort = 2237;
inline constexpr int kHighestPort = 65535;

// The text of a field that may hold its prompt: empty when it holds that
// prompt (trimmed, any letter case), else the text trimmed.
QString WithoutPrompt(const QString& text, const QString& prompt);
// A password as typed: only the prompt itself, exactly, counts as empty.
QString PasswordWithoutPrompt(const QString& text, const QString& prompt);

// The whole-number reading: blanks around an optional sign and digits; an
// empty text is 0. Nothing for any other text or a number out of range.
std::optional<qint64> WholeNumber(const QString& text);
// The leading-number reading: the decimal number the text begins with, its
// fraction dropped toward zero; 0 when it begins with none.
qint64 LeadingNumber(const QString& text);

// The settings value of a text shown in a field: the setting, or the text
// shown in its place when it is empty.
inline QString ShownOrInstead(const QString& setting, const QString& instead)
{
    return setting.isEmpty() ? instead : setting;
}

} // namespace settingsbinding
