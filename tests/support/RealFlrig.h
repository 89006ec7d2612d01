#pragma once
// Debian's flrig under a private X server for the tests and benchmarks that
// read a real rig-control program. It listens on its fixed port 12345.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Deadlines.h"
#include "XvfbRun.h"

namespace testsupport {

// flrig's port is one for the whole machine, whichever build folder, user
// or TMPDIR runs the tests: a lock of the same reach (a file named by the
// port in /tmp itself, never TMPDIR, held with flock, which the kernel frees
// when its holder dies, so a lock left by a killed run never blocks) lets
// runs side by side take turns on it.
class FlrigPortLock {
public:
    static constexpr const char* kPath = "/tmp/orvandel-flrig-port-12345.lock";

    explicit FlrigPortLock(int ms = kPeerStartDeadlineMs)
    {
        mFd = ::open(kPath, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (mFd >= 0)
            ::fchmod(mFd, 0666); // any user's run opens it, whatever the umask
        else
            mFd = ::open(kPath, O_RDONLY | O_CLOEXEC); // there already, maybe another user's: flock needs no write
        if (mFd < 0) {
            qWarning("cannot open %s", kPath);
            return;
        }
        const QDeadlineTimer deadline(ms);
        while (!(mHeld = ::flock(mFd, LOCK_EX | LOCK_NB) == 0) && !deadline.hasExpired())
            QThread::msleep(200);
        if (!mHeld)
            qWarning("flrig's port stayed taken by another test run for %d s", ms / 1000);
    }
    ~FlrigPortLock()
    {
        if (mFd >= 0)
            ::close(mFd); // frees the lock
    }
    FlrigPortLock(const FlrigPortLock&) = delete;
    FlrigPortLock& operator=(const FlrigPortLock&) = delete;

    bool held() const { return mHeld; }

private:
    int mFd = -1;
    bool mHeld = false;
};

// Starts `xvfb-run -a flrig --test` with a fresh configuration folder (--test
// skips the rig setup a first start may otherwise wait in), in a process
// group of its own so that stopping it also stops the X server. Hold a
// FlrigPortLock while it runs.
class RealFlrig {
public:
    RealFlrig()
    {
        mProcess.setChildProcessModifier([] { ::setsid(); });
        mProcess.setProcessChannelMode(QProcess::ForwardedChannels);
        mProcess.start(QStringLiteral("xvfb-run"),
                       XvfbRunOptions(mConfig.filePath(QStringLiteral("Xauthority")))
                           + QStringList{QStringLiteral("flrig"), QStringLiteral("--test"),
                                         QStringLiteral("--config-dir"), mConfig.path()});
    }
    ~RealFlrig()
    {
        const qint64 pid = mProcess.processId();
        if (pid <= 0)
            return;
        ::kill(-pid_t(pid), SIGTERM);
        mProcess.waitForFinished(5000);
        ::kill(-pid_t(pid), SIGKILL); // whatever of the group outlived xvfb-run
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
        return FinishWithin(python, "python3 (setting flrig's rig)") && python.exitStatus() == QProcess::NormalExit
               && python.exitCode() == 0;
    }

private:
    QTemporaryDir mConfig;
    QProcess mProcess;
};

} // namespace testsupport
