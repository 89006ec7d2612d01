#pragma once
// The callsign lookup's record. Owned by the lookup subsystem; for now it
// holds only the fields that placeholder substitution reads.
#include <QString>

namespace modQRZ {

struct QRZRecord {
    QString Userfname;    // first name
    QString Username;     // last name
    QString Username_fmt; // the name as the service formats it for display
    QString Userstate;
};

} // namespace modQRZ
