#pragma once
// Debian's flrig under a private X server for the tests and benchmarks that
// read a real rig-control program. It listens on its fixed port 12345.
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>
#include <unistd.h>

namespace testsupport {

// Starts `xvfb-run -a flrig --test` with a fresh configuration folder (--test
// skips the rig setup a first start may otherwise wait in), in a process
// group of its own so that stopping it also stops the X server.
class RealFlrig {
public:
    RealFlrig()
    {
        mProcess.setChildProcessModifier([] { ::setsid(); });
        mProcess.setProcessChannelMode(QProcess::ForwardedChannels);
        mProcess.start(QStringLiteral("xvfb-run"),
                       {QStringLiteral("-a"), QStringLiteral("flrig"), QStringLiteral("--test"),
                        QStringLiteral("--config-dir"), mConfig.path()});
    }
    ~RealFlrig()
    {
        const qint64 pid = mProcess.processId();
        if (pid <= 0)
            return;
        ::kill(-pid_t(pid), SIGTERM);
        if (!mProcess.waitForFinished(5000))
            ::kill(-pid_t(pid), SIGKILL);
        mProcess.waitForFinished(5000);
    }
    RealFlrig(const RealFlrig&) = delete;
    RealFlrig& operator=(const RealFlrig&) = delete;

    // Sets the VFO and the power through flrig's XML-RPC server.
    static bool SetRig(double hz, int watts)
    {
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"), QStringLiteral("import xmlrpc.client as x\n"
                                                           "s = x.ServerProxy('http://127.0.0.1:12345')\n"
                                                           "s.rig.set_vfo(%1)\n"
                                                           "s.rig.set_power(%2)\n")
                                                .arg(hz, 0, 'f', 1)
                                                .arg(watts)});
        return python.waitForFinished(10000) && python.exitStatus() == QProcess::NormalExit
               && python.exitCode() == 0;
    }

private:
    QTemporaryDir mConfig;
    QProcess mProcess;
};

} // namespace testsupport
