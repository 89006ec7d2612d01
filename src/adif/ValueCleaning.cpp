/*
 * Filters one string, or runs the same filter in place over the text values of a contact row,
 * trimming again those that lost something.
 */
#include "adif/ValueCleaning.h"

#include "adif/AdifImport.h"

#include <algorithm>

namespace adif {

QString DropControlCharacters(const QString& value)
{
    const auto unwanted = [](QChar c) {
        return c.category() == QChar::Other_Control && c != u'\t' && c != u'\r' && c != u'\n';
    };
    // A value with nothing to drop comes back as a shared copy, without building a new string.
    if (std::none_of(value.cbegin(), value.cend(), unwanted))
        return value;
    QString kept;
    kept.reserve(value.size());
    for (const QChar c : value) {
        if (!unwanted(c))
            kept += c;
    }
    return kept;
}

void DropControlCharacters(ContactValues& c)
{
    for (QString* value :
         {&c.callsign, &c.date, &c.time, &c.band, &c.mode, &c.myCall, &c.qsoFlags, &c.qslSent,
          &c.qslRcvd, &c.rstSent, &c.rstRcvd, &c.frequency, &c.power, &c.myPark, &c.park, &c.myGrid,
          &c.grid, &c.comment, &c.lastCardSentFile, &c.lastCardSentTimestamp, &c.potaLogged,
          &c.satName})
    {
        const QString kept = DropControlCharacters(*value);
        // The filter only removes, so an equal size means an unchanged value.
        if (kept.size() != value->size())
            *value = kept.trimmed(); // the mapping trimmed around what is gone now
    }
}

} // namespace adif
