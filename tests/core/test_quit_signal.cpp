// A quit signal (SIGTERM, SIGINT, SIGHUP) sent to this very process ends the
// event loop whatever window is open: no close guard or question holds it,
// an entry typed but not saved is dropped and logged, and what was
// committed (an import's rows read so far included) stays.
#include "../adif/AdifTestSupport.h"
#include "FlrigFake.h"
#include "RecordingSeam.h"
#include "TestMain.h"

#include "core/Platform.h"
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

// Builds 120 records with the calls I0001 to I0120. The counter is padded to four digits because
// the tag promises a length of five: i = 7 gives "I0007", while an unpadded "I7" would make the
// reader take characters of the next tag into the call.
QByteArray importFile()
{
    QByteArray out = "<EOH>\n";
    for (int i = 1; i <= 120; ++i)
        out += "<CALL:5>" + QStringLiteral("I%1").arg(i, 4, 10, QLatin1Char('0')).toLatin1()
               + "<QSO_DATE:8>20240101<TIME_ON:4>1200<BAND:3>20m<MODE:3>SSB<EOR>\n";
    return out;
}

// Reads the whole debug log afresh on each call, so a test sees what was written up to that
// moment. A log that can't be opened gives an empty string, on which a search for an expected line
// fails.
QString logText()
{
    QFile f(modLog::GetLogFile());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Goes through the kernel instead of calling the quit code directly, so the installed signal
// handler is part of what the test covers.
void sendSignal(int number) { ::kill(::getpid(), number); }

} // namespace

// Two tests share the work. everyWindowLetsTheProgramEnd() sends a real signal into a running
// event loop and looks at windows, database and log afterwards; droppedEntryIsLogged() calls
// QuitOnSignal() directly and looks at the wording of the log. The temporary folder belongs to the
// test object, so the import file outlives the row that reads it.
class TestQuitSignal : public QObject {
    Q_OBJECT

    QTemporaryDir mFiles;

    // Opens what the row names. A modal window runs its own loop, inside
    // which the signal arrives; for the others the signal follows.
    void openAndSignal(const QString& open, int signal, Window1& w, testsupport::RecordingSeam& seam)
    {
        // The signal goes out just before exec(), so the dialog's nested loop is the one that has
        // to end. Passing on the result of exec() lets the code that opened the dialog carry on as
        // after any other close.
        seam.onDialog = [signal](QDialog& dialog) {
            sendSignal(signal);
            return dialog.exec();
        };
        if (open == "standard logger, entry typed") {
            w.btnEditRecord_Pressed();
            // QLineEdit::setText() leaves the field's modified flag off, yet the row expects this
            // entry in the log: a call sign in the field counts however it got there.
            qobject_cast<wndStandardLogger*>(w.mStandardLogger.data())->txtCallsign->setText(QStringLiteral("W1TYP"));
        } else if (open == "POTA logger, entry typed") {
            w.btnPOTA->click();
            modPOTA::CurrentLogger->txtCallsign->setText(QStringLiteral("W2TYP"));
        } else if (open == "record editor, unsaved edits") {
            // Record 1 is the row the test inserts with the comment "kept". The text set below
            // must be gone after the quit, which the test proves by reading that comment from the
            // database again.
            auto* editor = new wndADIFDBEditor(&w);
            editor->OpenAtPriKey(1);
            editor->show();
            editor->txtComments->setPlainText(QStringLiteral("not saved"));
        } else if (open == "settings window") {
            // The branches that return early rely on the dialog hook to have sent the signal;
            // going on to the last line would send a second one. If no dialog reached the hook, no
            // signal is sent at all and the test's deadline reports it.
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
            // Runs one timer step by hand, so that the signal finds the import part of the way
            // through: 50 of the 120 records are read and 70 are still to come.
            w.tmrImport_Action(); // 50 records in the open batch
        }
        // Reached by the windows without a loop of their own and by the row that opens nothing,
        // whose empty text matches no branch above.
        sendSignal(signal);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Has to come before the first row: with no handler installed, the default action of these
        // three signals would end the test process itself. The handlers stay for the whole run.
        App().InstallQuitSignals();
        testsupport::PointRigAtNothing();
        modSettings::UseFLRig = false;
    }
    void cleanupTestCase() { modFLRig::ResetEndpoint(); }

