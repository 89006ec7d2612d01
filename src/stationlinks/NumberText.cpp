/*
 * Finds the longest plain decimal at the start of a text and converts only that prefix, so a unit
 * or an exponent after it is ignored: "1e3" gives 1.
 */
#include "stationlinks/NumberText.h"

#include <QString>

namespace stationlinks {

double LeadingDecimal(QStringView text)
{
    auto isDigit = [&](qsizetype i) { return i < text.size() && text[i] >= u'0' && text[i] <= u'9'; };
    qsizetype end = 0;
    if (end < text.size() && (text[end] == u'-' || text[end] == u'+'))
        ++end;
    bool anyDigit = false;
    for (; isDigit(end); ++end)
        anyDigit = true;
    if (end < text.size() && text[end] == u'.') {
        qsizetype fraction = end + 1;
        for (; isDigit(fraction); ++fraction)
            anyDigit = true;
        end = fraction;
    }
    // A lone sign or point holds no digit and ends here, while ".5" passes through its fraction
    // digit.
    if (!anyDigit)
        return 0;
    // QString::toDouble reads the C locale whatever the process locale is.
    QString number = text.left(end).toString();
    if (number.endsWith(u'.'))
        number.chop(1);
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok ? value : 0;
}

} // namespace stationlinks
