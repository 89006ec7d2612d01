#pragma once
// One outgoing message as the SMTP client takes it, and the header texts it
// writes for it.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace mail {

struct Attachment {
    QByteArray content; // read when the message is built
    QString fileName;
    QString mimeType;
};

struct Message {
    QString from; // bare address
    QString to;   // bare address
    QString subject;
    QString html;  // empty: no HTML part
    QString plain;
    QList<Attachment> attachments;
};

// The Subject header's value: line breaks become blanks; a subject with
// characters outside printable ASCII becomes RFC 2047 encoded words.
QByteArray EncodeSubject(const QString& subject);
// A file name for a MIME parameter: printable ASCII, quotes and controls dropped.
QByteArray SafeFileName(const QString& name);
// "Fri, 01 May 2024 14:03:07 +0200".
QByteArray DateHeader(const QDateTime& when);
// "<unique@domain of the sender>".
QByteArray MessageIdHeader(const QString& from);
// The header lines of the message (From, To, Subject, Date, Message-ID).
QList<QByteArray> HeaderLines(const Message& message, const QDateTime& when);

// An address is safe for the envelope and the headers: no control
// characters, white space or any of <>,;" in it.
bool IsHeaderSafeAddress(const QString& address);

} // namespace mail
