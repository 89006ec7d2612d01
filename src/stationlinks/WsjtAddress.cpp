/*
 * Turns configured address text into bind and target addresses and decides whether forwarding
 * would feed the listener its own datagrams. ListenAddressFor and ForwardsToListener both read
 * text through ParseAddress, so the socket and the loop check agree on what an address means. The
 * functions keep no state, but the local interfaces are looked up anew on each use.
 */
#include "stationlinks/WsjtAddress.h"

#include <QNetworkInterface>
#include <QUdpSocket>

namespace stationlinks {

QHostAddress ParseAddress(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return QHostAddress(QHostAddress::LocalHost);
    return QHostAddress(trimmed);
}

ListenAddress ListenAddressFor(const QString& text)
{
    ListenAddress listen;
    const QHostAddress address = ParseAddress(text);
    if (address.isMulticast()) {
        listen.multicast = true;
        listen.group = address;
        listen.bindAddress = QHostAddress(address.protocol() == QAbstractSocket::IPv6Protocol
                                              ? QHostAddress::AnyIPv6
                                              : QHostAddress::AnyIPv4);
    } else {
        listen.bindAddress = address;
    }
    return listen;
}

bool JoinMulticastGroup(QUdpSocket& socket, const QHostAddress& group)
{
    bool joined = false;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp))
            continue;
        // The join stands before the "or", so an earlier success does not skip the remaining
        // interfaces.
        if (flags.testFlag(QNetworkInterface::CanMulticast) || flags.testFlag(QNetworkInterface::IsLoopBack))
            joined = socket.joinMulticastGroup(group, iface) || joined;
    }
    return joined;
}

bool IsLocalAddress(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    const QHostAddress plain = isV4 ? QHostAddress(v4) : address;
    return plain.isLoopback() || QNetworkInterface::allAddresses().contains(plain);
}

bool ForwardsToListener(const QString& listenAddress, qint64 listenPort, const QString& forwardAddress,
                        qint64 forwardPort)
{
    if (listenPort != forwardPort)
        return false;
    const ListenAddress listen = ListenAddressFor(listenAddress);
    const QHostAddress target = ParseAddress(forwardAddress);
    if (listen.bindAddress.isNull() || target.isNull())
        return false;
    // The socket is then bound to every address, so a datagram sent directly to this computer
    // arrives as well.
    if (listen.multicast)
        return target == listen.group || IsLocalAddress(target);
    if (target.isEqual(listen.bindAddress, QHostAddress::TolerantConversion))
        return true;
    const bool listensEverywhere = listen.bindAddress == QHostAddress(QHostAddress::AnyIPv4)
                                   || listen.bindAddress == QHostAddress(QHostAddress::AnyIPv6)
                                   || listen.bindAddress == QHostAddress(QHostAddress::Any);
    if (listensEverywhere)
        return IsLocalAddress(target);
    return listen.bindAddress.isLoopback() && target.isLoopback();
}

} // namespace stationlinks
