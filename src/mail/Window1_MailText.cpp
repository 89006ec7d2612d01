// The text of a card e-mail: subject, HTML body with its optional blocks, the
// plain-text alternative and the ASCII clean-up.
#include "mainwindow/Window1.h"

#include "core/TagText.h"
#include "core/modSettings.h"
#include "mainwindow/CurrentContact.h"
#include "mainwindow/UpdateCheck.h"

namespace {

// Line breaks of the plain-text alternative only; the HTML body keeps its br tags.
const QString kBreak = QStringLiteral("\r\n");

// Replaces tags without regard to case (folded as Qt folds). Every tag
// starts with "<" and holds no other, so only the text's "<" places are
// tried; they are found again only after a replacement changed the text.
class TagReplacer {
public:
    explicit TagReplacer(QString& text) : mText(text) { findPlaces(); }

    // One pass from left to right: the gaps between matches and the replacement are copied into a
    // new text. Text put in by a replacement is not searched again in the same call.
    void replace(QLatin1String tag, const QString& with)
    {
        QString out;
        qsizetype from = 0;
        for (const qsizetype at : std::as_const(mPlaces)) {
            if (at < from || !matchesAt(at, tag))
                continue;
            // A null out means "no match yet". Reserving gives it a buffer, so a text that is only
            // "<b>" and becomes empty still counts as changed and is stored.
            if (out.isNull())
                out.reserve(mText.size());
            out += QStringView(mText).mid(from, at - from);
            out += with;
            from = at + tag.size();
        }
        if (out.isNull())
            return;
        out += QStringView(mText).mid(from);
        mText = out;
        findPlaces();
    }

private:
    QString& mText;
    // Offsets into mText as it stands now. A change to the text from outside makes them stale, so
    // the replacer must be finished before the text is edited directly.
    QList<qsizetype> mPlaces;

    void findPlaces() { mPlaces = tagtext::OpeningPlaces(mText); }
    bool matchesAt(qsizetype at, QLatin1String tag) const
    {
        return tagtext::TagAt(mText, at, tag, tagtext::Fold::Unicode);
    }
};

} // namespace

QString Window1::BuildFinalEmailSubject() { return ParseGlobals(modSettings::DefaultEmailSubject); }

QString Window1::BuildFinalEmailBody(PlaceholderMode mode)
{
    QString body = modSettings::DefaultEmailBody;
    if (modSettings::IncludeContactData)
        body += QStringLiteral("<br><br>") + BuildContactDataBlock(mode);
    if (modSettings::SendCredits)
        body += QStringLiteral("<br><br>") + BuildCreditsBlock();
    // Trimming only decides whether the block appears; the stored HTML is added as it is.
    if (modSettings::IncludeOptOut && !modSettings::OptOutHtml.trimmed().isEmpty())
        body += QStringLiteral("<br><br>") + modSettings::OptOutHtml;
    // Substitution runs once over the joined text, so placeholders in the opt-out HTML are filled
    // too. The mode has to be the one the contact block was built with.
    return ParseGlobals(body, mode);
}

QString Window1::BuildContactDataBlock(PlaceholderMode mode)
{
    using namespace GlobalVariables;
    // Contact values are data, not markup: escaped in the HTML body. The
    // "|" inside them still becomes a line break in the final substitution.
    const auto v = [mode](const QString& value) {
        // A "<" or "&" in a value would otherwise be read as markup. HtmlToPlainText does not
        // decode entities, so an escaped value passed through it would show "&amp;"; outside Html
        // mode the value therefore stays raw.
        return mode == PlaceholderMode::Html ? value.toHtmlEscaped() : value;
    };
    QString s = QStringLiteral("<hr><b>Contact Data</b><br>");
    s += QStringLiteral("Call: ") + v(Callsign) + QStringLiteral("<br>");
    s += QStringLiteral("Date: ") + v(ContactYear) + QLatin1Char('-') + v(TwoDigits(ContactMonth))
        + QLatin1Char('-') + v(TwoDigits(ContactDay)) + QLatin1Char(' ') + v(ContactTime)
        + QStringLiteral(" UTC<br>");
    if (!ContactFrequency.trimmed().isEmpty())
        s += QStringLiteral("Freq: ") + v(ContactFrequency) + QStringLiteral(" MHz<br>");
    s += QStringLiteral("Band: ") + v(ContactBand) + QStringLiteral("<br>");
    s += QStringLiteral("Mode: ") + v(ContactMode) + QStringLiteral("<br>");
    if (!SAT_NAME.isEmpty())
        s += QStringLiteral("Satellite: ") + v(SAT_NAME) + QStringLiteral("<br>");
    s += QStringLiteral("RSTS: ") + v(ContactRST) + QStringLiteral("<br>");
    s += QStringLiteral("RSTR: ") + v(ContactRSTR) + QStringLiteral("<br>");
    // Only an empty value or the exact text "0" drops the line: "5" prints as "TX Power: 5w", and
    // "0.0" still prints.
    const QString power = ContactPower.trimmed();
    if (!power.isEmpty() && power != QLatin1String("0"))
        s += QStringLiteral("TX Power: ") + v(power) + QStringLiteral("w<br>");
    // The labels speak to the recipient, so the YOUR fields appear as "My" and the THEIR fields as
    // "Your".
    if (!ContactYOUR_PARK.isEmpty())
        s += QStringLiteral("My Park: ") + v(ContactYOUR_PARK) + QStringLiteral("<br>");
    if (!ContactTHEIR_PARK.isEmpty())
        s += QStringLiteral("Your Park: ") + v(ContactTHEIR_PARK) + QStringLiteral("<br>");
    if (!ContactYOUR_GRID.isEmpty())
        s += QStringLiteral("My Grid: ") + v(ContactYOUR_GRID) + QStringLiteral("<br>");
    if (!ContactTHEIR_GRID.isEmpty())
        s += QStringLiteral("Your Grid: ") + v(ContactTHEIR_GRID) + QStringLiteral("<br>");
    return s;
}

