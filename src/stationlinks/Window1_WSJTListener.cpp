// The WSJT-X listener: binds the configured address and port, reads every
// datagram, forwards it and imports the ADIF record of each "Logged ADIF".
#include "mainwindow/Window1.h"

#include "core/Background.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "core/modSettings.h"
#include "mainwindow/ConRightPanel.h"
#include "stationlinks/WsjtAddress.h"
#include "stationlinks/WsjtDatagram.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

#include <stdexcept>

namespace {

// Bytes the kernel may queue for the listener (the system may grant less).
constexpr int kWSJTReceiveBuffer = 4 << 20;

QString boolText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// The exception's message, for the log lines of the failure handlers.
QString failureText(std::exception_ptr failure)
{
    // Rethrowing is the way to reach the type behind an exception_ptr. The pointer must not be
    // null; the callers pass std::current_exception() from inside a catch block.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

// Copies the settings into the members the sockets work with, so a changed setting reaches them
// only when this runs again. Only ports of 0 or below get a default here: 70000 passes, and is
// refused by BindWSJTSocket for the listener and by ForwardWSJTPacket for the forward target.
void Window1::LoadWSJTSettings()
{
    mWSJTEnabled = modSettings::WSJTEnable;
    mWSJTAddress = modSettings::WSJTAddress.trimmed();
    mWSJTPort = modSettings::WSJTPort;
    mWSJTForwardEnabled = modSettings::WSJTForwardEnabled;
    mWSJTForwardAddress = modSettings::WSJTForwardAddress;
    mWSJTForwardPort = modSettings::WSJTForwardPort;
    if (mWSJTAddress.isEmpty())
        mWSJTAddress = QStringLiteral("127.0.0.1");
    if (mWSJTPort <= 0)
        mWSJTPort = 2237;
    // This address is not trimmed, so a text of spaces is kept and ForwardWSJTPacket skips it as
    // blank.
    if (mWSJTForwardAddress.isEmpty())
        mWSJTForwardAddress = QStringLiteral("127.0.0.1");
    if (mWSJTForwardPort <= 0)
        mWSJTForwardPort = 2239;
}

void Window1::SetWSJTStatus(const QString& text)
{
    if (ConRightPanel1 && ConRightPanel1->lblProcessStatus)
        ConRightPanel1->lblProcessStatus->setText(text);
}

// Can be called at any time, also twice in a row, since each pointer is tested and then set to
// null. Other methods take a null pointer to mean that there is no socket.
void Window1::DropWSJTSockets()
{
    if (mWSJTSocket) {
        // Disconnecting first keeps close() from calling back into this window through the
        // handlers that BindWSJTSocket attached.
        mWSJTSocket->disconnect(this);
        mWSJTSocket->close();
        delete mWSJTSocket;
        mWSJTSocket = nullptr;
    }
    if (mWSJTForwardSocket) {
        mWSJTForwardSocket->close();
        delete mWSJTForwardSocket;
        mWSJTForwardSocket = nullptr;
    }
}

// Binds the listening socket. A port already taken is reported in the log
// and the status line, any other bind error in a message box; both leave
// the listener stopped.
bool Window1::BindWSJTSocket()
{
    // The cast to quint16 below would wrap silently: 70000 would become port 4464.
    if (mWSJTPort > 65535)
        throw std::runtime_error(QStringLiteral("port %1 is out of range").arg(mWSJTPort).toStdString());
    // A host name other than "localhost" gives a null address and ends in the exception, which
    // StartWSJTListener turns into a log line and a message.
    const stationlinks::ListenAddress listen = stationlinks::ListenAddressFor(mWSJTAddress);
    if (listen.bindAddress.isNull())
        throw std::runtime_error(
            QStringLiteral("\"%1\" is not an IP address").arg(mWSJTAddress).toStdString());

    mWSJTSocket = new QUdpSocket(this);
    // Sharing lets several programs on this computer listen to the same group and port; a plain
    // address is bound with the platform's default.
    const auto mode = listen.multicast ? QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint
                                       : QAbstractSocket::DefaultForPlatform;
    // The handlers are attached after the bind: a failing bind reports its
    // error inside the call, and it is handled here.
    if (!mWSJTSocket->bind(listen.bindAddress, quint16(mWSJTPort), mode)) {
        // The error code and text belong to the socket, so both are taken before it is deleted.
        const auto error = mWSJTSocket->error();
        const QString reason = mWSJTSocket->errorString();
        delete mWSJTSocket;
        mWSJTSocket = nullptr;
        mWSJTIsRunning = false;
        modLog::Write(QStringLiteral("Unable to start WSJT listener on port %1: %2").arg(mWSJTPort).arg(reason),
                      true);
        if (error == QAbstractSocket::AddressInUseError)
            SetWSJTStatus(QStringLiteral("WSJT-X port %1 in use").arg(mWSJTPort));
        else
            ui::Message(QStringLiteral("WSJT socket error %1: %2").arg(int(error)).arg(reason), this);
        // Returning false instead of throwing makes StartWSJTListener skip its own status text, so
        // the "in use" message stays visible.
        return false;
    }
    // WSJT-X sends a burst of datagrams at the end of each decode period; a
    // larger queue keeps the kernel from dropping some while one is imported.
    mWSJTSocket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kWSJTReceiveBuffer);
    // Joining needs a bound socket, so it must come after the bind. Without any successful join no
    // group traffic could be expected, so the start fails.
    if (listen.multicast && !stationlinks::JoinMulticastGroup(*mWSJTSocket, listen.group))
        throw std::runtime_error(
            QStringLiteral("could not join the multicast group %1").arg(listen.group.toString()).toStdString());

    // The handlers capture this very socket, not the member, which may point to another socket
    // after a restart.
    QUdpSocket* socket = mWSJTSocket;
    connect(socket, &QUdpSocket::readyRead, this, [this, socket] { WSJT_DataAvailable(socket); });
    connect(socket, &QUdpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
        // An unknown error is passed on without a number, and WSJT_Error then shows its general
        // message.
        WSJT_Error(socket, error == QAbstractSocket::UnknownSocketError ? std::nullopt : std::optional<int>(error),
                   socket->errorString());
    });
    return true;
}

