/*
 * Turns the text of Settings fields into values: a prompt becomes empty text, and a number is read
 * either strictly, as a whole number or nothing, or leniently, from its leading digits.
 */
#include "settingswindow/SettingsBinding.h"

#include "core/modSettings.h"

namespace settingsbinding {

QString WithoutPrompt(const QString& text, const QString& prompt)
{
    return modSettings::RealOrBlank(text, prompt).trimmed();
}

QString PasswordWithoutPrompt(const QString& text, const QString& prompt)
{
    return text == prompt ? QString() : text;
}

std::optional<qint64> WholeNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    const qsizetype digitsFrom = (t.front() == QLatin1Char('-') || t.front() == QLatin1Char('+')) ? 1 : 0;
    // A lone "-" or "+" has no digits and is refused.
    if (digitsFrom == t.size())
        return std::nullopt;
    for (qsizetype i = digitsFrom; i < t.size(); ++i)
        if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9'))
            return std::nullopt;
    // Digits can still overflow: 9223372036854775808 is one above the largest qint64.
    bool ok = false;
    const qint64 value = t.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

qint64 LeadingNumber(const QString& text)
{
    return modSettings::NumberToInt(modSettings::NumberValue(text));
}

} // namespace settingsbinding