QString Window1::BuildCreditsBlock()
{
    // No web page configured for this build: the credit stays, without a link.
    const QString page = UpdateCheck::MakerWebPage().toString();
    if (page.isEmpty())
        return QStringLiteral("QSL by Orvandel");
    const QString escaped = page.toHtmlEscaped();
    // One arg() call fills both markers, so the link shows its own target. The escaping keeps a
    // quote in the address from ending the href attribute.
    return QStringLiteral("QSL by <a href=\"%1\">%1</a>").arg(escaped);
}

// The order of the stages matters: tags that carry layout become line breaks first, because the
// last sweep deletes the remaining tags without a trace. "Hi<br><b>Bob</b>" gives "Hi", a line
// break and "Bob".
QString Window1::HtmlToPlainText(const QString& html)
{
    QString t = html;
    {
        TagReplacer tags(t);
        // Only these three spellings give a line break; a br tag with attributes falls to the
        // sweep and leaves nothing.
        for (const char* br : {"<br />", "<br/>", "<br>"})
            tags.replace(QLatin1String(br), kBreak);
        const QString rule = kBreak + QString(40, QLatin1Char('_')) + kBreak;
        tags.replace(QLatin1String("<hr>"), rule);
        tags.replace(QLatin1String("<hr />"), rule);
        tags.replace(QLatin1String("</p>"), kBreak + kBreak);
        tags.replace(QLatin1String("</div>"), kBreak);
        // The last sweep stops at a stray ">", so bold tags beyond it would stay in the text if
        // they were not removed here.
        for (const char* tag : {"<b>", "</b>", "<strong>", "</strong>"})
            tags.replace(QLatin1String(tag), QString());
    }

    // Links become their text.
    for (;;) {
        const qsizetype open = t.indexOf(QStringLiteral("<a "), 0, Qt::CaseInsensitive);
        if (open < 0)
            break;
        const qsizetype gt = t.indexOf(QLatin1Char('>'), open);
        if (gt < 0)
            break;
        // A link that is never closed ends the loop; its opening tag is left to the sweep below.
        const qsizetype close = t.indexOf(QStringLiteral("</a>"), gt, Qt::CaseInsensitive);
        if (close < 0)
            break;
        // Keeps what lies between the opening tag's ">" and "</a>", whose length is the 4. The
        // text loses a tag pair on each round, so searching from the start again still comes to an
        // end.
        t = t.left(open) + t.mid(gt + 1, close - gt - 1) + t.mid(close + 4);
    }
    // Every other tag goes, until a ">" comes before the next "<" (nothing
    // before that point holds either character once its tags are gone).
    {
        QString out;
        out.reserve(t.size());
        qsizetype from = 0;
        for (;;) {
            const qsizetype lt = t.indexOf(QLatin1Char('<'), from);
            const qsizetype gt = t.indexOf(QLatin1Char('>'), from);
            // In "a > b <i>c</i>" the ">" at 2 comes before the "<" at 6, so the sweep stops at
            // once and the whole text, tags included, is kept.
            if (lt < 0 || gt < 0 || gt < lt)
                break;
            out += QStringView(t).mid(from, lt - from);
            from = gt + 1;
        }
        out += QStringView(t).mid(from);
        t = out;
    }
    // Drops the breaks that a leading or closing tag left at the ends.
    return t.trimmed();
}

// Swaps typographic dashes, curly quotes and the no-break space for their ASCII look-alikes, one
// character for one. Other non-ASCII characters, such as accented letters, pass through unchanged.
QString Window1::MakeEmailAsciiSafe(const QString& text)
{
    if (text.isEmpty())
        return text;
    QString t = text;
    t.replace(QChar(0x2014), QLatin1Char('-'));
    t.replace(QChar(0x2013), QLatin1Char('-'));
    t.replace(QChar(0x2019), QLatin1Char('\''));
    t.replace(QChar(0x2018), QLatin1Char('\''));
    t.replace(QChar(0x201C), QLatin1Char('"'));
    t.replace(QChar(0x201D), QLatin1Char('"'));
    t.replace(QChar(0x00A0), QLatin1Char(' '));
    return t;
}
