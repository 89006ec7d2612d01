// A new entry: prefilled from the latest contacts, the rig (a loopback
// stand-in of the rig-control program) and the UTC clock.
#include "EditorFixture.h"
#include "Deadlines.h"
#include "FlrigFake.h"
#include "TestMain.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

using namespace editortest;

class TestEditorNewEntry : public QObject {
    Q_OBJECT

    testsupport::RecordingSeam* seam = nullptr;
    wndADIFDBEditor* ed = nullptr;

private Q_SLOTS:
    void init()
    {
        seam = new testsupport::RecordingSeam;
        modSettings::UserCallsign.clear();
        PointRigAtNothing();
        // The clock is fixed 30 seconds before the year ends in UTC. A local time taken by mistake
        // would show another hour or date in other zones, and rounding up would give 00:00 instead
        // of 23:59.
        wndADIFDBEditor::ClockForTests = [] {
            return QDateTime(QDate(2024, 12, 31), QTime(23, 59, 30), Qt::UTC);
        };
    }
    // The editor goes before the window it was opened over. The clock is static and would carry
    // over into the next case if left set. The seam pointer needs no null, since init() assigns it
    // anew.
    void cleanup()
    {
        delete ed;
        ed = nullptr;
        Window1::destroyInstance();
        delete seam;
        wndADIFDBEditor::ClockForTests = nullptr;
        modFLRig::ResetEndpoint();
    }

    void emptyLogAndNoRig()
    {
        OpenDbWithKeys({});
        OpenMain();
        // Set before the editor opens, as the prefill reads it then; the blanks are trimmed and
        // the letters upper-cased to K1ABC.
        modSettings::UserCallsign = QStringLiteral(" k1abc ");
        // Nothing listening is refused at once: a read that waited out the
        // rig's deadline, a minute here, would take that long.
        modFLRig::SetTimeoutForTests(testsupport::kPeerWaitMs);
        QElapsedTimer t;
        t.start();
        ed = OpenEditor(0);
        QVERIFY2(t.elapsed() < testsupport::kPeerWaitMs / 2, qPrintable(QString::number(t.elapsed())));
        QVERIFY(ed->mIsNewRecord && !ed->mIsDirty);
        QCOMPARE(ed->txtContactDate->text(), QString("2024-12-31"));
        QCOMPARE(ed->txtContactTime->text(), QString("23:59"));
        QCOMPARE(ed->txtMyCall->text(), QString("K1ABC"));
        // Neither the log nor a rig supplies a mode here, so there is no report to derive from one
        // either.
        QVERIFY(ed->cbBand->currentText().isEmpty() && ed->cbMode->currentText().isEmpty());
        QVERIFY(ed->txtRSTSent->text().isEmpty() && ed->txtRSTRcvd->text().isEmpty());
        QCOMPARE(ed->lblTitle->text(), QString("Contact Data"));
        ed->txtCallsign->setText(QStringLiteral("W"));
        QVERIFY(ed->mIsDirty);
    }

    // Each field looks back for its own latest filled value. Contact 2 gives the band 40M; its
    // mode is a blank, so CW comes from contact 1, as does the power 5. The reports of 599 follow
    // from CW, since neither contact is given one.
    void latestNonBlankValuesEachByThemselves()
    {
        OpenDbWithKeys({1, 2});
        App().db()->exec("UPDATE Contacts SET Mode='CW', fldPower='5', My_Call='YOUR CALLSIN' WHERE PriKey=1");
        App().db()->exec("UPDATE Contacts SET Mode=' ', Band='40M', My_Call='' WHERE PriKey=2");
        OpenMain();
        ed = OpenEditor(0);
        QCOMPARE(ed->cbBand->currentText(), QString("40M"));
        QCOMPARE(ed->cbMode->currentText(), QString("CW"));
        QCOMPARE(ed->txtPower->text(), QString("5"));
        QCOMPARE(ed->txtRSTSent->text(), QString("599"));
        QCOMPARE(ed->txtRSTRcvd->text(), QString("599"));
        QVERIFY(ed->txtMyCall->text().isEmpty()); // the placeholder counts as none
    }