// Does nothing while the listener runs or while another call is still starting it;
// RestartWSJTListener clears both flags to get past this test. The old sockets go first and the
// settings are loaded next, because binding and forwarding read the members that LoadWSJTSettings
// fills. With the listener disabled, the call therefore still closes whatever was open.
void Window1::StartWSJTListener()
{
    if (mWSJTIsRunning || mWSJTStarting)
        return;
    mWSJTStarting = true;
    try {
        DropWSJTSockets();
        LoadWSJTSettings();
        if (!mWSJTEnabled) {
            mWSJTIsRunning = false;
            SetWSJTStatus(QStringLiteral("WSJT-X listener off"));
            modLog::Debug(QStringLiteral("WSJT listener disabled"));
        } else if (BindWSJTSocket()) {
            if (mWSJTForwardEnabled) {
                // May refuse the address and return without a socket. The listener then runs
                // without forwarding, and the line below logs "connected=False".
                OpenWSJTForwardSocket();
                modLog::Debug(QStringLiteral("Forward socket ready for %1:%2").arg(mWSJTForwardAddress).arg(mWSJTForwardPort));
                modLog::Debug(QStringLiteral("Forward socket connected=")
                              + boolText(mWSJTForwardSocket
                                         && mWSJTForwardSocket->state() == QAbstractSocket::BoundState));
            } else {
                modLog::Debug(QStringLiteral("Forwarding disabled"));
            }
            mWSJTIsRunning = true;
            SetWSJTStatus(QStringLiteral("WSJT-X listening on %1").arg(mWSJTPort));
            modLog::Debug(QStringLiteral("WSJT listener started"));
            modLog::Debug(QStringLiteral("WSJT address=") + mWSJTAddress);
            modLog::Debug(QStringLiteral("WSJT port=%1").arg(mWSJTPort));
        }
    } catch (...) {
        // Arrives here for a port out of range, a bad address, a failed group join or a forward
        // socket that would not bind. The flag is cleared so that a later start is not turned
        // away.
        mWSJTIsRunning = false;
        const QString text = QStringLiteral("Unable to start WSJT listener: ") + failureText(std::current_exception());
        modLog::TryWrite(text, true);
        ui::Message(text, this);
    }
    mWSJTStarting = false;
}

void Window1::StopWSJTListener()
{
    mWSJTStarting = false;
    mWSJTIsRunning = false;
    DropWSJTSockets();
    modLog::Debug(QStringLiteral("UDP test listener stopped"));
}

void Window1::RestartWSJTListener()
{
    // StartWSJTListener returns at once if either flag is still set.
    mWSJTStarting = false;
    mWSJTIsRunning = false;
    try {
        DropWSJTSockets();
    } catch (...) {
        // An error while closing is only logged, so the new start is still tried; it drops the
        // sockets again itself.
        modLog::TryWrite(QStringLiteral("Error while stopping WSJT listener: ") + failureText(std::current_exception()),
                         true);
    }
    StartWSJTListener();
}

void Window1::RestartWSJTNetworking()
{
    RestartWSJTListener();
    // Tested after the restart because that has just reloaded the flag from the settings.
    if (mWSJTForwardEnabled)
        RestartWSJTForwardSocket();
}

