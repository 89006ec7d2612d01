// The main window's layout and interface scale at the sizes and mode edges
// that matter, the resize debounce and the saved window bounds.
#include "Deadlines.h"
#include "TestMain.h"
#include "WindowFixture.h"

#include "card/CardCanvas.h"
#include "core/modSettings.h"
#include "mainwindow/ConRightPanel.h"
#include "mainwindow/ContactListView.h"
#include "mainwindow/UiScale.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>

using testsupport::openMainWindow;
using testsupport::resizeContent;

// Checks where the main window puts its controls for a given content size. Most tests go through
// laidOutAt(), which sets the size and runs the layout directly, so they need not wait for the
// resize timer; the debounce and saved-bounds tests look at that timer itself. The positions are
// relative to the content area, which excludes a menu bar. Several tests push the contact list to
// (100, 100) as a marker: a layout pass brings it back to (8, 8), and a skipped one leaves it
// there.
class TestWindow1Layout : public QObject {
    Q_OBJECT

    Window1& laidOutAt(int width, int height)
    {
        Window1& w = openMainWindow();
        resizeContent(w, width, height);
        // Called directly, so the geometry is final when the helper returns. The resize comes
        // first because the pass works from the current content size.
        w.DoLayout();
        return w;
    }

private Q_SLOTS:
    void cleanup() { Window1::destroyInstance(); }

