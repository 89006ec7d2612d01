#pragma once
// Placeholder substitution: "<TOKEN>" texts in card and mail templates
// replaced by the current contact's values, then "|" by a line break.
#include <QString>

namespace modQRZ {
struct QRZRecord;
}

namespace placeholders {

struct Values {
    QString call;              // the contact's call sign as held
    const modQRZ::QRZRecord* lookup = nullptr;
    QString myCall;
    QString yourPark, theirPark, yourGrid, theirGrid;
    QString recComment;        // the comment logged with the contact
    QString month, day, year, time, band, mode, rstSent, rstReceived;
    QString fst1, fst2, fst3;  // the raw free text lines
    QString frequency, power, satName;
};

// The template with every token whose value is not empty replaced, in the
// fixed order (a value inserted early is itself scanned by later tokens),
// tokens matched without regard to ASCII case; then "|" becomes a line
// break. With escapeHtml every character that came from a value is
// HTML-escaped while the template's own text stays as written.
QString Substitute(const QString& text, const Values& values, bool escapeHtml);

// Each blank-separated word with its first character upper-cased and the
// rest lower-cased; runs of blanks survive.
QString ProperCaseWords(const QString& text);

} // namespace placeholders
