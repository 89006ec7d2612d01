// The real program, started as root with nothing about the web engine's
// sandbox in its environment, opens its web views (the message body
// preview and a map) and goes on running. A plugin loaded into the program
// (tests/support/driver) drives it and reports each step.
#include "Deadlines.h"
#include "TestMain.h"
#include "TestFiles.h"

#include <QProcess>
#include <QTemporaryDir>
#include <unistd.h>

namespace {

const QString kRootLine = QStringLiteral("Running as root: the web views (message body preview, maps, Web Tools) "
                                         "run without their sandbox.");

QProcessEnvironment cleanEnvironment(const QString& home)
{
    QProcessEnvironment env; // nothing of the test's own environment
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/.runtime"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(ORV_DRIVER_PLUGIN_DIR));
    env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("orvdriver"));
    return env;
}

} // namespace

class TestRootStart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void webViewsOpenAsRoot()
    {
        if (::geteuid() != 0)
            QSKIP("the web engine refuses its sandbox only to root; run as root to test this");
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral(".runtime")));
        QFile::setPermissions(home.filePath(QStringLiteral(".runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString adif = home.filePath(QStringLiteral("two.adi"));
        testsupport::writeFile(adif, QByteArray(
            "<ADIF_VER:5>3.1.4<EOH>\n"
            "<CALL:5>K1ABC<QSO_DATE:8>20240501<TIME_ON:4>1200<BAND:3>20m<MODE:3>FT8"
            "<GRIDSQUARE:4>FN42<MY_GRIDSQUARE:4>EM79<EOR>\n"
            "<CALL:5>G4XYZ<QSO_DATE:8>20240501<TIME_ON:4>1215<BAND:3>20m<MODE:3>SSB"
            "<GRIDSQUARE:4>IO91<MY_GRIDSQUARE:4>EM79<EOR>\n"));

        QProcessEnvironment env = cleanEnvironment(home.path());
        env.insert(QStringLiteral("ORVANDEL_DRIVER_ADIF"), adif);
        for (const QString& name : env.keys())
            QVERIFY2(!name.startsWith(QLatin1String("QTWEBENGINE")), qPrintable(name));

        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(home.path());
        program.start(QStringLiteral(ORV_PROGRAM), {});
        QVERIFY2(program.waitForStarted(testsupport::kProgramDeadlineMs), qPrintable(program.errorString()));
        // The web engine starts up slowly on a loaded machine; the driver
        // gives up by itself after 150 s.
        const bool finished = testsupport::FinishWithin(program, "orvandel", testsupport::kProgramRunDeadlineMs);
        const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        const QString shown = out + QStringLiteral("\n--- standard error ---\n") + err.right(4000);
        QVERIFY2(finished, qPrintable(shown));
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0, qPrintable(shown));
        QCOMPARE(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList{"main window shown", "menu mnuItemEditMessageBody", "message body preview loaded",
                              "menu ToolsMapADIF", "map loaded", "done"}));

        // One line in the program's log says why the sandbox is off.
        const QStringList log = testsupport::logEntries(home.filePath(QStringLiteral(".local/share/Orvandel")));
        QCOMPARE(log.count(kRootLine), 1);
    }
};

ORV_TEST_MAIN(TestRootStart)
#include "test_root_start.moc"
