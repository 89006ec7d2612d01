// The client against Debian's flrig itself, run under a private X server.
#include "TestMain.h"

#include "stationlinks/modFLRig.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <unistd.h>

namespace {

// Runs a command in a process group of its own so that stopping it also
// stops the X server and flrig that xvfb-run starts.
class ProcessGroup {
public:
    void start(const QString& program, const QStringList& args)
    {
        mProcess.setChildProcessModifier([] { ::setsid(); });
        mProcess.setProcessChannelMode(QProcess::ForwardedChannels);
        mProcess.start(program, args);
    }
    ~ProcessGroup()
    {
        const qint64 pid = mProcess.processId();
        if (pid <= 0)
            return;
        ::kill(-pid_t(pid), SIGTERM);
        if (!mProcess.waitForFinished(5000))
            ::kill(-pid_t(pid), SIGKILL);
        mProcess.waitForFinished(5000);
    }

private:
    QProcess mProcess;
};

// Sets flrig's VFO and power through its XML-RPC server.
bool setRig(double hz, int watts)
{
    QProcess python;
    python.start("python3",
                 {"-c", QString("import xmlrpc.client as x\n"
                                "s = x.ServerProxy('http://127.0.0.1:12345')\n"
                                "s.rig.set_vfo(%1)\n"
                                "s.rig.set_power(%2)\n")
                            .arg(hz, 0, 'f', 1)
                            .arg(watts)});
    return python.waitForFinished(10000) && python.exitStatus() == QProcess::NormalExit
           && python.exitCode() == 0;
}

} // namespace

class TestFlrigReal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsFlrig()
    {
        if (QStandardPaths::findExecutable("flrig").isEmpty() || QStandardPaths::findExecutable("xvfb-run").isEmpty())
            QSKIP("flrig or xvfb-run is not installed (scripts/install-deps.sh installs them)");
        QString frequency, band, mode, power;
        QVERIFY2(!modFLRig::ReadRigProfile(frequency, band, mode, power),
                 "something already answers on port 12345");

        QTemporaryDir config;
        ProcessGroup flrig;
        // --test skips the rig setup a first start may otherwise wait in.
        flrig.start("xvfb-run", {"-a", "flrig", "--test", "--config-dir", config.path()});
        QElapsedTimer waited;
        waited.start();
        while (!modFLRig::ReadRigProfile(frequency, band, mode, power) && waited.elapsed() < 30000)
            QTest::qWait(250);
        QVERIFY2(!frequency.isEmpty(), "flrig did not answer within 30 s");

        QVERIFY(setRig(14074000, 100));
        QVERIFY(modFLRig::ReadRigProfile(frequency, band, mode, power));
        QCOMPARE(frequency, QStringLiteral("14.074000"));
        QCOMPARE(band, QStringLiteral("20m"));
        QCOMPARE(mode, QStringLiteral("SSB"));
        QCOMPARE(power, QStringLiteral("100"));
    }
};

ORV_TEST_MAIN(TestFlrigReal)
#include "test_flrig_real.moc"