    void everyWindowLetsTheProgramEnd_data()
    {
        // The text must equal a branch of openAndSignal() letter for letter. A text without a
        // branch opens nothing, and its row would then check the bare main window under another
        // name.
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
        // The figures belong together: importFile() makes the 120, and the single timer step in
        // openAndSignal() reads the 50. Changing either one changes this line and the count
        // checked after the loop.
        QTest::newRow("import") << "file import running" << SIGTERM
                                << "ADIF import stopped by the quit signal: 50 of 120 records read and kept.";
    }
    // The window is built on fresh folders and a fresh database, the opening is queued, and exec()
    // then runs until the signal ends it. All checks come after the loop has returned.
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
        // The application object outlives the rows, and with it the marks of the last quit. The
        // end of this test clears them too, but a failed check returns before that point, so each
        // row also clears them at its start.
        App().mQuitting = false;
        platform::forgetQuitRequest(); // the signal's own mark, which long work heeds
        Window1::destroyInstance();
        Window1& w = Window1::instance();
        w.ReloadContacts();
        w.show();

        // Should the loop not end, the test fails here instead of hanging.
        QTimer deadline;
        deadline.setSingleShot(true);
        // The value 99 can't be mistaken for the 0 of an orderly quit, so the comparison after the
        // loop tells a timeout from a normal end.
        QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        deadline.start(60000);
        // A zero timer fires only once exec() is running, so the signal meets a live event loop.
        // Capturing the locals by reference works because exec() returns before they go out of
        // scope.
        QTimer::singleShot(0, this, [&] { openAndSignal(open, signal, w, seam); });
        const int rc = QCoreApplication::exec();
        deadline.stop();
        QCOMPARE(rc, 0);

        // Leaving the loop is not enough: a window that refused to close would still be visible
        // here. The class name in the failure message tells which one it was.
        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY2(!top->isVisible(), qPrintable(top->metaObject()->className()));
        // No guard asked to close a window first, no question was put.
        QCOMPARE(seam.messages, QStringList());
        QCOMPARE(seam.questions, QStringList());
        const QString log = logText();
        QVERIFY(log.contains("Quit signal received: closing every window."));
        if (!logged.isEmpty())
            QVERIFY2(log.contains(logged), qPrintable(log));
        // Holds for every row, but matters most for the record editor, where "not saved" stood in
        // the comment field when the signal came.
        QCOMPARE(db.value(QStringLiteral("K1AA"), "Comment"), QString("kept"));
        if (open == "file import running") {
            // All 120 calls begin with I0, so exactly 50 proves two things: the open batch was
            // committed, and no record was read after the signal.
            QCOMPARE(db.count("WHERE Callsign LIKE 'I0%'"), qint64(50));
            QVERIFY(!w.mImpInProgress);
        }

