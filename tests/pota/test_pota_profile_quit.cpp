// A quit signal closes the POTA logger over an activation profile the
// operator changed and did not save: the debug log keeps one line with what
// was typed or chosen, and stays quiet about what was saved, what the
// program filled in itself, and a close by the operator.
#include "../adif/AdifTestSupport.h"
#include "FlrigFake.h"
#include "RecordingSeam.h"
#include "TestFiles.h"
#include "TestMain.h"

#include "core/modSettings.h"
#include "mainwindow/Window1.h"
#include "pota/modPOTA.h"
#include "pota/wndPOTALogger.h"
#include "stationlinks/modFLRig.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

// Each row opens a new main window over fresh user folders and a fresh database, plays one action
// on the logger, then calls the quit handler and compares the debug log.
class TestPOTAProfileQuit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        testsupport::PointRigAtNothing();
        modSettings::UseFLRig = false;
    }
    void cleanupTestCase() { modFLRig::ResetEndpoint(); }

    void droppedProfileIsLogged_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("fields"); // after the line's head; empty: no line
        QTest::newRow("park typed") << "park" << "My Park: K-0002";
        QTest::newRow("frequency and power typed") << "frequency" << "Freq: 7.185; Pwr: 5";
        QTest::newRow("call typed in lower case") << "call" << "My Call: N0XYZ";
        QTest::newRow("call emptied") << "callEmptied" << "My Call: ";
        QTest::newRow("mode chosen from the list") << "mode" << "Mode: @MODE@";
        QTest::newRow("saved with its button") << "saveProfile" << "";
        QTest::newRow("saved with a contact") << "saveContact" << "";
        QTest::newRow("filled by the program") << "program" << "";
        QTest::newRow("closed by the operator") << "close" << "";
    }
    void droppedProfileIsLogged()
    {
        QFETCH(QString, action);
        QFETCH(QString, fields);
        testsupport::FreshUserFolders folders;
        adiftest::TestDb db;
        testsupport::RecordingSeam seam;
        // These settings are static and outlive a row, so they are emptied before the window
        // exists; otherwise a profile saved by one row could fill the next row's logger.
        for (QString* value : {&modSettings::POTAMyPark, &modSettings::POTAMyGrid, &modSettings::POTAFrequency,
                               &modSettings::POTAPower, &modSettings::POTABand, &modSettings::POTAMode})
            value->clear();
        // The call starts filled, so that "callEmptied" has something to delete.
        modSettings::POTAMyCall = QStringLiteral("N0CALL");
        // Also reset here, because a failed check returns from the row before the cleanup at its
        // end.
        App().mQuitting = false;
        Window1::destroyInstance();
        Window1& w = Window1::instance();
        w.btnPOTA->click();
        wndPOTALogger* l = modPOTA::CurrentLogger;
        QVERIFY(l);

        // Key events count as the operator's edits, unlike setText() in the "program" row. The
        // park is typed as k-0002 and expected in the log as K-0002.
        if (action == "park" || action == "saveProfile" || action == "saveContact")
            QTest::keyClicks(l->txtMyPark, QStringLiteral("k-0002"));
        if (action == "frequency" || action == "saveProfile") {
            QTest::keyClicks(l->txtFrequency, QStringLiteral("7.185"));
            QTest::keyClicks(l->txtPower, QStringLiteral("5"));
        }
        if (action == "call" || action == "callEmptied") {
            l->txtMyCall->selectAll();
            QTest::keyClick(l->txtMyCall, Qt::Key_Delete);
            if (action == "call")
                QTest::keyClicks(l->txtMyCall, QStringLiteral("n0xyz")); // upper-cased as typed
        }
        // The chosen mode is known only now, so it is put into the expected text here. An empty
        // choice would prove nothing, hence the check.
        if (action == "mode") {
            QTest::keyClick(l->cbMode, Qt::Key_Down);
            QVERIFY(!l->cbMode->currentText().isEmpty());
            fields.replace(QStringLiteral("@MODE@"), l->cbMode->currentText());
        }
        // The message shows that the save went through, so the silent log is not due to a refused
        // save.
        if (action == "saveProfile") {
            l->btnSaveProfile->click();
            QCOMPARE(seam.messages, QStringList{"Activation profile saved."});
        }
        if (action == "saveContact") {
            QTest::keyClicks(l->txtCallsign, QStringLiteral("K9SAV"));
            l->btnSave->click();
            QCOMPARE(db.count("WHERE Callsign = 'K9SAV'"), qint64(1));
        }
        // Setters send no key events, and QLineEdit emits textEdited only for edits by the user.
        if (action == "program") {
            l->txtFrequency->setText(QStringLiteral("14.250"));
            l->txtPower->setText(QStringLiteral("100"));
            l->cbBand->setEditText(QStringLiteral("20m"));
            l->txtMyPark->setText(QStringLiteral("K-0001"));
        }
        // K-0003 is never saved, yet no line is expected: the logger is closed before the signal
        // arrives.
        if (action == "close") {
            QTest::keyClicks(l->txtMyPark, QStringLiteral("k-0003"));
            l->close();
        }

        App().QuitOnSignal();
        const QStringList log = testsupport::logEntries(folders.appData());
        const QString head = QStringLiteral("Quit signal: the POTA Logger's unsaved activation profile was dropped.");
        // Comparing the filtered list as a whole also fails on a second line for the same drop.
        QCOMPARE(log.filter("unsaved activation profile"),
                 fields.isEmpty() ? QStringList() : QStringList{head + ' ' + fields});
        // No row leaves a contact half entered, so the line about an unsaved entry must not
        // appear.
        QCOMPARE(log.filter("unsaved entry"), QStringList());

        App().mQuitting = false;
        Window1::destroyInstance();
        // No event loop runs here, so windows waiting in deleteLater() are deleted now, while the
        // row's folders, database and seam still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

ORV_TEST_MAIN(TestPOTAProfileQuit)
#include "test_pota_profile_quit.moc"
