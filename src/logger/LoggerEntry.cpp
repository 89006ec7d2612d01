/*
 * Holds the standard logger's rules as plain functions with no state: the rows for the mode and
 * band boxes, the checks on an entry and the default report for a mode. CheckEntry stops at the
 * first failure and returns its message with the field to focus, so the order of the checks
 * decides what the operator sees.
 */
#include "logger/LoggerEntry.h"

#include "adif/AdifText.h"
#include "database/KeyFold.h"

namespace logger {

QString UppercaseAndTrim(const QString& text) { return keyfold::Fold(text); }

// The window opens on row 0, so SSB must stay first.
QStringList ModeRows() { return {"SSB", "CW", "FM", "AM", "FT8", "FT4", "FT2", "RTTY", "PSK31", "JS8"}; }

// The window opens on row 5, counted from 0: 20m. A row put in before it would change the opening
// band.
QStringList BandRows() { return {"6m", "10m", "12m", "15m", "17m", "20m", "30m", "40m", "60m", "80m", "160m"}; }

std::optional<Refusal> CheckEntry(const Entry& e)
{
    // The decimal point is tested on the text before any number is read: "14230" and "14,230" both
    // stop here.
    const QString frequency = e.frequency.trimmed();
    if (!frequency.contains(u'.'))
        return Refusal{QStringLiteral("Frequency must be entered in MHz and include a decimal point, for example 14.230."),
                       Field::Frequency};
    const double mhz = adif::LeadingNumber(frequency);
    if (mhz <= 0 || mhz > 1300)
        return Refusal{QStringLiteral("Please enter a valid frequency in MHz, for example 14.230."), Field::Frequency};
    if (adif::LeadingNumber(e.power.trimmed()) <= 0)
        return Refusal{QStringLiteral("Please enter a valid power greater than zero."), Field::Power};

    const struct {
        QString value;
        const char* message;
        Field focus;
    } required[] = {
        {e.callsign.trimmed(), "Callsign is required.", Field::Callsign},
        {e.rstSent.trimmed(), "RST Sent is required.", Field::RSTSent},
        {e.rstRcvd.trimmed(), "RST Received is required.", Field::RSTRcvd},
        {e.band.trimmed(), "Band is required.", Field::Band},
        {e.mode.trimmed(), "Mode is required.", Field::Mode},
    };
    for (const auto& r : required)
        if (r.value.isEmpty())
            return Refusal{QString::fromLatin1(r.message), r.focus};
    return std::nullopt;
}

std::optional<QString> DefaultReportForMode(const QString& mode)
{
    const QString m = UppercaseAndTrim(mode);
    if (m == u"CW" || m == u"RTTY")
        return QStringLiteral("599");
    if (m == u"SSB" || m == u"FM" || m == u"AM")
        return QStringLiteral("59");
    return std::nullopt;
}

} // namespace logger
