// The value functions of the settings: stored texts to values and back, and
// the check the Settings dialog runs before it saves.
#include "core/modSettings.h"

#include "mail/modMailDebug.h"

#include <cmath>
#include <limits>

namespace modSettings {

// Turns setting texts into numbers, flags and colours, and colours and flags back into text,
// without ever reporting a parse failure. Unusable input yields 0 from NumberValue and the
// caller's default from SafeInt and SafeBool. SettingToColor runs each field through NumberValue
// and then NumberToInt, so it inherits their leniency, and adds a range check of its own. Only
// ValidateSettings touches shared state: it reads the callsign and test mode settings and may
// rewrite the test address.
double NumberValue(const QString& text)
{
    // An optional sign, digits with an optional decimal point, an optional
    // exponent; whatever follows is ignored. Always the C locale's point.
    int i = 0;
    const int n = int(text.size());
    while (i < n && text[i].isSpace())
        ++i;
    const int start = i;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    int digits = 0;
    while (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'))
        ++i, ++digits;
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'))
            ++i, ++digits;
    }
    // A lone sign or point has no digits and ends here: "-." gives 0.
    if (digits == 0)
        return 0;
    int end = i;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        int j = i + 1;
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            ++j;
        // The exponent counts only when a digit follows, otherwise end stays before the "e": "2e+"
        // reads as 2, "1.5e3x" as 1500.
        if (j < n && text[j] >= QLatin1Char('0') && text[j] <= QLatin1Char('9')) {
            while (j < n && text[j] >= QLatin1Char('0') && text[j] <= QLatin1Char('9'))
                ++j;
            end = j;
        }
    }
    const double value = text.mid(start, end - start).toDouble();
    // Too large an exponent converts to infinity; "-1e999" becomes the lowest finite double
    // instead.
    return std::isfinite(value) ? value : (value < 0 ? -std::numeric_limits<double>::max()
                                                      : std::numeric_limits<double>::max());
}

qint64 NumberToInt(double value)
{
    // NaN fails both range comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    const double t = std::trunc(value);
    // 2^63 is exactly representable; anything at or beyond it saturates.
    if (t >= 9223372036854775808.0)
        return std::numeric_limits<qint64>::max();
    if (t <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(t);
}

qint64 SafeInt(const QString& text, qint64 defaultValue)
{
    const QString t = text.trimmed();
    int i = t.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (i >= t.size())
        return defaultValue;
    // Stricter than NumberValue: "+5", "1.5" and "12 km" all give the default.
    for (int k = i; k < t.size(); ++k)
        if (t[k] < QLatin1Char('0') || t[k] > QLatin1Char('9'))
            return defaultValue;
    bool ok = false;
    const qint64 value = t.toLongLong(&ok);
    // Digits beyond the 64-bit range give the default.
    return ok ? value : defaultValue;
}

bool SafeBool(const QString& text, bool defaultValue)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("yes")
        || t == QLatin1String("y"))
        return true;
    if (t == QLatin1String("0") || t == QLatin1String("false") || t == QLatin1String("no")
        || t == QLatin1String("n"))
        return false;
    return defaultValue;
}

QString BoolTo01(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

// The comparison ignores case and outer spaces, but a real value is returned untrimmed.
QString RealOrBlank(const QString& value, const QString& placeholder)
{
    return value.trimmed().compare(placeholder, Qt::CaseInsensitive) == 0 ? QString() : value;
}

// Alpha is not stored, so a translucent colour reads back opaque.
QString ColorToSetting(const QColor& color)
{
    return QStringLiteral("%1,%2,%3").arg(color.red()).arg(color.green()).arg(color.blue());
}

QColor SettingToColor(const QString& text, const QColor& fallback)
{
    const QStringList fields = text.split(QLatin1Char(','));
    if (fields.size() != 3)
        return fallback;
    qint64 rgb[3];
    for (int k = 0; k < 3; ++k) {
        // Fractions are cut before the range check, so "255.9" passes as 255 while "256" gives the
        // fallback. A field without a number counts as 0.
        rgb[k] = NumberToInt(NumberValue(fields[k]));
        if (rgb[k] < 0 || rgb[k] > 255)
            return fallback;
    }
    return QColor(int(rgb[0]), int(rgb[1]), int(rgb[2]));
}

bool ValidateSettings(QString& errorText)
{
    if (UserCallsign.trimmed().isEmpty()) {
        errorText = QStringLiteral("Callsign is required.");
        return false;
    }
    if (TestMode) {
        // The normalized address replaces the setting even when the check below then fails.
        TestModeEmail = modMailDebug::NormalizeEmailAddress(TestModeEmail);
        if (!modMailDebug::IsValidEmailAddress(TestModeEmail)) {
            errorText = QStringLiteral("Test Mode Email is required and must be a valid email address.");
            return false;
        }
    }
    // Clears what an earlier failed check left in the caller's string.
    errorText.clear();
    return true;
}

} // namespace modSettings
