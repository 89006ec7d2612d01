#pragma once
// The standard logger's rules that need no window: the checks of an entry,
// in their order with their texts, and the signal reports of a mode.
#include <QString>
#include <QStringList>
#include <optional>

namespace logger {

// The fields as typed (not yet trimmed).
struct Entry {
    QString callsign;
    QString rstSent;
    QString rstRcvd;
    QString frequency;
    QString power;
    QString band;
    QString mode;
    QString park;
};

enum class Field { Callsign, RSTSent, RSTRcvd, Frequency, Power, Band, Mode };

struct Refusal {
    QString message;
    Field focus;
};

// The first check the entry fails, or none: frequency with a decimal point,
// frequency in 0 < MHz <= 1300, power above 0, then call sign, reports, band
// and mode not empty.
std::optional<Refusal> CheckEntry(const Entry& entry);

// The report both fields take for a mode ("599" for CW and RTTY, "59" for
// SSB, FM and AM), none for any other mode.
std::optional<QString> DefaultReportForMode(const QString& mode);

// The rows of the loggers' mode and band boxes, in their order.
QStringList ModeRows();
QStringList BandRows();

// Trimmed and upper-cased.
QString UppercaseAndTrim(const QString& text);

} // namespace logger
