#pragma once
// Address rules of the WSJT-X sockets. QHostAddress resolves no names, so
// "localhost" is taken as 127.0.0.1 here.
#include <QHostAddress>

class QUdpSocket;

namespace stationlinks {

// The address text as an address: "localhost" is 127.0.0.1; null when the
// text is no IP address.
QHostAddress ParseAddress(const QString& text);

struct ListenAddress {
    QHostAddress bindAddress;  // null: the text is no IP address
    bool multicast = false;    // bindAddress is then "any" and group is joined
    QHostAddress group;
};

// Where the listener binds for the configured address: that address itself
// (127.0.0.1 by default, so only this computer reaches it; "0.0.0.0" is
// every interface), or for a multicast group every address of its family.
ListenAddress ListenAddressFor(const QString& text);

// Joins the group on every multicast-capable interface that is up and on
// loopback; true when at least one join succeeded.
bool JoinMulticastGroup(QUdpSocket& socket, const QHostAddress& group);

// True when datagrams sent to the forward address and port would reach the
// listener on its own address and port: forwarding them would loop forever.
bool ForwardsToListener(const QString& listenAddress, qint64 listenPort, const QString& forwardAddress,
                        qint64 forwardPort);

// True for loopback addresses and the addresses of this computer's interfaces.
bool IsLocalAddress(const QHostAddress& address);

} // namespace stationlinks
