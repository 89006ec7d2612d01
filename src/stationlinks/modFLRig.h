#pragma once
// Client of the rig-control program FLRig: reads the VFO frequency, mode and
// transmit power over its XML-RPC server. Every read is a fresh, synchronous
// exchange on the caller's thread; no event loop runs inside it, so no
// datagram or timer of the caller is delivered mid-read.
#include <QString>

namespace modFLRig {

// Reads the rig. All four outputs are emptied first. True when FLRig answered
// the frequency request; mode and power may then still be empty. On True each
// non-empty output is usable; on False callers change nothing.
//   frequency  MHz with six decimals ("14.074000"), empty without a VFO > 0
//   band       BandFromMHz of the frequency ("20m"), empty outside the table
//   mode       NormalizeFLRigMode of the rig's mode
//   power      the rig's power text, trimmed
bool ReadRigProfile(QString& frequency, QString& band, QString& mode, QString& power);

// One XML-RPC call without parameters; the reply body, or empty on any failure
// (no connection, time-out of 1 s, a fault reply).
QString PostXMLRPC(const QString& methodName);

// The text of the reply's first <value> element with the scalar type tags
// removed, trimmed; empty without a well-ordered <value>...</value>.
QString ExtractXMLRPCValue(const QString& reply);

// Band of a frequency text in MHz ("14.074" -> "20m"), empty outside every
// amateur band of the table. The number at the start of the text is used.
QString BandFromMHz(const QString& mhzText);

// The rig's mode trimmed and upper-cased; data sidebands become "FT8", the
// voice sidebands "SSB".
QString NormalizeFLRigMode(const QString& rigMode);

// Where FLRig listens: 127.0.0.1:12345. Tests point the client elsewhere,
// and give it a deadline other than 1 s a call; ResetEndpoint restores both.
void SetEndpointForTests(const QString& host, quint16 port);
void SetTimeoutForTests(int ms);
void ResetEndpoint();

} // namespace modFLRig
