#pragma once
// What counts as an e-mail address: a normaliser that gives the bare
// address or an empty text, and a validity test built on it.
#include <QString>

namespace modMailDebug {

// The example address of the Settings window's test-address hint; it
// counts as no address.
inline constexpr const char* kSampleAddress = "you@example.com";

// Trimmed, with one enclosing pair of angle brackets removed.
QString CleanTokenValue(const QString& text);
// The bare address, or empty for a placeholder word, no "@" or a blank.
QString NormalizeEmailAddress(const QString& text);
// An "@" that is neither first nor last, with a "." after it.
bool IsValidEmailAddress(const QString& text);

} // namespace modMailDebug