    // The wide mode needs both a width of at least 1140 and a height above 650: 1139x800 and
    // 1140x650 are still compact, 1140x651 is wide. The scale is separate from the mode, so
    // 1300x650 is compact yet enlarged.
    void layoutAtSize_data()
    {
        QTest::addColumn<QSize>("size");
        // The panel is 250 wide in compact mode and 290 in wide mode, 22 away from the right edge,
        // and 24 less high than the content: for 800x600, x = 800 - 250 - 22 = 528 and the height
        // is 576.
        QTest::addColumn<QRect>("panel");
        // The list is 44 narrower than the panel's x, as 528 - 44 = 484. These 44 are the left
        // margin of 8, a gap of 2, the scroll bar's 26 and another 8 before the panel.
        QTest::addColumn<QRect>("list");
        QTest::addColumn<QRect>("scroll");
        // This row of controls starts 10 below the list: 8 + 240 + 10 = 258. The search field
        // keeps its height of 26 and is centred on the button, so with a button 38 high it lies 6
        // lower.
        QTest::addColumn<QRect>("send");
        QTest::addColumn<QRect>("search");
        // The second row starts 44 below the list, at 292 for a list 240 high. Its 20-high
        // controls are centred on the buttons beside them, here at 292 + 5 = 297. The rightmost
        // button ends where the list ends, 440 + 52 = 492.
        QTest::addColumn<QRect>("comment");
        QTest::addColumn<QRect>("combo");
        QTest::addColumn<QRect>("exclude");
        QTest::addColumn<QRect>("log");
        QTest::addColumn<QRect>("select");
        QTest::addColumn<QRect>("pota");
        // The card starts 14 below the second row and leaves 20 free at the bottom. At 800x600
        // that is a height of 600 - 336 - 20 = 244 and a width of 366, centred under the list at 8
        // + (484 - 366) / 2 = 67. It may be at most 24 wider than the list: at 800x700 the height
        // would allow 516, so the width stops at 508, the height follows as 339, and x becomes -4.
        QTest::addColumn<QRect>("card");
        QTest::addColumn<QRect>("lamp");
        // Font, list row and button height start from 12, 22 and 30. At scale 1.25 they become 15,
        // 27.5 and 37.5, and the halves go up to 28 and 38.
        QTest::addColumn<int>("font");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("button");

        // compact, scale 1.0, card bound by the height
        QTest::newRow("800x600") << QSize(800, 600) << QRect(528, 8, 250, 576) << QRect(8, 8, 484, 240)
                                 << QRect(494, 8, 26, 240) << QRect(16, 258, 100, 30)
                                 << QRect(126, 260, 190, 26) << QRect(16, 297, 79, 20)
                                 << QRect(101, 297, 75, 20) << QRect(198, 297, 100, 20)
                                 << QRect(324, 292, 48, 30) << QRect(378, 292, 56, 30)
                                 << QRect(440, 292, 52, 30) << QRect(67, 336, 366, 244)
                                 << QRect(10, 576, 30, 14) << 12 << 22 << 30;
        // wide, scale 1.25
        QTest::newRow("1500x950") << QSize(1500, 950) << QRect(1188, 8, 290, 926) << QRect(8, 8, 1144, 320)
                                  << QRect(1154, 8, 26, 320) << QRect(16, 338, 115, 38)
                                  << QRect(141, 344, 260, 26) << QRect(16, 381, 79, 20)
                                  << QRect(101, 381, 100, 20) << QRect(217, 381, 120, 20)
                                  << QRect(925, 372, 70, 38) << QRect(1003, 372, 85, 38)
                                  << QRect(1096, 372, 56, 38) << QRect(200, 424, 759, 506)
                                  << QRect(10, 926, 30, 14) << 15 << 28 << 38;
        // card bound by the width: wider than the list, overhanging it on both sides
        QTest::newRow("800x700") << QSize(800, 700) << QRect(528, 8, 250, 676) << QRect(8, 8, 484, 240)
                                 << QRect(494, 8, 26, 240) << QRect(16, 258, 100, 30)
                                 << QRect(126, 260, 190, 26) << QRect(16, 297, 79, 20)
                                 << QRect(101, 297, 75, 20) << QRect(198, 297, 100, 20)
                                 << QRect(324, 292, 48, 30) << QRect(378, 292, 56, 30)
                                 << QRect(440, 292, 52, 30) << QRect(-4, 338, 508, 339)
                                 << QRect(10, 676, 30, 14) << 12 << 22 << 30;
        // narrower than the wide mode; 419 x 1.5 = 628.5 goes up
        QTest::newRow("1139x800") << QSize(1139, 800) << QRect(867, 8, 250, 776) << QRect(8, 8, 823, 265)
                                  << QRect(833, 8, 26, 265) << QRect(16, 283, 100, 30)
                                  << QRect(126, 285, 190, 26) << QRect(16, 322, 79, 20)
                                  << QRect(101, 322, 75, 20) << QRect(198, 322, 100, 20)
                                  << QRect(663, 317, 48, 30) << QRect(717, 317, 56, 30)
                                  << QRect(779, 317, 52, 30) << QRect(105, 361, 629, 419)
                                  << QRect(10, 776, 30, 14) << 12 << 22 << 30;
        // a height of 650 is still compact
        QTest::newRow("1140x650") << QSize(1140, 650) << QRect(868, 8, 250, 626) << QRect(8, 8, 824, 240)
                                  << QRect(834, 8, 26, 240) << QRect(16, 258, 100, 30)
                                  << QRect(126, 260, 190, 26) << QRect(16, 297, 79, 20)
                                  << QRect(101, 297, 75, 20) << QRect(198, 297, 100, 20)
                                  << QRect(664, 292, 48, 30) << QRect(718, 292, 56, 30)
                                  << QRect(780, 292, 52, 30) << QRect(199, 336, 441, 294)
                                  << QRect(10, 626, 30, 14) << 12 << 22 << 30;
        // the first wide size, still at scale 1.0
        QTest::newRow("1140x651") << QSize(1140, 651) << QRect(828, 8, 290, 627) << QRect(8, 8, 784, 240)
                                  << QRect(794, 8, 26, 240) << QRect(16, 258, 115, 30)
                                  << QRect(141, 260, 260, 26) << QRect(16, 297, 79, 20)
                                  << QRect(101, 297, 100, 20) << QRect(217, 297, 120, 20)
                                  << QRect(565, 292, 70, 30) << QRect(643, 292, 85, 30)
                                  << QRect(736, 292, 56, 30) << QRect(178, 336, 443, 295)
                                  << QRect(10, 627, 30, 14) << 12 << 22 << 30;
        // compact at scale 1.15: 30 x 1.15 = 34.5 goes up to 35
        QTest::newRow("1300x650") << QSize(1300, 650) << QRect(1028, 8, 250, 626) << QRect(8, 8, 984, 240)
                                  << QRect(994, 8, 26, 240) << QRect(16, 258, 100, 35)
                                  << QRect(126, 262, 190, 26) << QRect(16, 299, 79, 20)
                                  << QRect(101, 299, 75, 20) << QRect(198, 299, 100, 20)
                                  << QRect(824, 292, 48, 35) << QRect(878, 292, 56, 35)
                                  << QRect(940, 292, 52, 35) << QRect(283, 341, 434, 289)
                                  << QRect(10, 626, 30, 14) << 14 << 25 << 35;
    }

