// Forwarding every WSJT-X datagram unchanged to a second endpoint, and the
// two status lamps: red for a datagram received, green for one forwarded,
// each lit for 1.5 s.
#include "mainwindow/Window1.h"

#include "core/Ui.h"
#include "core/modLog.h"
#include "core/modSettings.h"
#include "stationlinks/WsjtAddress.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QUdpSocket>

#include <stdexcept>

namespace {

constexpr qint64 kLampLitMs = 1500;

// An empty mark means nothing has happened yet and gives a dark lamp. The limit itself is outside:
// a mark at 1000 is lit up to 2499 and dark from 2500.
bool lampLit(bool enabled, const std::optional<qint64>& mark, qint64 now)
{
    return enabled && mark && now - *mark < kLampLitMs;
}

} // namespace

// Milliseconds from the mWSJTClock function if one is set, else from one timer that starts at 0 on
// the first call. Marks and the paint code must both use this clock, because only the difference
// of two readings has a meaning.
qint64 Window1::WSJTClockNow() const
{
    if (mWSJTClock)
        return mWSJTClock();
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

// A forward socket bound to a free port. Forwarding onto the listener itself
// is refused: each datagram would come back and be forwarded again.
void Window1::OpenWSJTForwardSocket()
{
    if (stationlinks::ForwardsToListener(mWSJTAddress, mWSJTPort, mWSJTForwardAddress, mWSJTForwardPort)) {
        modLog::Write(QStringLiteral("Forwarding refused: %1:%2 is the WSJT listener's own address")
                          .arg(mWSJTForwardAddress)
                          .arg(mWSJTForwardPort),
                      true);
        // The socket pointer stays null after a refusal, which ForwardWSJTPacket then reports as
        // "socket Nil".
        return;
    }
    // The old pointer is overwritten unseen, so callers must have deleted the previous socket
    // first.
    mWSJTForwardSocket = new QUdpSocket(this);
    // Port 0 lets the system choose. The chosen port is what IsOwnForwardSocket later compares
    // with the sender's.
    if (!mWSJTForwardSocket->bind(0))
        throw std::runtime_error(mWSJTForwardSocket->errorString().toStdString());
}

bool Window1::IsOwnForwardSocket(const QHostAddress& sender, quint16 senderPort) const
{
    // An unbound socket has local port 0, so a sender port of 0 must not count as a match. The
    // address is checked as well because another computer may send from the same port number.
    return mWSJTForwardSocket && senderPort != 0 && senderPort == mWSJTForwardSocket->localPort()
           && stationlinks::IsLocalAddress(sender);
}

void Window1::ForwardWSJTPacket(const QByteArray* datagram)
{
    // The first condition that holds names the reason. The order matters below: past this point
    // the datagram and the socket are not null, and the port fits the cast to quint16.
    const char* skipped = !mWSJTForwardEnabled                        ? "disabled"
                          : !datagram                                 ? "dg Nil"
                          : !mWSJTForwardSocket                       ? "socket Nil"
                          : mWSJTForwardAddress.trimmed().isEmpty()   ? "blank address"
                          : mWSJTForwardPort <= 0 || mWSJTForwardPort > 65535 ? "bad port"
                                                                      : nullptr;
    if (skipped) {
        modLog::Debug(QStringLiteral("Forward skipped: ") + QLatin1String(skipped));
        return;
    }
    try {
        modLog::Debug(QStringLiteral("Forward check enabled=True addr=%1 port=%2")
                          .arg(mWSJTForwardAddress)
                          .arg(mWSJTForwardPort));
        const QHostAddress target = stationlinks::ParseAddress(mWSJTForwardAddress);
        if (target.isNull())
            throw std::runtime_error(
                QStringLiteral("\"%1\" is not an IP address").arg(mWSJTForwardAddress.trimmed()).toStdString());
        // writeDatagram returns -1 on failure, so a count other than the full size is treated as
        // an error, and the green lamp is marked only after a full send.
        if (mWSJTForwardSocket->writeDatagram(*datagram, target, quint16(mWSJTForwardPort)) != datagram->size())
            throw std::runtime_error(mWSJTForwardSocket->errorString().toStdString());
        MarkWSJTForwarded();
        modLog::Debug(QStringLiteral("FORWARDED RAW to %1:%2 bytes=%3")
                          .arg(mWSJTForwardAddress)
                          .arg(mWSJTForwardPort)
                          .arg(datagram->size()));
    } catch (const std::exception& e) {
        // The exception ends here, so a failed forward does not keep HandleWSJTDatagram from
        // parsing and importing the same datagram.
        modLog::TryWrite(QStringLiteral("Forward error: ") + QString::fromUtf8(e.what()), true);
    }
}

void Window1::MarkWSJTReceived()
{
    if (!modSettings::WSJTEnable)
        return;
    mLastWSJTReceiveTicks = WSJTClockNow();
    canWSJTStatus->update();
}

void Window1::MarkWSJTForwarded()
{
    if (!modSettings::WSJTForwardEnabled)
        return;
    mLastWSJTForwardTicks = WSJTClockNow();
    canWSJTStatus->update();
}

// Asks for a repaint but sets no mark, so it neither lights the green lamp nor prolongs it.
void Window1::MarkPacketForwarded() { canWSJTStatus->update(); }

// Works with the forward address and port already loaded, as it does not read the settings again.
void Window1::RestartWSJTForwardSocket()
{
    try {
        if (mWSJTForwardSocket) {
            mWSJTForwardSocket->close();
            delete mWSJTForwardSocket;
            mWSJTForwardSocket = nullptr;
        }
        OpenWSJTForwardSocket();
        modLog::Write(QStringLiteral("Forward socket restarted for %1:%2").arg(mWSJTForwardAddress).arg(mWSJTForwardPort),
                      true);
    } catch (const std::exception& e) {
        const QString text = QStringLiteral("Could not restart WSJT forward socket: ") + QString::fromUtf8(e.what());
        modLog::TryWrite(text, true);
        ui::Message(text, this);
    }
}

// A lamp goes dark merely by time passing, which triggers no paint; this repaint makes the change
// visible.
void Window1::tmrWSJTStatus_Action() { canWSJTStatus->update(); }

void Window1::canWSJTStatus_Paint(QPainter& g)
{
    // One reading serves both lamps, so they are judged at the same moment.
    const qint64 now = WSJTClockNow();
    const QColor grey(90, 90, 90);
    g.setPen(Qt::NoPen);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(lampLit(mWSJTEnabled, mLastWSJTReceiveTicks, now) ? QColor(255, 0, 0) : grey);
    g.drawEllipse(2, 2, 10, 10);
    g.setBrush(lampLit(mWSJTForwardEnabled, mLastWSJTForwardTicks, now) ? QColor(0, 255, 0) : grey);
    g.drawEllipse(16, 2, 10, 10);
}
