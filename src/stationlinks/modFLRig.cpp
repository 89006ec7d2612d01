/*
 * Asks a rig control program for frequency, mode and power by XML-RPC, sent as HTTP POST over a
 * new TCP connection for each request. ReadRigProfile drives it: PostXMLRPC builds a request and
 * blocks in exchange, ExtractXMLRPCValue reduces the reply to its text, and band and mode are
 * derived from that. A failed request shows as empty text, not as an exception. Host, port and
 * time-out are variables shared by all requests, so a change applies to the next one.
 */
#include "stationlinks/modFLRig.h"

#include "stationlinks/NumberText.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QNetworkProxy>
#include <QTcpSocket>

#include <array>

namespace modFLRig {

namespace {

const QString kDefaultHost = QStringLiteral("127.0.0.1");
constexpr quint16 kDefaultPort = 12345;
constexpr int kTimeoutMs = 1000;
// FLRig's answers are a few hundred bytes; a peer that sends more is not
// read on (a loopback peer could fill gigabytes within the second).
constexpr qsizetype kMaxReplyBytes = 64 * 1024;

QString gHost = kDefaultHost;
quint16 gPort = kDefaultPort;
int gTimeoutMs = kTimeoutMs;

QByteArray requestBody(const QString& methodName)
{
    return QByteArrayLiteral("<?xml version=\"1.0\"?><methodCall><methodName>") + methodName.toUtf8()
           + QByteArrayLiteral("</methodName><params></params></methodCall>");
}

// FLRig keeps an HTTP/1.1 connection open after its reply unless asked to
// close it; reading to the end of the stream would then wait out the time-out.
QByteArray httpRequest(const QByteArray& body)
{
    // The length is counted on the encoded bytes, not on characters, and the empty line after the
    // headers marks where the body begins.
    return QByteArrayLiteral("POST / HTTP/1.1\r\nHost: ") + gHost.toLatin1() + ':' + QByteArray::number(gPort)
           + QByteArrayLiteral("\r\nContent-Type: text/xml\r\nContent-Length: ") + QByteArray::number(body.size())
           + QByteArrayLiteral("\r\nConnection: close\r\n\r\n") + body;
}

// The Content-Length of a header block (names match in any case; FLRig
// writes "Content-length"), or -1 when there is none.
qint64 contentLength(const QByteArray& headers)
{
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes. A
    // status line such as "HTTP/1.1 200 OK" has no colon and is passed over.
    for (const QByteArray& line : headers.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed().toLower() != "content-length")
            continue;
        bool ok = false;
        const qint64 n = line.mid(colon + 1).trimmed().toLongLong(&ok);
        // An unreadable or negative number counts as no length, so exchange then reads until the
        // peer closes.
        return ok && n >= 0 ? n : -1;
    }
    return -1;
}

// Sends one request and returns the reply body; empty on any failure. Blocks
// for at most one second in all, with no event loop.
QByteArray exchange(const QByteArray& request)
{
    // One deadline covers connecting, writing and reading; each wait gets only what the earlier
    // ones left over.
    const QDeadlineTimer deadline(gTimeoutMs);
    QTcpSocket socket;
    // Keeps a proxy set for the whole application out of this connection.
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(gHost, gPort);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return {};
    socket.write(request);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return {};

    QByteArray received;
    qsizetype bodyStart = -1;
    qint64 length = -1;
    for (;;) {
        // Asks for one byte more than allowed, so that an oversized reply shows itself. The check
        // below keeps the count positive: with 65536 bytes held, one more is requested.
        received += socket.read(kMaxReplyBytes + 1 - received.size());
        if (received.size() > kMaxReplyBytes)
            return {};
        // The header end is searched in everything received so far, since it may be split between
        // two reads. Once found, start and length stay fixed.
        if (bodyStart < 0) {
            const qsizetype end = received.indexOf("\r\n\r\n");
            if (end >= 0) {
                bodyStart = end + 4;
                length = contentLength(received.left(end));
                if (length > kMaxReplyBytes)
                    return {};
            }
        }
        // With a known length the reply is complete here, without waiting for the peer to close,
        // and bytes beyond the length are cut off.
        if (bodyStart >= 0 && length >= 0 && received.size() - bodyStart >= length)
            return received.mid(bodyStart, length);
        if (socket.state() != QAbstractSocket::ConnectedState) {
            // Closed by the peer: without a length the body runs to here.
            received += socket.read(kMaxReplyBytes + 1 - received.size());
            if (received.size() > kMaxReplyBytes)
                return {};
            // A body shorter than its announced length is discarded, not returned in part.
            return bodyStart >= 0 && length < 0 ? received.mid(bodyStart) : QByteArray();
        }
        // A wait can also fail because the peer has closed. That case goes round once more to
        // collect the last bytes; only a connection still open has timed out.
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime()))) {
            if (socket.state() == QAbstractSocket::ConnectedState)
                return {};
        }
    }
}

} // namespace