        App().mQuitting = false;
        platform::forgetQuitRequest(); // the signal's own mark, which long work heeds
        Window1::destroyInstance();
        // Objects given to deleteLater() wait for an event loop, and none runs between rows.
        // Handling their deletion here makes them go while this row's database and folders still
        // exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A quit drops a logger's unsaved entry: the debug log names it whenever
    // the operator typed into any field of it, and stays quiet about what the
    // program filled in itself or what was saved.
    void droppedEntryIsLogged_data()
    {
        QTest::addColumn<QString>("logger");
        // One of the roles call, park, report or comment, the keys of the map the test builds from
        // the logger's fields.
        QTest::addColumn<QString>("field"); // typed into; empty: nothing typed
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("line"); // empty: no line

        const QString standard = QStringLiteral("Quit signal: the Standard Logger's unsaved entry");
        QTest::newRow("standard: call") << "standard" << "call" << "W1TYP" << false
                                        << standard + " for W1TYP was dropped.";
        // A line break typed into the comments is logged as a blank, which keeps the entry on one
        // log line. Without a call sign the line names the typed field instead of a station.
        QTest::newRow("standard: comments") << "standard" << "comment" << "tnx\nsee you" << false
                                            << standard + " was dropped. Comments: tnx see you";
        QTest::newRow("standard: park") << "standard" << "park" << "K-1234" << false
                                        << standard + " was dropped. Their Park: K-1234";
        QTest::newRow("standard: report") << "standard" << "report" << "57" << false
                                          << standard + " was dropped. RST Rcvd: 57";
        // Frequency and power are filled in for this row as well, so it shows that values set by
        // the program don't make an entry worth reporting.
        QTest::newRow("standard: nothing typed") << "standard" << "" << "" << false << "";
        QTest::newRow("standard: saved") << "standard" << "comment" << "tnx" << true << "";

        const QString pota = QStringLiteral("Quit signal: the POTA Logger's unsaved entry");
        QTest::newRow("POTA: call") << "POTA" << "call" << "W2TYP" << false << pota + " for W2TYP was dropped.";
        QTest::newRow("POTA: comment") << "POTA" << "comment" << "73" << false
                                       << pota + " was dropped. Comment: 73";
        // Typed in lower case and expected in upper case: the log shows the park as K-0001.
        QTest::newRow("POTA: park") << "POTA" << "park" << "k-0001" << false
                                    << pota + " was dropped. Their Park: K-0001";
        QTest::newRow("POTA: report") << "POTA" << "report" << "44" << false << pota + " was dropped. RST/R: 44";
        QTest::newRow("POTA: nothing typed") << "POTA" << "" << "" << false << "";
        QTest::newRow("POTA: saved") << "POTA" << "comment" << "73" << true << "";
    }
    void droppedEntryIsLogged()
    {
        QFETCH(QString, logger);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(bool, saved);
        QFETCH(QString, line);
        testsupport::FreshUserFolders folders;
        adiftest::TestDb db;
        testsupport::RecordingSeam seam;
        App().mQuitting = false;
        Window1::destroyInstance();
        Window1& w = Window1::instance();

        // The entry's fields by role, and what the program fills in itself:
        // the rig read-out and, for the POTA logger, the activation profile.
        QLineEdit *call, *park, *report, *frequency, *power;
        // Held as a plain QWidget, since the key events below can be sent to any widget and the
        // code needs nothing else of it.
        QWidget* comment;
        QPushButton* save;
        if (logger == "standard") {
            w.btnEditRecord_Pressed();
            auto* l = qobject_cast<wndStandardLogger*>(w.mStandardLogger.data());
            call = l->txtCallsign, park = l->txtTheirPark, report = l->txtRSTRcvd, comment = l->txtComments;
            frequency = l->txtFrequency, power = l->txtPower, save = l->btnSave;
        } else {
            w.btnPOTA->click();
            wndPOTALogger* l = modPOTA::CurrentLogger;
            call = l->txtCallsign, park = l->txtTheirPark, report = l->txtRSTR, comment = l->txtComment;
            frequency = l->txtFrequency, power = l->txtPower, save = l->btnSave;
            l->txtMyPark->setText(QStringLiteral("K-0002"));
        }
        // setText() neither sets the modified flag nor emits textEdited(), unlike the key clicks
        // further down. That difference separates what the program filled in from what the
        // operator typed.
        frequency->setText(QStringLiteral("14.250"));
        power->setText(QStringLiteral("100"));

        const QMap<QString, QWidget*> fields{{"call", call}, {"park", park}, {"report", report}, {"comment", comment}};
        // An empty role is not in the map, so value() gives a null pointer and the row types
        // nothing.
        if (QWidget* target = fields.value(field)) {
            if (auto* edit = qobject_cast<QLineEdit*>(target))
                edit->selectAll(); // the report's default is typed over
            const QStringList lines = typed.split(u'\n');
            // Return is pressed before each line but the first: "tnx\nsee you" becomes tnx,
            // Return, see you, with no line break at the end.
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (i > 0)
                    QTest::keyClick(target, Qt::Key_Return);
                QTest::keyClicks(target, lines[i]);
            }
        }
        if (saved) {
            // This call sign is used nowhere else in the test, so the count after the click shows
            // that the entry really reached the database before the quit.
            QTest::keyClicks(call, QStringLiteral("K9SAV"));
            save->click();
            QCOMPARE(db.count("WHERE Callsign = 'K9SAV'"), qint64(1));
        }

        // Called directly, with no event loop running; the log is read as soon as it returns.
        App().QuitOnSignal();
        const QString log = logText();
        // With no line expected, the words "unsaved entry" may not occur at all. Otherwise the
        // line break added to the expected text pins its end: a further field logged after "was
        // dropped." would fail the row.
        if (line.isEmpty())
            QVERIFY2(!log.contains("unsaved entry"), qPrintable(log));
        else
            QVERIFY2(log.contains(line + '\n'), qPrintable(log));

        App().mQuitting = false;
        Window1::destroyInstance();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

ORV_TEST_MAIN(TestQuitSignal)
#include "test_quit_signal.moc"
