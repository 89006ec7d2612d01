/*
 * Expands placeholder tokens through one fixed sequence of replacements, each working on the text
 * the earlier ones produced. Substitute settles the name values, then has replaceAll rewrite a
 * shared Marked text token by token, using a list of candidate token positions that is rebuilt
 * after each change. With escaping on, a flag per character records what came from a value, and
 * escapedOutput reads those flags at the end.
 */
#include "card/Placeholders.h"

#include "card/CardPrimitives.h"
#include "core/TagText.h"
#include "lookup/modQRZ.h"

#include <QList>

namespace placeholders {
namespace {

// The text being substituted, with a flag per character telling whether it
// came from a value (only tracked when values are to be escaped).
struct Marked {
    QString text;
    // While tracking is on, this must stay exactly as long as text, since escapedOutput reads both
    // at the same index.
    QList<bool> fromValue;
    bool track = false;
};

void replaceAll(Marked& m, QList<qsizetype>& places, QLatin1String token, const QString& value)
{
    // The token then stays visible in the text, as "<PWR>" does when no power is set.
    if (value.isEmpty())
        return;
    QString out;
    QList<bool> marks;
    qsizetype from = 0;
    bool found = false;
    // The positions refer to m.text, which is left unchanged until the loop is over. An inserted
    // value is therefore not searched again for its own token, so it cannot expand endlessly.
    for (const qsizetype at : std::as_const(places)) {
        if (!tagtext::TagAt(m.text, at, token, tagtext::Fold::Ascii))
            continue;
        found = true;
        // In "de <DAY>!" the token is at 3: "de " and the value are copied, from becomes 8, and
        // the "!" follows after the loop.
        out += QStringView(m.text).mid(from, at - from);
        out += value;
        if (m.track) {
            marks += m.fromValue.mid(from, at - from);
            marks += QList<bool>(value.size(), true);
        }
        from = at + token.size();
    }
    if (!found)
        return;
    out += QStringView(m.text).mid(from);
    if (m.track)
        marks += m.fromValue.mid(from);
    m.text = out;
    m.fromValue = marks;
    // The replacement shifts later positions and the value may contain tokens itself, so the next
    // step needs a fresh list.
    places = tagtext::OpeningPlaces(m.text);
}

// Runs once, after the last token. Escaping values on insertion would turn their "<" into "&lt;"
// and hide tokens inside them from later steps.
QString escapedOutput(const Marked& m)
{
    QString out;
    out.reserve(m.text.size());
    for (qsizetype i = 0; i < m.text.size(); ++i) {
        const QChar c = m.text.at(i);
        if (!m.fromValue.at(i)) {
            out += c;
        } else if (c == QLatin1Char('&')) {
            out += QLatin1String("&amp;");
        } else if (c == QLatin1Char('<')) {
            out += QLatin1String("&lt;");
        } else if (c == QLatin1Char('>')) {
            out += QLatin1String("&gt;");
        } else if (c == QLatin1Char('"')) {
            out += QLatin1String("&quot;");
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

QString Substitute(const QString& text, const Values& v, bool escapeHtml)
{
    if (text.isEmpty())
        return {};

    QString first, last, whole, state;
    if (v.lookup) {
        first = ProperCaseWords(v.lookup->Userfname);
        last = ProperCaseWords(v.lookup->Username);
        // Only the first word is kept as the first name: "Mary Ann" becomes "Mary".
        const int blank = first.indexOf(QLatin1Char(' '), 1);
        if (blank > 0)
            first = first.left(blank);
        whole = ProperCaseWords(v.lookup->Username_fmt);
        if (whole.trimmed().isEmpty())
            whole = first + QLatin1Char(' ') + last;
        state = v.lookup->Userstate;
    }
    whole = whole.trimmed();
    first = first.trimmed();
    last = last.trimmed();
    // With both name parts empty the joined name is a single blank, which the trim reduces to
    // nothing, so the call sign steps in. The state has no such fallback.
    if (whole.isEmpty())
        whole = v.call;
    if (first.isEmpty())
        first = v.call;
    if (last.isEmpty())
        last = v.call;

    try {
        Marked m{text, {}, escapeHtml};
        if (escapeHtml)
            m.fromValue = QList<bool>(text.size(), false);
        // The order matters: "<PWR>" inside a free text line is expanded because its step follows
        // "<FST1>", while "<BAND>" there stays as written because its step is already over.
        const std::pair<QLatin1String, const QString&> steps[] = {
            {QLatin1String("<QRZCALL>"), v.call},
            {QLatin1String("<QRZLNAME>"), last},
            {QLatin1String("<QRZFNAME>"), first},
            {QLatin1String("<QRZWNAME>"), whole},
            {QLatin1String("<QRZSTATE>"), state},
            {QLatin1String("<MYCALL>"), v.myCall},
            {QLatin1String("<YOUR_PARK>"), v.yourPark},
            {QLatin1String("<THEIR_PARK>"), v.theirPark},
            {QLatin1String("<YOUR_GRID>"), v.yourGrid},
            {QLatin1String("<THEIR_GRID>"), v.theirGrid},
            {QLatin1String("<COMMENT>"), v.recComment},
            {QLatin1String("<MONTH>"), v.month},
            {QLatin1String("<DAY>"), v.day},
            {QLatin1String("<YEAR>"), v.year},
            {QLatin1String("<TIME>"), v.time},
            {QLatin1String("<BAND>"), v.band},
            {QLatin1String("<MODE>"), v.mode},
            {QLatin1String("<RSTS>"), v.rstSent},
            {QLatin1String("<RSTR>"), v.rstReceived},
            {QLatin1String("<FST1>"), v.fst1},
            {QLatin1String("<FST2>"), v.fst2},
            {QLatin1String("<FST3>"), v.fst3},
            {QLatin1String("<FREQ>"), v.frequency},
            {QLatin1String("<PWR>"), v.power},
            {QLatin1String("<SAT_NAME>"), v.satName},
        };
        QList<qsizetype> places = tagtext::OpeningPlaces(m.text);
        for (const auto& [token, value] : steps)
            replaceAll(m, places, token, value);
        QString out = escapeHtml ? escapedOutput(m) : m.text;
        // Comes after all values are in, so a "|" inside a value also becomes a line break.
        out.replace(QLatin1Char('|'), carddraw::kLineEnd);
        return out;
    } catch (const std::exception&) {
        // On failure the template comes back untouched, its "|" included.
        return text;
    }
}

QString ProperCaseWords(const QString& text)
{
    if (text.trimmed().isEmpty())
        return {};
    // Empty parts stand for extra blanks, so "JOHN  SMITH" is joined again as "John  Smith" with
    // both blanks.
    QStringList words = text.trimmed().split(QLatin1Char(' '), Qt::KeepEmptyParts);
    for (QString& word : words) {
        const QString t = word.trimmed();
        if (!t.isEmpty())
            word = t.left(1).toUpper() + t.mid(1).toLower();
    }
    return words.join(QLatin1Char(' '));
}

} // namespace placeholders
