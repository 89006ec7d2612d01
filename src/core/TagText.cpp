/*
 * Lists each "<" of a text, so that a caller need compare tags only at those places, under either
 * case rule.
 */
#include "core/TagText.h"

namespace tagtext {

QList<qsizetype> OpeningPlaces(const QString& text)
{
    QList<qsizetype> places;
    for (qsizetype i = text.indexOf(QLatin1Char('<')); i >= 0; i = text.indexOf(QLatin1Char('<'), i + 1))
        places << i;
    return places;
}

namespace {
ushort asciiLower(ushort c) { return ushort(c >= 'A' && c <= 'Z' ? c + 32 : c); }
} // namespace

bool TagAt(const QString& text, qsizetype at, QLatin1String tag, Fold fold)
{
    if (at + tag.size() > text.size())
        return false;
    // Starts at 1: `at` must already be a "<" place, so that character is not compared again.
    for (qsizetype k = 1; k < tag.size(); ++k) {
        const QChar c = text.at(at + k);
        const QChar want = QLatin1Char(tag.at(k));
        if (c == want)
            continue;
        // The Kelvin sign (U+212A) folds to "k", so it matches a tag's "K" under Unicode but not
        // Ascii.
        const bool same = fold == Fold::Ascii ? asciiLower(c.unicode()) == asciiLower(want.unicode())
                                              : c.toCaseFolded() == want.toCaseFolded();
        if (!same)
            return false;
    }
    return true;
}

} // namespace tagtext