    void layoutAtSize()
    {
        QFETCH(QSize, size);
        Window1& w = laidOutAt(size.width(), size.height());
        // The expected rectangles hold for exactly this content size; a window that did not reach
        // it would fail in all of them.
        QCOMPARE(w.ContentSize(), size);

        QTEST(w.ConRightPanel1->geometry(), "panel");
        QTEST(w.lbContacts->geometry(), "list");
        QTEST(w.sbContacts->geometry(), "scroll");
        QTEST(w.btnSendEmail->geometry(), "send");
        QTEST(w.sfSearch->geometry(), "search");
        QTEST(w.lblComment->geometry(), "comment");
        QTEST(w.cbCommentType->geometry(), "combo");
        QTEST(w.chkExclude->geometry(), "exclude");
        QTEST(w.btnEditRecord->geometry(), "log");
        QTEST(w.btnSelectCard->geometry(), "select");
        QTEST(w.btnPOTA->geometry(), "pota");
        QTEST(w.cCard->geometry(), "card");
        QTEST(w.canWSJTStatus->geometry(), "lamp");
        QVERIFY(w.sbContacts->isVisible());

        QFETCH(int, font);
        // The list type is spelled out because the pointers are of different widget classes, from
        // which no common type could be deduced.
        for (QWidget* c : std::initializer_list<QWidget*>{w.btnSendEmail, w.btnEditRecord, w.btnSelectCard,
                                                          w.cbCommentType, w.chkExclude, w.lblComment,
                                                          w.lbContacts})
            QCOMPARE(c->font().pixelSize(), font);
        QTEST(w.lbContacts->verticalHeader()->defaultSectionSize(), "row");

        // The card keeps the card's 3:2 proportions (to the nearest point).
        const QRect card = w.cCard->geometry();
        // One side is rounded to a whole point, so the ratio is seldom exact: 629 x 419 gives 1258
        // - 1257 = 1, and 508 x 339 gives -1.
        QVERIFY(qAbs(card.width() * 2 - card.height() * 3) <= 3);

        // The panel's fonts follow the same scale.
        const double scale = UiScale::ForSize(size.width(), size.height());
        QCOMPARE(w.ConRightPanel1->lblProcessStatus->font().pixelSize(), int(UiScale::Scaled(11, scale)));
        QCOMPARE(w.ConRightPanel1->lblCall->font().pixelSize(), int(UiScale::Scaled(18, scale)));
        // This width depends on the mode, recognised by the panel's own width, and not on the
        // scale.
        QCOMPARE(w.ConRightPanel1->btnQRZData->width(), w.ConRightPanel1->width() == 250 ? 90 : 110);
    }

