// The client against Debian's flrig itself, run under a private X server.
#include "TestMain.h"

#include "stationlinks/modFLRig.h"

#include "RealFlrig.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

// Sets a known frequency and power on a running flrig and expects ReadRigProfile to return them in
// its own units.
class TestFlrigReal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsFlrig()
    {
        if (QStandardPaths::findExecutable("flrig").isEmpty() || QStandardPaths::findExecutable("xvfb-run").isEmpty())
            QSKIP("flrig or xvfb-run is not installed (scripts/install-deps.sh installs them)");
        // Declared before flrig, so it is destroyed after it and the lock outlasts the process
        // object.
        testsupport::FlrigPortLock portLock;
        QVERIFY2(portLock.held(), "another test run kept flrig's port 12345");
        QString frequency, band, mode, power;
        // A program already answering would satisfy the wait loop below, and SetRig would then
        // change the wrong rig.
        QVERIFY2(!modFLRig::ReadRigProfile(frequency, band, mode, power),
                 "something already answers on port 12345");

        testsupport::RealFlrig flrig;
        const QDeadlineTimer deadline(testsupport::kPeerStartDeadlineMs);
        while (!modFLRig::ReadRigProfile(frequency, band, mode, power) && !deadline.hasExpired())
            QTest::qWait(250);
        // The loop also ends at the deadline; a failed read leaves the frequency empty, which
        // tells the two endings apart.
        QVERIFY2(!frequency.isEmpty(), "flrig did not answer within its deadline");

        // 14074000 Hz must come back as 14.074000 MHz. No mode is set here.
        QVERIFY(testsupport::RealFlrig::SetRig(14074000, 100));
        QVERIFY(modFLRig::ReadRigProfile(frequency, band, mode, power));
        QCOMPARE(frequency, QStringLiteral("14.074000"));
        QCOMPARE(band, QStringLiteral("20m"));
        QCOMPARE(mode, QStringLiteral("SSB"));
        QCOMPARE(power, QStringLiteral("100"));
    }
};

ORV_TEST_MAIN(TestFlrigReal)
#include "test_flrig_real.moc"
