// The desktop openers tell the user what could not be opened when the
// desktop has no program for a file or an address; they stay quiet when it
// opens.
#include "RecordingSeam.h"
#include "TestMain.h"

#include "core/App.h"
#include "core/modLog.h"
#include "core/modPaths.h"
#include "core/modSettings.h"
#include "mainwindow/Window1.h"
#include "maps/wndWebTools.h"
#include "status/modBlacklist.h"

#include <QDir>
#include <QPushButton>
#include <QScopeGuard>

// Each row sends one opener down one of the two outcomes: run() triggers it and returns the
// expected address, and failureIsTold() compares that with what the seam recorded.
class TestOpeners : public QObject {
    Q_OBJECT

    // Runs the opener and returns the file or address it handed the desktop.
    QUrl run(const QString& opener)
    {
        // The path is asked for after the action, so the expected file is the log that is current
        // once the line has been written.
        if (opener == "Open Log File") {
            modLog::Write(QStringLiteral("a line"), true);
            App()._mnuItemView_Action();
            return QUrl::fromLocalFile(modLog::GetLogFile());
        }
        if (opener == "View Blacklist") {
            modBlacklist::WriteSorted(modPaths::GetBlacklistFile(), {QStringLiteral("K1BAD")});
            Window1::instance().ViewBlacklist();
            return QUrl::fromLocalFile(modPaths::GetBlacklistFile());
        }
        // The guard closes the window on each of the three returns below.
        wndWebTools* tools = wndWebTools::Open();
        const auto closeTools = qScopeGuard([tools] { tools->close(); });
        if (opener == "Radar") {
            tools->btnRadar->click();
            return QUrl(modSettings::DefaultRadarURL());
        }
        if (opener == "Weather") {
            tools->btnWeather->click();
            return QUrl(modSettings::DefaultWeatherURL());
        }
        // The return value is built before the guard runs, so mCurrentURL is still read from an
        // open window.
        tools->mCurrentURL = QStringLiteral("https://pota.example.org/#/spots");
        tools->btnOpenBrowser->click();
        return QUrl(tools->mCurrentURL);
    }

private Q_SLOTS:
    void init()
    {
        // With both settings empty the two buttons have to fall back on the default addresses,
        // which are what run() returns.
        modSettings::RadarURL.clear();
        modSettings::WeatherURL.clear();
    }

    void failureIsTold_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<bool>("desktopOpens");
        // Five openers by two outcomes give ten rows, tagged like "Radar, no program".
        for (const char* opener : {"Open Log File", "View Blacklist", "Radar", "Weather", "Open Browser"})
            for (const bool opens : {true, false})
                QTest::addRow("%s, %s", opener, opens ? "opened" : "no program") << opener << opens;
    }
    void failureIsTold()
    {
        QFETCH(QString, opener);
        QFETCH(bool, desktopOpens);
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        // The outcome has to be set before run(), because the opener asks the desktop during that
        // call.
        seam.openUrlResult = desktopOpens;
        const QUrl target = run(opener);
        // One entry is expected in both outcomes: a refused address is recorded as well, and it is
        // not tried a second time.
        QCOMPARE(seam.openedUrls, QList<QUrl>{target});
        const QString named = target.isLocalFile()
                                  ? QStringLiteral("Could not open the file:\n") + QDir::toNativeSeparators(target.toLocalFile())
                                  : QStringLiteral("Could not open the address:\n") + target.toDisplayString();
        // The full text has three lines: the heading, the file or address, and the reason the seam
        // gives. For Radar it is "Could not open the address:", the default radar address and
        // openUrlFailure.
        QCOMPARE(seam.messages,
                 desktopOpens ? QStringList() : QStringList{named + QLatin1Char('\n') + seam.openUrlFailure});
    }
};

ORV_TEST_MAIN(TestOpeners)
#include "test_openers.moc"
