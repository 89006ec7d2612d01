// The light/dark detector reading the desktop portal's colour-scheme setting
// from a private session bus with a stand-in portal on it.
#include "Deadlines.h"
#include "TestMain.h"

#include "mainwindow/modTheme.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QProcess>

class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    uint scheme = 1;

public Q_SLOTS:
    QDBusVariant Read(const QString& group, const QString& key)
    {
        if (group != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme"))
            return QDBusVariant(QVariant());
        // The portal wraps the value in a further variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme))));
    }

Q_SIGNALS:
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);
};

class TestThemePortal : public QObject {
    Q_OBJECT

    QProcess mBus;
    FakePortal mPortal;

private Q_SLOTS:
    void initTestCase()
    {
        mBus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address"});
        if (!mBus.waitForStarted(testsupport::kProgramDeadlineMs))
            QSKIP("no dbus-daemon");
        const QByteArray address = testsupport::LineWithin(mBus, "dbus-daemon");
        QVERIFY2(!address.isEmpty(), "dbus-daemon printed no address");
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.isConnected());
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &mPortal,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    }

    void cleanupTestCase()
    {
        mBus.terminate();
        testsupport::FinishWithin(mBus, "dbus-daemon", 5000);
    }

    void followsThePortalPreference()
    {
        modTheme::SetAppearanceOverride(std::nullopt);
        QVERIFY(modTheme::IsDark()); // "prefer dark" though the palette is light
        QCOMPARE(modTheme::WindowBG(), QColor(0x1E1E1E));

        // A change of the setting is taken up without asking again.
        mPortal.scheme = 2;
        emit mPortal.SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                                    QDBusVariant(QVariant::fromValue(2u)));
        QTRY_VERIFY_WITH_TIMEOUT(!modTheme::IsDark(), testsupport::kPeerWaitMs);

        emit mPortal.SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                                    QDBusVariant(QVariant::fromValue(1u)));
        QTRY_VERIFY_WITH_TIMEOUT(modTheme::IsDark(), testsupport::kPeerWaitMs);

        // "No preference" leaves it to the palette (light here): from dark,
        // so that its arrival shows.
        emit mPortal.SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                                    QDBusVariant(QVariant::fromValue(0u)));
        QTRY_VERIFY_WITH_TIMEOUT(!modTheme::IsDark(), testsupport::kPeerWaitMs);
    }
};

ORV_TEST_MAIN(TestThemePortal)
#include "test_theme_portal.moc"
