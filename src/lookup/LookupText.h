#pragma once
// The lookup's text rules that need no window: the base call of a compound
// call sign, the panel's word casing and city line, the service's not-found
// text, the rows of the full result list and the grid locator worth saving.
#include "lookup/modQRZ.h"

#include <QString>
#include <QStringList>

namespace lookuptext {

// The completion's message when the lookup account is not set.
inline constexpr char16_t kMissingAccount[] = u"Enter QRZ username/password in Settings.";

// The home call of a compound call sign (DL/Q1ABC, Q1ABC/P, Q1ABC/4,
// Q1ABC/VE3), upper case; "" when there is none to try.
QString QRZBaseCallCandidate(const QString& callsign);
// Each blank-separated word capitalised, except state and country codes
// (RI, MA, CT, NH, VT, ME, NY, NJ, PA, USA), which stay upper case; runs of
// blanks are kept.
QString ProperCaseSmart(const QString& text);
// The longest part of a compound call sign (the first of equal length),
// angle brackets removed; "" for an empty text.
QString GetPrimaryCallsign(const QString& text);

// "City, ST ZIP" of the panel, from the record's addr2, state and zip.
QString CityLine(const modQRZ::QRZRecord& record);
// The 46 rows of the full result list, caption and value.
QStringList ResultRows(const modQRZ::QRZRecord& record);

// True when the trimmed, upper-cased message is "NOT FOUND: " followed by
// the attempted call, a part of the contact's compound call, the contact's
// call or its base call.
bool IsNotFoundReport(const QString& message, const QString& attemptCall, const QString& lookupCall);

// The locator to store for a contact that holds stored (as shown) when the
// lookup gave looked: the normalised looked-up locator when it has six or
// more characters and the contact has none or a shorter beginning of it (at
// most five characters); "" when nothing is to change.
QString GridToStore(const QString& stored, const QString& looked);

} // namespace lookuptext
