/*
 * Builds the header values of an outgoing message and keeps line breaks out of the subject and the
 * file name. HeaderLines joins subject, date and id with the addresses, which it copies unchanged,
 * so SmtpClient::start checks those with IsHeaderSafeAddress before it asks for the lines.
 */
#include "mail/MailMessage.h"

#include <QLocale>
#include <QUuid>

namespace mail {

namespace {

bool IsPrintableAscii(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

} // namespace

QByteArray EncodeSubject(const QString& subject)
{
    QString flat = subject;
    // The pair goes first, so a CRLF leaves one blank, not two.
    flat.replace(QLatin1String("\r\n"), QLatin1String(" "));
    flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    flat.replace(QLatin1Char('\t'), QLatin1Char(' '));
    if (IsPrintableAscii(flat))
        return flat.toLatin1();
    // Encoded words of at most 45 bytes of UTF-8 each (75 characters once
    // encoded), never splitting a character, folded onto continuation lines.
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < flat.size();) {
        // A surrogate pair is taken whole: its four UTF-8 bytes after a 43-byte chunk would make
        // 47, so they open the next word.
        const qsizetype len = flat.at(i).isHighSurrogate() && i + 1 < flat.size() ? 2 : 1;
        const QByteArray bytes = flat.mid(i, len).toUtf8();
        if (chunk.size() + bytes.size() > 45) {
            words << chunk;
            chunk.clear();
        }
        chunk += bytes;
        i += len;
    }
    if (!chunk.isEmpty())
        words << chunk;
    QByteArray out;
    for (const QByteArray& w : words) {
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + w.toBase64() + "?=";
    }
    return out;
}

QByteArray SafeFileName(const QString& name)
{
    QByteArray out;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        // Each UTF-16 unit from 0x7F up becomes one underscore, so a character stored as a
        // surrogate pair leaves two.
        if (u >= 0x20 && u < 0x7F && u != '"' && u != '\\')
            out += char(u);
        else if (u >= 0x7F)
            out += '_';
    }
    return out.isEmpty() ? QByteArray("attachment") : out;
}

QByteArray DateHeader(const QDateTime& when)
{
    const QLocale c = QLocale::c();
    const int offset = when.offsetFromUtc() / 60;
    // Sign and digits are formed apart: an offset of -1800 seconds gives -0030, where zero hours
    // alone would lose the minus.
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
    return (c.toString(when, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) + zone).toLatin1();
}

QByteArray MessageIdHeader(const QString& from)
{
    QString domain = from.section(QLatin1Char('@'), -1);
    // Without an @, section returns the whole text as the domain, so that case is tested
    // separately.
    if (!from.contains(QLatin1Char('@')) || domain.isEmpty() || !IsHeaderSafeAddress(domain))
        domain = QStringLiteral("localhost");
    return "<" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@" + domain.toUtf8()
        + ">";
}

QList<QByteArray> HeaderLines(const Message& message, const QDateTime& when)
{
    return {
        "From: " + message.from.toUtf8(),
        "To: " + message.to.toUtf8(),
        "Subject: " + EncodeSubject(message.subject),
        "Date: " + DateHeader(when),
        "Message-ID: " + MessageIdHeader(message.from),
    };
}

bool IsHeaderSafeAddress(const QString& address)
{
    // An empty text passes the loop, so MessageIdHeader tests for an empty domain itself, as
    // SmtpClient::start does for the recipient.
    for (const QChar c : address) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7F || c.isSpace() || QStringLiteral("<>,;\"").contains(c))
            return false;
    }
    return true;
}

} // namespace mail
