#pragma once
// Builds and sends datagrams as WSJT-X does (its NetworkMessage format):
// QDataStream version Qt 5.4, big-endian; a header of magic 0xadbccbda,
// schema number and message type, then the client id and the type's fields.
// Texts are UTF-8 byte arrays with a 32-bit length.
#include <QByteArray>
#include <QDataStream>
#include <QDateTime>
#include <QHostAddress>
#include <QIODevice>
#include <QUdpSocket>

namespace testsupport {

// A loopback UDP port that was free a moment ago, for a listener to take.
inline quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

class WsjtSender {
public:
    explicit WsjtSender(quint32 schema = 2) : mSchema(schema) { mSocket.bind(QHostAddress::LocalHost, 0); }

    static constexpr quint32 kMagic = 0xadbccbda;

    QByteArray heartbeat() const
    {
        return message(0, [&](QDataStream& s) { s << quint32(3) << utf8("2.6.1") << utf8("abc123"); });
    }

    QByteArray status(quint64 dialHz = 14074000) const
    {
        return message(1, [&](QDataStream& s) {
            s << dialHz << utf8("FT8") << utf8("K1ABC") << utf8("-12") << utf8("FT8") << false << false << true
              << quint32(1500) << quint32(1200) << utf8("N0CALL") << utf8("EM12") << utf8("FN42") << false
              << utf8("") << false << quint8(0);
            if (mSchema >= 3)
                s << quint32(10) << quint32(15) << utf8("Default") << utf8("K1ABC N0CALL EM12");
        });
    }

    // "QSO Logged": the contact's fields, with its off and on times.
    QByteArray qsoLogged(const QString& call, const QDateTime& timeOff) const
    {
        return message(5, [&](QDataStream& s) {
            s << timeOff << utf8(call) << utf8("FN42") << quint64(14074000) << utf8("FT8") << utf8("-10")
              << utf8("-12") << utf8("100") << utf8("") << utf8("") << timeOff.addSecs(-60) << utf8("")
              << utf8("N0CALL") << utf8("EM12") << utf8("") << utf8("") << utf8("");
        });
    }

    // "Logged ADIF": the header WSJT-X writes and one record.
    QByteArray loggedAdif(const QByteArray& record) const
    {
        return message(12, [&](QDataStream& s) {
            s << QByteArray("\n<adif_ver:5>3.0.7\n<programid:6>WSJT-X\n<EOH>\n" + record);
        });
    }

    static QByteArray record(const QString& call, const QString& date = "20240115", const QString& time = "123000")
    {
        const auto tag = [](const char* name, const QString& value) {
            const QByteArray v = value.toUtf8();
            return QByteArray("<") + name + ':' + QByteArray::number(v.size()) + '>' + v + ' ';
        };
        return tag("call", call) + tag("gridsquare", "FN42") + tag("mode", "FT8") + tag("rst_sent", "-10")
               + tag("rst_rcvd", "-12") + tag("qso_date", date) + tag("time_on", time) + tag("band", "20m")
               + tag("freq", "14.074512") + tag("station_callsign", "N0CALL") + tag("my_gridsquare", "EM12")
               + "<EOR>";
    }

    bool send(const QByteArray& datagram, quint16 port, const QHostAddress& to = QHostAddress::LocalHost)
    {
        return mSocket.writeDatagram(datagram, to, port) == datagram.size();
    }

    QUdpSocket& socket() { return mSocket; }

private:
    static QByteArray utf8(const QString& text) { return text.toUtf8(); }

    template <class Fields>
    QByteArray message(quint32 type, Fields fields) const
    {
        QByteArray bytes;
        QDataStream s(&bytes, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_5_4);
        s.setByteOrder(QDataStream::BigEndian);
        s << kMagic << mSchema << type << utf8("WSJT-X");
        fields(s);
        return bytes;
    }

    quint32 mSchema;
    QUdpSocket mSocket;
};

} // namespace testsupport