QString PostXMLRPC(const QString& methodName)
{
    const QString reply = QString::fromUtf8(exchange(httpRequest(requestBody(methodName))));
    // A fault carries a struct whose text would otherwise pass for a value.
    if (reply.contains(QLatin1String("<fault>"), Qt::CaseInsensitive))
        return {};
    return reply;
}

// Takes the text between the first opening and the first closing value tag, so of several values
// the first one counts. Missing or reversed tags give an empty text. The 7 is the length of the
// opening tag.
QString ExtractXMLRPCValue(const QString& reply)
{
    const qsizetype open = reply.indexOf(QLatin1String("<value>"), 0, Qt::CaseInsensitive);
    const qsizetype close = reply.indexOf(QLatin1String("</value>"), 0, Qt::CaseInsensitive);
    if (open < 0 || close < 0 || open > close)
        return {};
    QString value = reply.mid(open + 7, close - open - 7);
    static const std::array<QLatin1String, 10> kTypeTags = {
        QLatin1String("<string>"), QLatin1String("</string>"), QLatin1String("<double>"),
        QLatin1String("</double>"), QLatin1String("<int>"),    QLatin1String("</int>"),
        QLatin1String("<i4>"),     QLatin1String("</i4>"),     QLatin1String("<boolean>"),
        QLatin1String("</boolean>")};
    // The type tags are removed wherever they stand, so typed and untyped values both come out as
    // bare text.
    for (const QLatin1String& tag : kTypeTags)
        value.remove(tag, Qt::CaseInsensitive);
    return value.trimmed();
}

// Text without a leading number reads as 0, which lies in no band and gives an empty result like a
// frequency between the bands.
QString BandFromMHz(const QString& mhzText)
{
    struct Range {
        double from;
        double to;
        const char* band;
    };
    static constexpr std::array<Range, 11> kBands = {{{1.8, 2.0, "160m"},
                                                      {3.5, 4.0, "80m"},
                                                      {5.0, 5.5, "60m"},
                                                      {7.0, 7.3, "40m"},
                                                      {10.1, 10.15, "30m"},
                                                      {14.0, 14.35, "20m"},
                                                      {18.068, 18.168, "17m"},
                                                      {21.0, 21.45, "15m"},
                                                      {24.89, 24.99, "12m"},
                                                      {28.0, 29.7, "10m"},
                                                      {50.0, 54.0, "6m"}}};
    const double mhz = stationlinks::LeadingDecimal(QStringView(mhzText).trimmed());
    for (const Range& r : kBands)
        if (mhz >= r.from && mhz < r.to)
            return QString::fromLatin1(r.band);
    return {};
}

QString NormalizeFLRigMode(const QString& rigMode)
{
    const QString mode = rigMode.trimmed().toUpper();
    static const QStringList kData = {"USB-D", "DATA-U", "DIGU", "LSB-D", "DATA-L", "DIGL"};
    // Sideband data modes are all reported as FT8, since the rig's mode does not tell which
    // digital mode is in use.
    if (kData.contains(mode))
        return QStringLiteral("FT8");
    if (mode == u"USB" || mode == u"LSB")
        return QStringLiteral("SSB");
    // Other modes pass through trimmed and in capitals, so " cw " becomes "CW" and an empty text
    // stays empty.
    return mode;
}

// True means only that the frequency request was answered; any of the four texts may still be
// empty. Each request has its own time-out, so with 1000 ms the call can block for about three
// seconds.
bool ReadRigProfile(QString& frequency, QString& band, QString& mode, QString& power)
{
    frequency.clear();
    band.clear();
    mode.clear();
    power.clear();

    const QString vfoReply = PostXMLRPC(QStringLiteral("rig.get_vfo"));
    // Giving up here spares the two further requests, and their time-outs, when nothing answers.
    if (vfoReply.trimmed().isEmpty())
        return false;
    const double hz = stationlinks::LeadingDecimal(ExtractXMLRPCValue(vfoReply));
    if (hz > 0) {
        // The reply is in hertz: 14074000 becomes "14.074000", which BandFromMHz places in 20m. A
        // reply of 0 or without a number leaves both texts empty.
        frequency = QString::number(hz / 1000000.0, 'f', 6);
        band = BandFromMHz(frequency);
    }

    const QString rawMode = ExtractXMLRPCValue(PostXMLRPC(QStringLiteral("rig.get_mode")));
    qDebug().noquote() << QStringLiteral("FLRig raw mode = [") + rawMode + u']';
    mode = NormalizeFLRigMode(rawMode);
    qDebug().noquote() << QStringLiteral("FLRig normalized mode = [") + mode + u']';

    power = ExtractXMLRPCValue(PostXMLRPC(QStringLiteral("rig.get_power"))).trimmed();
    return true;
}

void SetEndpointForTests(const QString& host, quint16 port)
{
    gHost = host;
    gPort = port;
}

void SetTimeoutForTests(int ms) { gTimeoutMs = ms; }

// Restores the time-out along with host and port, so it undoes both setters above.
void ResetEndpoint()
{
    gHost = kDefaultHost;
    gPort = kDefaultPort;
    gTimeoutMs = kTimeoutMs;
}

} // namespace modFLRig