    // A mode fills the reports when both are empty. After cw has put in 599, SSB leaves it
    // although its own default is 59. With 57 sent and nothing received, AM fills neither.
    void modeChangesFillReports()
    {
        OpenDbWithKeys({});
        OpenMain();
        ed = OpenEditor(0);
        ed->cbMode->setEditText(QStringLiteral("cw"));
        QCOMPARE(ed->txtRSTSent->text(), QString("599"));
        ed->cbMode->setEditText(QStringLiteral("SSB"));
        QCOMPARE(ed->txtRSTSent->text(), QString("599"));
        ed->txtRSTSent->setText(QStringLiteral("57"));
        ed->txtRSTRcvd->clear();
        ed->cbMode->setEditText(QStringLiteral("AM"));
        QVERIFY(ed->txtRSTRcvd->text().isEmpty());
    }

    void nowAndToday()
    {
        OpenDbWithKeys({1});
        OpenMain();
        ed = OpenEditor(1);
        // Today changes the date and leaves the fixture's 12:00; the time moves when Now is
        // pressed.
        ed->btnToday_Pressed();
        QCOMPARE(ed->txtContactDate->text(), QString("2024-12-31"));
        QCOMPARE(ed->txtContactTime->text(), QString("12:00"));
        QVERIFY(ed->mIsDirty);
        ed->btnNow_Pressed();
        QCOMPARE(ed->txtContactTime->text(), QString("23:59"));
    }

    void rigValuesOverrideTheLog()
    {
        testsupport::FlrigFake rig(QStringLiteral("untyped"));
        QVERIFY(rig.running());
        OpenDbWithKeys({1});
        OpenMain();
        ed = OpenEditor(0);
        QCOMPARE(ed->txtFrequency->text(), QString("14.074000"));
        QCOMPARE(ed->cbBand->currentText(), QString("20m"));
        QCOMPARE(ed->cbMode->currentText(), QString("SSB"));
        QCOMPARE(ed->txtPower->text(), QString("100"));
        QCOMPARE(ed->txtRSTSent->text(), QString("59"));
        QCOMPARE(ed->txtRSTRcvd->text(), QString("59"));
        QVERIFY(!ed->mIsDirty);
    }

    // The 145500000 Hz are shown as 145.500000 MHz, but no band follows from them here, so the
    // frequency comes from the rig and the band from the log.
    void rigOutsideTheBandsKeepsTheLoggedBand()
    {
        testsupport::FlrigFake rig(QStringLiteral("untyped"), QStringLiteral("145500000"));
        QVERIFY(rig.running());
        OpenDbWithKeys({1});
        OpenMain();
        ed = OpenEditor(0);
        QCOMPARE(ed->txtFrequency->text(), QString("145.500000"));
        QCOMPARE(ed->cbBand->currentText(), QString("20M"));
    }

    // A rig that takes the connection and never answers costs one call's
    // deadline (a second), not one for each of the three values: the
    // read-out gives up after the first.
    void silentRigCostsOneDeadline()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        // The system picks the port when listen() is given none. It also completes the connection
        // without an accept, so the client connects and then waits for an answer.
        modFLRig::SetEndpointForTests(QStringLiteral("127.0.0.1"), silent.serverPort());
        OpenDbWithKeys({1});
        OpenMain();
        QElapsedTimer t;
        t.start();
        ed = OpenEditor(0);
        QVERIFY(t.elapsed() >= 900); // a coarse deadline may end a little early
        // The calls made wait in the listening queue: no event loop ran.
        int calls = 0;
        // A wait of 0 polls without blocking. Had all three values been asked for, each over its
        // own connection, three would be queued.
        while (silent.hasPendingConnections() || silent.waitForNewConnection(0)) {
            delete silent.nextPendingConnection();
            ++calls;
        }
        QCOMPARE(calls, 1);
        QCOMPARE(ed->cbBand->currentText(), QString("20M"));
        QCOMPARE(ed->cbMode->currentText(), QString("SSB"));
    }
};

ORV_TEST_MAIN(TestEditorNewEntry)
#include "test_editor_new_entry.moc"
