/*
 * Reduces entered or looked-up text to a bare e-mail address, with empty text as the one sign for
 * "no usable address". The steps build on each other: blanks and brackets go first, then
 * placeholders and malformed text are refused, and the validity test checks the result's shape.
 */
#include "mail/modMailDebug.h"

#include <QStringList>

namespace modMailDebug {

QString CleanTokenValue(const QString& text)
{
    QString t = text.trimmed();
    if (t.size() >= 2 && t.startsWith(QLatin1Char('<')) && t.endsWith(QLatin1Char('>')))
        t = t.mid(1, t.size() - 2).trimmed();
    return t;
}

QString NormalizeEmailAddress(const QString& text)
{
    const QString v = CleanTokenValue(text);
    // The upper-case copy serves the placeholder comparison only; the address returned keeps its
    // case.
    const QString u = v.trimmed().toUpper();
    static const QStringList kPlaceholders = {
        QStringLiteral("EMAIL"),
        QStringLiteral("E-MAIL"),
        QStringLiteral("YOUR EMAIL"),
        QString::fromLatin1(kSampleAddress).toUpper(),
        QStringLiteral("TEST EMAIL"),
    };
    if (u.isEmpty() || kPlaceholders.contains(u))
        return {};
    if (!v.contains(QLatin1Char('@')) || v.contains(QLatin1Char(' ')))
        return {};
    return v;
}

bool IsValidEmailAddress(const QString& text)
{
    const QString n = NormalizeEmailAddress(text);
    if (n.isEmpty())
        return false;
    const qsizetype p = n.indexOf(QLatin1Char('@'));
    if (p < 1 || p >= n.size() - 1)
        return false;
    // Searches after the first "@" only, so "a.b@host" is not valid.
    return n.mid(p + 1).contains(QLatin1Char('.'));
}

} // namespace modMailDebug
