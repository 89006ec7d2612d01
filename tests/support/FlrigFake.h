#pragma once
// Starts tests/support/flrig_fake.py (a stand-in for the rig-control
// program's XML-RPC server) on a free loopback port and points the client at
// it; stops it and restores the client's endpoint and deadline when it goes.
#include "stationlinks/modFLRig.h"

#include "Deadlines.h"

#include <QProcess>
#include <QStringList>
#include <QTcpServer>

namespace testsupport {

// Points the rig client at a loopback port that was free a moment ago:
// nothing answers, so a read-out ends at once.
inline void PointRigAtNothing()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    modFLRig::SetEndpointForTests(QStringLiteral("127.0.0.1"), port);
}

class FlrigFake {
public:
    // variant and VFO in Hz as flrig_fake.py takes them.
    explicit FlrigFake(const QString& variant, const QString& vfoHz = QStringLiteral("14074000"))
    {
        const QString script = qEnvironmentVariable("ORVANDEL_SOURCE_DIR") + "/tests/support/flrig_fake.py";
        mProcess.start(QStringLiteral("python3"), {script, variant, vfoHz});
        mPort = quint16(LineWithin(mProcess, "flrig_fake.py").toUInt());
        if (mPort != 0)
            modFLRig::SetEndpointForTests(QStringLiteral("127.0.0.1"), mPort);
        // An answer, late ones included, comes well within this deadline
        // however loaded the machine; a silent peer keeps the client's own
        // second, which the tests time.
        if (variant != QLatin1String("silent"))
            modFLRig::SetTimeoutForTests(kPeerWaitMs);
    }
    ~FlrigFake()
    {
        modFLRig::ResetEndpoint();
        KillProgram(mProcess);
    }
    FlrigFake(const FlrigFake&) = delete;
    FlrigFake& operator=(const FlrigFake&) = delete;

    bool running() const { return mPort != 0; }
    quint16 port() const { return mPort; }

    // The methods asked so far, in order ("rig.get_vfo", ...).
    QStringList requests()
    {
        while (mProcess.waitForReadyRead(100)) {
        }
        while (mProcess.canReadLine()) {
            const QByteArray line = mProcess.readLine().trimmed();
            if (line.startsWith("request "))
                mRequests << QString::fromUtf8(line.mid(8));
        }
        return mRequests;
    }

    // The bytes an endless reply wrote before the client left (waits for
    // the line); -1 when none came.
    qint64 bytesSentBeforeClose()
    {
        const QDeadlineTimer deadline(kProgramDeadlineMs);
        while (!deadline.hasExpired()) {
            const QByteArray line = LineWithin(mProcess, "flrig_fake.py", int(deadline.remainingTime()));
            if (line.startsWith("sent "))
                return line.mid(5).toLongLong();
            if (line.startsWith("request "))
                mRequests << QString::fromUtf8(line.mid(8));
            else if (line.isEmpty())
                break;
        }
        return -1;
    }

private:
    QProcess mProcess;
    quint16 mPort = 0;
    QStringList mRequests;
};

} // namespace testsupport
