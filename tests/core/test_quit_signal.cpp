// A quit signal (SIGTERM, SIGINT, SIGHUP) sent to this very process ends the
// event loop whatever window is open: no close guard or question holds it,
// an entry typed but not saved is dropped and logged, and what was
// committed (an import's rows read so far included) stays.
#include "../adif/AdifTestSupport.h"
#include "FlrigFake.h"
#include "RecordingSeam.h"
#include "TestMain.h"

#include "core/modLog.h"
#include "core/modSettings.h"
#include "logger/wndStandardLogger.h"
#include "mainwindow/Window1.h"
#include "maps/wndBandPlan.h"
#include "maps/wndWebTools.h"
#include "pota/modPOTA.h"
#include "pota/wndPOTALogger.h"
#include "recordeditor/wndADIFDBEditor.h"
#include "stationlinks/modFLRig.h"

#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <csignal>
#include <unistd.h>

namespace {

QByteArray importFile()
{
    QByteArray out = "<EOH>\n";
    for (int i = 1; i <= 120; ++i)
        out += "<CALL:5>" + QStringLiteral("I%1").arg(i, 4, 10, QLatin1Char('0')).toLatin1()
               + "<QSO_DATE:8>20240101<TIME_ON:4>1200<BAND:3>20m<MODE:3>SSB<EOR>\n";
    return out;
}

QString logText()
{
    QFile f(modLog::GetLogFile());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void sendSignal(int number) { ::kill(::getpid(), number); }

} // namespace

class TestQuitSignal : public QObject {
    Q_OBJECT

    QTemporaryDir mFiles;

    // Opens what the row names. A modal window runs its own loop, inside
    // which the signal arrives; for the others the signal follows.
    void openAndSignal(const QString& open, int signal, Window1& w, testsupport::RecordingSeam& seam)
    {
        seam.onDialog = [signal](QDialog& dialog) {
            sendSignal(signal);
            return dialog.exec();
        };
        if (open == "standard logger, entry typed") {
            w.btnEditRecord_Pressed();
            qobject_cast<wndStandardLogger*>(w.mStandardLogger.data())->txtCallsign->setText(QStringLiteral("W1TYP"));
        } else if (open == "POTA logger, entry typed") {
            w.btnPOTA->click();
            modPOTA::CurrentLogger->txtCallsign->setText(QStringLiteral("W2TYP"));
        } else if (open == "record editor, unsaved edits") {
            auto* editor = new wndADIFDBEditor(&w);
            editor->OpenAtPriKey(1);
            editor->show();
            editor->txtComments->setPlainText(QStringLiteral("not saved"));
        } else if (open == "settings window") {
            App()._mnuitemOpenSetupWindow_Action();
            return;
        } else if (open == "card layout editor") {
            w.OpenZIZEdudazTest();
            return;
        } else if (open == "POTA analysis") {
            w.StartPOTAAnalysis();
        } else if (open == "web tools with band plan") {
            wndWebTools::Open();
            wndBandPlan::Open();
        } else if (open == "QRZ logbook window") {
            App()._mnuUploadsQRZLogbook_Action();
            return;
        } else if (open == "Club Log window") {
            App()._mnuUploadsClubLog_Action();
            return;
        } else if (open == "LoTW window") {
            App()._mnuUploadsLotW_Action();
            return;
        } else if (open == "file import running") {
            w.StartADIFImport(adiftest::writeFile(mFiles, QStringLiteral("import.adi"), importFile()));
            w.tmrImport_Action(); // 50 records in the open batch
        }
        sendSignal(signal);
    }

private Q_SLOTS:
    void initTestCase()
    {
        App().InstallQuitSignals();
        testsupport::PointRigAtNothing();
        modSettings::UseFLRig = false;
    }
    void cleanupTestCase() { modFLRig::ResetEndpoint(); }

    void everyWindowLetsTheProgramEnd_data()
    {
        QTest::addColumn<QString>("open");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("logged"); // the dropped entry's line, if any
        QTest::newRow("nothing open") << "" << SIGTERM << "";
        QTest::newRow("standard logger") << "standard logger, entry typed" << SIGTERM
                                         << "Quit signal: the Standard Logger's unsaved entry for W1TYP was dropped.";
        QTest::newRow("POTA logger") << "POTA logger, entry typed" << SIGINT
                                     << "Quit signal: the POTA Logger's unsaved entry for W2TYP was dropped.";
        QTest::newRow("record editor") << "record editor, unsaved edits" << SIGHUP
                                       << "Quit signal: the record editor's unsaved changes to record 1 were dropped.";
        QTest::newRow("settings") << "settings window" << SIGTERM << "";
        QTest::newRow("card layout editor") << "card layout editor" << SIGINT << "";
        QTest::newRow("POTA analysis") << "POTA analysis" << SIGTERM << "";
        QTest::newRow("web tools") << "web tools with band plan" << SIGHUP << "";
        QTest::newRow("QRZ logbook") << "QRZ logbook window" << SIGTERM << "";
        QTest::newRow("Club Log") << "Club Log window" << SIGTERM << "";
        QTest::newRow("LoTW") << "LoTW window" << SIGTERM << "";
        QTest::newRow("import") << "file import running" << SIGTERM
                                << "ADIF import stopped by the quit signal: 50 of 120 records read and kept.";
    }
    void everyWindowLetsTheProgramEnd()
    {
        QFETCH(QString, open);
        QFETCH(int, signal);
        QFETCH(QString, logged);
        testsupport::FreshUserFolders folders;
        adiftest::TestDb db;
        db.db().exec("INSERT INTO Contacts (PriKey, Callsign, ContactDate, ContactTime, Band, Mode, Comment, My_Call) "
                     "VALUES (1, 'K1AA', '2024-05-06', '10:00', '20M', 'SSB', 'kept', 'N0CALL')");
        testsupport::RecordingSeam seam;
        App().mQuitting = false;
        Window1::destroyInstance();
        Window1& w = Window1::instance();
        w.ReloadContacts();
        w.show();

        // Should the loop not end, the test fails here instead of hanging.
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        deadline.start(60000);
        QTimer::singleShot(0, this, [&] { openAndSignal(open, signal, w, seam); });
        const int rc = QCoreApplication::exec();
        deadline.stop();
        QCOMPARE(rc, 0);

        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY2(!top->isVisible(), qPrintable(top->metaObject()->className()));
        // No guard asked to close a window first, no question was put.
        QCOMPARE(seam.messages, QStringList());
        QCOMPARE(seam.questions, QStringList());
        const QString log = logText();
        QVERIFY(log.contains("Quit signal received: closing every window."));
        if (!logged.isEmpty())
            QVERIFY2(log.contains(logged), qPrintable(log));
        QCOMPARE(db.value(QStringLiteral("K1AA"), "Comment"), QString("kept"));
        if (open == "file import running") {
            QCOMPARE(db.count("WHERE Callsign LIKE 'I0%'"), qint64(50));
            QVERIFY(!w.mImpInProgress);
        }

        App().mQuitting = false;
        Window1::destroyInstance();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

ORV_TEST_MAIN(TestQuitSignal)
#include "test_quit_signal.moc"
