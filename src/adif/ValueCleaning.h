#pragma once
// Values stored from ADIF text keep no control characters but tab, CR and
// LF: a NUL inside a call sign would be stored whole and shown cut off at
// the NUL ("K1" for "K1<NUL>ABC"), and other control characters are noise
// that no log field means.
#include <QString>

namespace adif {

struct ContactValues;

QString DropControlCharacters(const QString& value);
// Every value of the row.
void DropControlCharacters(ContactValues& contact);

} // namespace adif