// Clears the flags so that StartWSJTListener can run again, but leaves the sockets to the next
// DropWSJTSockets. A port in use brings up no message box here.
void Window1::WSJT_Error(QUdpSocket*, std::optional<int> errorNumber, const QString& message)
{
    mWSJTIsRunning = false;
    mWSJTStarting = false;
    if (!errorNumber)
        ui::Message(QStringLiteral("WSJT socket error."), this);
    else if (*errorNumber != QAbstractSocket::AddressInUseError)
        ui::Message(QStringLiteral("WSJT socket error %1: %2").arg(*errorNumber).arg(message), this);
}

void Window1::WSJT_DataAvailable(QUdpSocket* socket)
{
    // One signal may stand for several queued datagrams: handle them, but
    // a flood only for a while at a time, the rest after other events. The
    // import may restart the listener, so the socket is watched.
    const QPointer<QUdpSocket> watched(socket);
    const QDeadlineTimer slice(kWSJTSliceMs);
    // The pointer is tested on each pass, since handling the previous datagram may have deleted
    // the socket.
    while (watched && watched->hasPendingDatagrams()) {
        if (slice.hasExpired()) {
            // The queued call holds the guarded pointer too, so it does nothing if the socket is
            // gone by then. Otherwise it goes on with the queue under a new time slice.
            background::NextSlice(this, [this, watched] {
                if (watched)
                    WSJT_DataAvailable(watched);
            });
            return;
        }
        modLog::Debug(QStringLiteral("WSJT_DataAvailable fired"));
        const QNetworkDatagram datagram = watched->receiveDatagram();
        if (!datagram.isValid()) {
            modLog::Debug(QStringLiteral("Datagram was Nil"));
            return;
        }
        HandleWSJTDatagram(datagram.data(), datagram.senderAddress(), quint16(datagram.senderPort()));
    }
}

bool Window1::WSJTDatagramsWaiting() const { return mWSJTSocket && mWSJTSocket->hasPendingDatagrams(); }

// Forwards before parsing, so a datagram that is too short or malformed is still passed on
// unchanged, and a failing import cannot hold it back. Exceptions end in the log, which lets the
// loop in WSJT_DataAvailable go on with the next datagram.
void Window1::HandleWSJTDatagram(const QByteArray& bytes, const QHostAddress& sender, quint16 senderPort)
{
    try {
        // What our own forward socket sent must not come round again.
        if (IsOwnForwardSocket(sender, senderPort)) {
            modLog::Debug(QStringLiteral("Dropped a datagram from the forward socket"));
            return;
        }
        MarkWSJTReceived();
        modLog::Debug(QStringLiteral("UDP packet received, bytes=%1").arg(bytes.size()));
        ForwardWSJTPacket(&bytes);

        const wsjt::Datagram d = wsjt::ParseDatagram(bytes);
        // Such a datagram has no type that could be read, so it must not replace the remembered
        // one below.
        if (d.outcome == wsjt::Datagram::Outcome::TooShort) {
            modLog::Debug(d.rejection);
            return;
        }
        modLog::Debug(QStringLiteral("WSJT msgType=%1").arg(d.type));
        // Type 5 only gets a log line; the import is left to the type 12 datagram, which carries
        // the ADIF record.
        if (d.type == wsjt::kQSOLogged)
            modLog::Write(QStringLiteral("ABOUT TO ImportOneADIFRecord"), true);
        if (d.type != wsjt::kLoggedADIF) {
            // Keeps the latest datagram of another type, so the log can show what came before a
            // type 12.
            mLastPre12MsgType = d.type;
            mLastPre12Raw = bytes;
            return;
        }
        // One opening of the log for the lines before the import.
        QStringList lines = {QStringLiteral("LAST PRE12 msgType=%1").arg(mLastPre12MsgType),
                             QStringLiteral("LAST PRE12 raw=") + wsjt::EscapeForLog(mLastPre12Raw)};
        // A type 12 without a usable record still writes the two context lines, then the reason
        // for its rejection, and imports nothing.
        if (d.outcome != wsjt::Datagram::Outcome::Adif) {
            modLog::WriteLines(lines, true);
            modLog::Debug(d.rejection);
            return;
        }
        lines << QStringLiteral("ADIF received for import");
        modLog::WriteLines(lines, true);
        modLog::Debug(QStringLiteral("ADIF received: ") + wsjt::EscapeForLog(d.adif));
        ImportOneADIFRecord(QString::fromUtf8(d.adif), true, true, QString());
        modLog::Write(QStringLiteral("RETURNED FROM ImportOneADIFRecord"), true);
        MarkPacketForwarded();
    } catch (...) {
        modLog::TryWrite(QStringLiteral("WSJT-X read error: ") + failureText(std::current_exception()), true);
    }
}
