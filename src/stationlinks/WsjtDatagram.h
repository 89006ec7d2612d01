#pragma once
// What the listener reads of a WSJT-X datagram: its type and, for a
// "Logged ADIF" datagram (type 12), the ADIF record it carries. Integers are
// unsigned 32-bit, most significant byte first; a text is a 32-bit byte
// count and that many bytes. Magic, schema and id are not examined.
#include <QByteArray>
#include <QString>

namespace wsjt {

inline constexpr quint32 kQSOLogged = 5;
inline constexpr quint32 kLoggedADIF = 12;

struct Datagram {
    enum class Outcome {
        TooShort,            // under 16 bytes: not examined
        Other,               // any type but 12
        EndedBeforeLength,   // type 12, the id runs past the end
        EmptyAdif,           // type 12, ADIF length 0
        EndedBeforePayload,  // type 12, the ADIF text runs past the end
        Adif,                // type 12 with its record in adif
    };
    Outcome outcome = Outcome::TooShort;
    quint32 type = 0;
    QByteArray adif;        // the record's bytes exactly as received
    QString rejection;      // the debug line of a rejected datagram, else empty
};

Datagram ParseDatagram(const QByteArray& bytes);

// Bytes for a line of the text log: valid UTF-8 stays as it is; control
// bytes, DEL, C1 controls, the Unicode line and paragraph separators, the
// direction marks, embeddings, overrides and isolates, and bytes that are not
// valid UTF-8 are written as \xNN, byte by byte, so no datagram can break,
// forge or reorder a log line.
QString EscapeForLog(const QByteArray& bytes);

} // namespace wsjt
