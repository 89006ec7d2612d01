#include "stationlinks/WsjtDatagram.h"

#include <QList>

namespace wsjt {

namespace {

// The big-endian 32-bit integer at offset; the caller checked the bounds.
quint32 u32At(const QByteArray& bytes, quint64 offset)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + offset;
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

// Characters that end a line or turn the direction of the text after them
// in a viewer: a log line holding one could look like another line, or show
// its text in another order than it was received.
bool breaksLogLine(char32_t cp)
{
    return (cp >= 0x80 && cp < 0xA0)                // C1 controls, NEL among them
           || cp == 0x061C                          // Arabic letter mark
           || cp == 0x200E || cp == 0x200F          // left-to-right and right-to-left marks
           || cp == 0x2028 || cp == 0x2029          // line and paragraph separators
           || (cp >= 0x202A && cp <= 0x202E)        // embeddings and overrides
           || (cp >= 0x2066 && cp <= 0x2069);       // isolates
}

// Length of the UTF-8 sequence starting at i when it is valid and encodes
// no control character, else 0.
qsizetype printableSequenceAt(const QByteArray& bytes, qsizetype i)
{
    const uchar lead = uchar(bytes[i]);
    if (lead >= 0x20 && lead < 0x7F)
        return 1;
    const qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > bytes.size())
        return 0;
    // Decoding and encoding again gives back the same bytes only for a valid
    // sequence (no overlong form, surrogate or code point past U+10FFFF).
    const QByteArray sequence = bytes.mid(i, length);
    const QString decoded = QString::fromUtf8(sequence);
    if (decoded.toUtf8() != sequence)
        return 0;
    const char32_t cp = decoded.toUcs4().value(0);
    return breaksLogLine(cp) ? 0 : length;
}

} // namespace

Datagram ParseDatagram(const QByteArray& bytes)
{
    Datagram d;
    const quint64 size = quint64(bytes.size());
    if (size < 16) {
        d.rejection = QStringLiteral("Packet too short: ") + QString::number(size);
        return d;
    }
    d.type = u32At(bytes, 8);
    if (d.type != kLoggedADIF) {
        d.outcome = Datagram::Outcome::Other;
        return d;
    }
    // 64-bit sums: a length of 0xFFFFFFFF cannot wrap.
    const quint64 idLength = u32At(bytes, 12);
    if (size < idLength + 20) {
        d.outcome = Datagram::Outcome::EndedBeforeLength;
        d.rejection = QStringLiteral("Packet ended before ADIF length");
        return d;
    }
    const quint64 adifLength = u32At(bytes, 16 + idLength);
    if (adifLength == 0) {
        d.outcome = Datagram::Outcome::EmptyAdif;
        d.rejection = QStringLiteral("ADIF length <= 0");
        return d;
    }
    if (size < idLength + 20 + adifLength) {
        d.outcome = Datagram::Outcome::EndedBeforePayload;
        d.rejection = QStringLiteral("Packet ended before ADIF payload");
        return d;
    }
    d.outcome = Datagram::Outcome::Adif;
    d.adif = bytes.mid(qsizetype(idLength + 20), qsizetype(adifLength));
    return d;
}

QString EscapeForLog(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const qsizetype length = printableSequenceAt(bytes, i);
        if (length > 0) {
            text += QString::fromUtf8(bytes.constData() + i, length);
            i += length;
        } else {
            text += QStringLiteral("\\x") + QString::number(uchar(bytes[i]), 16).rightJustified(2, u'0').toUpper();
            ++i;
        }
    }
    return text;
}

} // namespace wsjt
