/*
 * Provides small text helpers and fills the program-wide contact variables with sample values for
 * designing a card. SetSampleContact overwrites the current contact in place, so whatever was held
 * there is gone afterwards.
 */
#include "card/CardSupport.h"

#include "core/modSettings.h"
#include "mainwindow/CurrentContact.h"

#include <QDir>

namespace cardsupport {

QString NativePath(const QString& path) { return QDir::toNativeSeparators(path); }

QString LeftChars(const QString& text, qint64 n)
{
    if (n >= text.size())
        return text;
    // A negative count is treated as 0 and gives an empty text.
    qsizetype cut = qsizetype(std::max<qint64>(n, 0));
    // A pair whose second half falls beyond the cut is dropped whole: for "A" followed by an
    // emoji, n = 2 keeps only "A".
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut);
}

} // namespace cardsupport

namespace cardvalues {

void SetSampleContact(const SampleDateAndPlaces& varying)
{
    using namespace GlobalVariables;
    const QString call = modSettings::UserCallsign.trimmed().toUpper();
    Callsign = call.isEmpty() ? QStringLiteral("MYCALL") : call;
    ContactDay = varying.day;
    ContactMonth = varying.month;
    ContactYear = QStringLiteral("2025");
    ContactTime = QStringLiteral("13:01");
    ContactBand = QStringLiteral("40");
    ContactMode = QStringLiteral("FT8");
    ContactRST = QStringLiteral("-10");
    Comment = QStringLiteral("This is where your comment would bw");
    ContactFrequency = QStringLiteral("14.074905");
    ContactPower = QStringLiteral("100");
    ContactRSTR = QStringLiteral("+03");
    ContactYOUR_PARK = varying.yourPark;
    ContactTHEIR_PARK = varying.theirPark;
    ContactYOUR_GRID = varying.yourGrid;
    ContactTHEIR_GRID = varying.theirGrid;
    RecComment = QStringLiteral("Comment from the logger record");
}

} // namespace cardvalues
