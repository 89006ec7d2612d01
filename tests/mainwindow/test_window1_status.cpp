// The status flash line, the off-line switch and event pumping.
#include "Deadlines.h"
#include "TestMain.h"
#include "WindowFixture.h"

#include "mainwindow/ConRightPanel.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

// Checks the window's flash message, its off-line switch and its event pump. One timer serves the
// flash line in two ways: at opening it repeats and hides the empty label, and ShowFlashStatus()
// turns it into a single 2500 ms countdown that clears and hides the text. The off-line state is
// changed by a shifted click or by SetOfflineMode(), and each way leaves its own label text. Each
// test opens its own window, which cleanup() destroys.
class TestWindow1Status : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { Window1::destroyInstance(); }

    void emptyLabelIsHiddenSoonAfterOpening()
    {
        Window1& w = testsupport::openMainWindow();
        QVERIFY(w.tmrFlashStatus->isActive());
        QVERIFY(!w.tmrFlashStatus->isSingleShot());
        QTRY_VERIFY_WITH_TIMEOUT(w.lblFlashStatus->isHidden(), testsupport::kPeerWaitMs); // at the timer's next turn
        QCOMPARE(w.lblFlashStatus->geometry(), QRect(1224, 0, 306, 20)); // never moved by the layout
    }

    void latestFlashStaysTwoAndAHalfSeconds()
    {
        Window1& w = testsupport::openMainWindow();
        w.ShowFlashStatus(QStringLiteral("WSJT-X record added: K1ABC"));
        // Waiting until 1500 ms or less remain means at least 1000 of the 2500 ms have passed. If
        // the second flash did not restart the countdown, the label would hide within 1500 ms of
        // it and miss the 2300 ms bound below.
        QVERIFY(!w.lblFlashStatus->isHidden());
        // Well into the first flash's time before the second comes.
        QTRY_VERIFY_WITH_TIMEOUT(w.tmrFlashStatus->remainingTime() <= 1500, testsupport::kPeerWaitMs);
        QVERIFY(!w.lblFlashStatus->isHidden());
        w.ShowFlashStatus(QStringLiteral("WSJT-X record added: W2XYZ"));
        QElapsedTimer sinceSecond;
        sinceSecond.start();
        QCOMPARE(w.lblFlashStatus->text(), QStringLiteral("WSJT-X record added: W2XYZ"));
        QVERIFY(w.tmrFlashStatus->isSingleShot());
        QCOMPARE(w.tmrFlashStatus->interval(), 2500); // counted from the second flash (the lower bound below)

        QTRY_VERIFY_WITH_TIMEOUT(w.lblFlashStatus->isHidden(), testsupport::kPeerWaitMs);
        QVERIFY(sinceSecond.elapsed() >= 2300); // a coarse timer may fire a little early
        QCOMPARE(w.lblFlashStatus->text(), QString());
        QVERIFY(!w.tmrFlashStatus->isActive()); // off until the next flash
    }

    void offlineToggleNeedsShift()
    {
        Window1& w = testsupport::openMainWindow();
        QLabel* label = w.ConRightPanel1->lblOffline;
        // A plain click must change neither the mode nor the four blanks set at opening.
        QTest::mouseClick(label, Qt::LeftButton);
        QVERIFY(!w.mOfflineMode);
        QCOMPARE(label->text(), QStringLiteral("    "));

        QTest::mouseClick(label, Qt::LeftButton, Qt::ShiftModifier);
        QVERIFY(w.mOfflineMode);
        QCOMPARE(label->text(), QStringLiteral("Off-line"));
        QTest::mouseClick(label, Qt::LeftButton, Qt::ShiftModifier);
        QVERIFY(!w.mOfflineMode);
        QCOMPARE(label->text(), QString());

        // The direct call writes "Off-Line" and three blanks, where the click writes "Off-line"
        // and an empty text.
        w.SetOfflineMode(true);
        QCOMPARE(label->text(), QStringLiteral("Off-Line"));
        w.SetOfflineMode(false);
        QVERIFY(!w.mOfflineMode);
        QCOMPARE(label->text(), QStringLiteral("   "));
    }

    void pumpRunsPendingEvents()
    {
        Window1& w = testsupport::openMainWindow();
        bool ran = false;
        // A queued call runs only when events are processed, so "ran" turns true only if PumpUI()
        // does that before it returns.
        QMetaObject::invokeMethod(&w, [&] { ran = true; }, Qt::QueuedConnection);
        w.PumpUI();
        QVERIFY(ran);
    }
};

ORV_TEST_MAIN(TestWindow1Status)
#include "test_window1_status.moc"
