#pragma once
#include <QStringView>

namespace stationlinks {

// The decimal number a text begins with (optional sign, digits, optional
// fraction), read the same under every locale and rounded exactly, so
// "7.3" compares equal to the literal 7.3; 0 when the text does not begin
// with a number. Nothing is skipped: callers trim first.
double LeadingDecimal(QStringView text);

} // namespace stationlinks