    // The rows stand on both sides of each step: 240 up to a height of 768, 265 up to 828, 290 up
    // to 908, and 320 from 909. These heights are not scaled: 908 already has the scale 1.15 and
    // still gives 290.
    void listHeightFollowsWindowHeight_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("listHeight");
        QTest::newRow("768") << 768 << 240;
        QTest::newRow("769") << 769 << 265;
        QTest::newRow("828") << 828 << 265;
        QTest::newRow("829") << 829 << 290;
        QTest::newRow("908") << 908 << 290;
        QTest::newRow("909") << 909 << 320;
    }

    void listHeightFollowsWindowHeight()
    {
        QFETCH(int, height);
        Window1& w = laidOutAt(1000, height);
        QTEST(w.lbContacts->height(), "listHeight");
    }

    // Width or height alone is enough to reach a step: 1300 or 850 gives 1.15, and 1500 or 950
    // gives 1.25. 1499x949 stays just below the second step in both directions.
    void scaleFactorAndRounding_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("font");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("button");
        QTest::newRow("1299x849") << QSize(1299, 849) << 1.0 << 12 << 22 << 30;
        QTest::newRow("1300x600") << QSize(1300, 600) << 1.15 << 14 << 25 << 35;
        QTest::newRow("800x850") << QSize(800, 850) << 1.15 << 14 << 25 << 35;
        QTest::newRow("1499x949") << QSize(1499, 949) << 1.15 << 14 << 25 << 35;
        QTest::newRow("1500x600") << QSize(1500, 600) << 1.25 << 15 << 28 << 38;
        QTest::newRow("800x950") << QSize(800, 950) << 1.25 << 15 << 28 << 38;
    }

    void scaleFactorAndRounding()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        QCOMPARE(UiScale::ForSize(size.width(), size.height()), scale);
        QTEST(int(UiScale::Scaled(12, scale)), "font");
        QTEST(int(UiScale::Scaled(22, scale)), "row");
        QTEST(int(UiScale::Scaled(30, scale)), "button");
    }

    // Grows and then shrinks the same window. The sizes have to be worked out from the base values
    // at each pass; scaling the current ones would not lead from 38 back to 30.
    void shrinkingRestoresBaseSizes()
    {
        Window1& w = laidOutAt(1500, 950);
        QCOMPARE(w.btnSendEmail->height(), 38);
        resizeContent(w, 800, 600);
        w.DoLayout();
        QCOMPARE(w.btnSendEmail->height(), 30);
        QCOMPARE(w.btnPOTA->height(), 30);
        QCOMPARE(w.lbContacts->font().pixelSize(), 12);
        QCOMPARE(w.lbContacts->verticalHeader()->defaultSectionSize(), 22);
    }

    void resizesAreDebouncedAndSameSizeSkipped()
    {
        Window1& w = openMainWindow();
        // Resize notices in a row restart one single-shot timer: one pass
        // follows, for the size at its end. (Called directly, so that no
        // event processing, however slow, falls between them.)
        QSignalSpy passes(w.tmrLayout, &QTimer::timeout);
        w.Event_Resized();
        w.Event_Resized();
        QVERIFY(w.tmrLayout->isActive());
        QVERIFY(w.tmrLayout->isSingleShot());
        QCOMPARE(w.tmrLayout->interval(), 50);
        QTRY_VERIFY_WITH_TIMEOUT(!w.tmrLayout->isActive(), testsupport::kPeerWaitMs);
        QCOMPARE(passes.count(), 1);

        resizeContent(w, 1000, 700);
        resizeContent(w, 1200, 800);
        // 265 belongs to the height of 800; the size before it, 700 high, would give 240.
        QTRY_COMPARE_WITH_TIMEOUT(w.lbContacts->height(), 265, testsupport::kPeerWaitMs); // a pass ran for the last size
        QTRY_COMPARE_WITH_TIMEOUT(w.mLastLayoutW, 1200, testsupport::kPeerWaitMs);

        // A pass for the size already laid out does nothing...
        w.lbContacts->move(100, 100);
        // The size equals that of the last pass, so the list stays where the line above put it.
        w.DoLayout();
        QCOMPARE(w.lbContacts->pos(), QPoint(100, 100));
        // ...but a maximise or restore lays out again at an unchanged size.
        w.Event_Restored();
        // The restore has laid out by the time the call returns, whereas the maximise below is
        // given time to do so.
        QCOMPARE(w.lbContacts->pos(), QPoint(8, 8));
        w.lbContacts->move(100, 100);
        w.Event_Maximized();
        QTRY_COMPARE_WITH_TIMEOUT(w.lbContacts->pos(), QPoint(8, 8), testsupport::kPeerWaitMs);
    }

    // A saved size below 780 x 580 is ignored and the window keeps its 1000 x 700. From there on
    // it is applied but raised to the minimum, so 780 x 580 becomes 800 x 600.
    void savedBounds_data()
    {
        QTest::addColumn<QSize>("saved");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("too small: kept") << QSize(779, 579) << QSize(1000, 700);
        QTest::newRow("thresholds: applied, within the minimum") << QSize(780, 580) << QSize(800, 600);
        QTest::newRow("larger") << QSize(1200, 900) << QSize(1200, 900);
    }

    void savedBounds()
    {
        QFETCH(QSize, saved);
        QFETCH(QSize, expected);
        Window1& w = openMainWindow();
        resizeContent(w, 1000, 700);
        // Gives the window a known size and a finished pass, against which a kept or changed size
        // can be told apart.
        w.DoLayout();
        modSettings::Window1Left = 40;
        modSettings::Window1Top = 30;
        modSettings::Window1Width = saved.width();
        modSettings::Window1Height = saved.height();

        w.ApplySavedWindowBounds();
        QCOMPARE(w.ContentSize(), expected);
        // Holds in every row: the saved position is applied even when the saved size is turned
        // down.
        QCOMPARE(w.geometry().topLeft(), QPoint(40, 30));
        // The pass at the end laid out the new size directly; the resize
        // events that the window system reports later lay nothing out again.
        QVERIFY(!w.mApplyingSavedBounds);
        QCOMPARE(w.mLastLayoutW, expected.width());
        QCOMPARE(w.mLastLayoutH, expected.height());
        QCOMPARE(w.lbContacts->width(), w.ConRightPanel1->x() - 44);
        // The marker again: if a late resize event laid the window out once more, the list would
        // jump back to (8, 8).
        w.lbContacts->move(100, 100);
        // What the window system reports of the new size arrives at the
        // event loop's next pass; a layout that asked for runs when its
        // timer ends.
        QCoreApplication::processEvents();
        QTRY_VERIFY_WITH_TIMEOUT(!w.tmrLayout->isActive(), testsupport::kPeerWaitMs);
        QCOMPARE(w.lbContacts->pos(), QPoint(100, 100));
    }

    void menuBarSitsAboveTheContent()
    {
        Window1& w = openMainWindow();
        // setMenuBar() hands the bar to the window, which deletes it.
        auto* bar = new QMenuBar;
        bar->addMenu(QStringLiteral("File"));
        w.setMenuBar(bar);
        QCoreApplication::processEvents();
        // The limits apply to the content, so the window's own limits have to be set anew once the
        // bar takes up height.
        w.KeepContentLimits();
        resizeContent(w, 800, 600);
        w.DoLayout();
        QVERIFY(w.height() > 600);
        QCOMPARE(w.ContentSize(), QSize(800, 600));
        // The same rectangle as in the 800x600 row above: the bar makes the window taller and does
        // not shift anything inside the content.
        QCOMPARE(w.ConRightPanel1->geometry(), QRect(528, 8, 250, 576));
        QCOMPARE(w.lbContacts->mapTo(&w, QPoint(0, 0)).y(), bar->height() + 8);
        // The content may be at most 1200 high, and the window adds what lies above it: with a bar
        // 22 high the limit is 1222.
        QCOMPARE(w.maximumHeight(), 1200 + (w.height() - 600));
    }

    void savedPositionOffEveryScreenMovesOntoPrimary()
    {
        Window1& w = openMainWindow();
        modSettings::Window1Left = -5000;
        modSettings::Window1Top = -5000;
        modSettings::Window1Width = 800;
        modSettings::Window1Height = 600;
        w.ApplySavedWindowBounds();
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        // The available area leaves out taskbars and the like. The top left corner is what has to
        // lie within it.
        QVERIFY(avail.contains(w.geometry().topLeft()));
        // The settings outlive the window, so a position on the screen is put back for windows
        // opened later in this process.
        modSettings::Window1Left = 60;
        modSettings::Window1Top = 60;
    }
};

ORV_TEST_MAIN(TestWindow1Layout)
#include "test_window1_layout.moc"
