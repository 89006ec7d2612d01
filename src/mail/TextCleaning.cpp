#include "mail/TextCleaning.h"

namespace mail {

QString CleanSpecialChars(const QString& text)
{
    // In this order: the mis-decoded sequences first, since their last
    // character would otherwise be taken by the typographic rows below.
    static const struct {
        const char16_t* from;
        const char* to;
    } kReplacements[] = {
        {u"\u00E2\u20AC\u2122", "'"},
        {u"\u00E2\u20AC\u02DC", "'"},
        {u"\u00E2\u20AC\u0153", "\""},
        {u"\u00E2\u20AC\u009D", "\""},
        {u"\u00E2\u20AC\u201C", "-"},
        {u"\u00E2\u20AC\u201D", "-"},
        {u"\u00E2\u20AC\u00A6", "..."},
        {u"\u00C2 ", " "},
        {u"\u00C2", ""},
        {u"\u2019", "'"},
        {u"\u2018", "'"},
        {u"\u201C", "\""},
        {u"\u201D", "\""},
        {u"\u2013", "-"},
        {u"\u2014", "-"},
        {u"\u2010", "-"},
        {u"\u2012", "-"},
        {u"\u00AD", ""},
    };
    // Every row starts with a non-ASCII character and puts in only ASCII, so
    // a row whose first character is absent can never match: most texts
    // skip every row after one fast search each.
    QString out = text;
    for (const auto& r : kReplacements) {
        const QString from = QString::fromUtf16(r.from);
        if (!out.contains(from.front()))
            continue;
        if (from.size() == 1)
            out.replace(from.front(), QString::fromLatin1(r.to));
        else
            out.replace(from, QString::fromLatin1(r.to));
    }
    return out;
}

} // namespace mail
