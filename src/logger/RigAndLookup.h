#pragma once
// What both loggers do alike with the rig read-out and the callsign lookup.
#include <QString>

class QComboBox;
class QLineEdit;
namespace modQRZ {
struct QRZRecord;
}

namespace logger {

// One read of the rig through FLRig into the fields: the frequency with
// three decimals, the first band row of the same name (trimmed, any case)
// selected, the power as received; values the rig did not give leave their
// field alone. False, with nothing changed, when FLRig did not answer. The
// rig's mode is never used: mode and reports stay the operator's.
bool ReadRigInto(QLineEdit& frequency, QComboBox& band, QLineEdit& power);

// The lookup line of a result: name + " - " + state (the state upper case),
// or whichever of the two is there.
QString NameAndState(const modQRZ::QRZRecord& record);

} // namespace logger
