#pragma once
// What both loggers do alike with the rig read-out and the callsign lookup.
#include <QString>

class QComboBox;
class QLineEdit;
class QObject;
class QRZClient;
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

// A logger's own lookup client: the operator's account (trimmed) and the
// agent "velmo-agent", owned by owner.
QRZClient* NewLookupClient(QObject* owner);

// Detaches the client from owner and disposes of it, so that a lookup still
// on its way never answers; client becomes nullptr.
void DropLookupClient(QRZClient*& client, QObject* owner);

// Sends call (trimmed, upper-cased) to the client unless there is no client,
// the call is empty or equal to lastCall, or the client is still busy (the
// call is then skipped, not queued). True when sent; lastCall is then the call.
bool StartLookup(QRZClient* client, const QString& call, QString& lastCall);

// The lookup line of a result: name + " - " + state (the state upper case),
// or whichever of the two is there.
QString NameAndState(const modQRZ::QRZRecord& record);

} // namespace logger
