// The information panel: its layout pass, font sizes, photo canvas, button,
// placement helpers and indicator labels.
#include "RecordingSeam.h"
#include "TestMain.h"
#include "WindowFixture.h"

#include "mainwindow/ConRightPanel.h"

#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Calls the paint handler directly on an image the size of the canvas, so no window has to be
// shown. The magenta start colour matches none of the expected colours, so a pixel the handler
// leaves unpainted fails its comparison.
QImage paintPhoto(ConRightPanel& panel)
{
    QImage img(panel.QRZPic->size(), QImage::Format_RGB32);
    img.fill(Qt::magenta);
    QPainter g(&img);
    panel.QRZPic_Paint(g);
    return img;
}

QColor at(const QImage& img, int x, int y) { return img.pixelColor(x, y); }

} // namespace

// Most tests build a loose ConRightPanel, call one of its methods directly and read back geometry,
// fonts or pixels. Only the viewer test opens the main window.
class TestPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after every test function and every data row, so a main window opened by
    // one test cannot reach the next.
    void cleanup() { Window1::destroyInstance(); }

    void stacksFromTopAndHangsBottomLines()
    {
        ConRightPanel panel;
        panel.resize(290, 736);
        panel.ApplyPanelLayout();
        const auto top = [](const QWidget* w) { return w->y(); };
        // The inner width is 290 less a margin of 10 on each side, hence 270.
        QCOMPARE(panel.lblProcessStatus->geometry(), QRect(10, 10, 270, 20));
        QCOMPARE(panel.QRZPic->geometry(), QRect(10, 38, 270, 162));
        QCOMPARE(top(panel.lblUpdateAvailable), -1000); // hidden at opening
        // The photo ends at 38 + 162 = 200 and a gap of 10 follows. The hidden update label takes
        // no room in between.
        QCOMPARE(top(panel.lblCall), 210);
        QCOMPARE(top(panel.lblMailLine1), 259);
        QCOMPARE(top(panel.lblMailLine2), 298);
        QCOMPARE(top(panel.lblMailLine3), 336);
        QCOMPARE(top(panel.lblMailLine4), 374);
        QCOMPARE(top(panel.lblMessage), 412);
        QCOMPARE(top(panel.lblUserEmail), 461);
        QCOMPARE(panel.btnQRZData->pos(), QPoint(103, 497));
        QCOMPARE(panel.lbQRZResults->geometry(), QRect(10, 538, 270, 110));
        QCOMPARE(top(panel.lblCheckpoint), 664);
        QCOMPARE(top(panel.lblMaxComment), 688);
        // The last line ends at 716 + 16 = 732, 4 pixels above the panel's lower edge.
        QCOMPARE(panel.lblOffline->geometry(), QRect(10, 716, 270, 16));
        for (QLabel* l : {panel.lblCall, panel.lblMailLine1, panel.lblUserEmail, panel.lblCheckpoint})
            QCOMPARE(l->width(), 270);

        // The pass keeps no state: a second run changes nothing.
        const QRect before = panel.lbQRZResults->geometry();
        panel.ApplyPanelLayout();
        QCOMPARE(panel.lbQRZResults->geometry(), before);
    }

    // Photo height is 0.6 of its width, rounded: 260 gives 156 and 183 gives 110. The call label
    // follows the photo's lower edge by 10, or by 6 in the compact rows.
    void photoAndGapsFollowPanelWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QRect>("photo");
        QTest::addColumn<int>("callTop");
        QTest::newRow("290 wide") << 290 << QRect(10, 38, 270, 162) << 210;
        QTest::newRow("280: inner width below the maximum") << 280 << QRect(10, 38, 260, 156) << 204;
        // One pixel below 280 the photo drops from 260 to 183 wide and is centred: (279 - 183) / 2
        // = 48.
        QTest::newRow("279: small photo") << 279 << QRect(48, 38, 183, 110) << 158;
        // Compact spacing starts the photo at 34 instead of 38, and 34 + 110 + 6 = 150.
        QTest::newRow("250: compact gaps") << 250 << QRect(33, 34, 183, 110) << 150;
        // The inner width of 180 is less than 183, so it limits the photo.
        QTest::newRow("200: inner width") << 200 << QRect(10, 34, 180, 108) << 148;
    }

    void photoAndGapsFollowPanelWidth()
    {
        QFETCH(int, width);
        ConRightPanel panel;
        panel.resize(width, 736);
        panel.ApplyPanelLayout();
        QTEST(panel.QRZPic->geometry(), "photo");
        QTEST(panel.lblCall->y(), "callTop");
    }

    void emptyIndicatorsGiveUpTheirSpace()
    {
        ConRightPanel panel;
        panel.resize(290, 736);
        panel.lblUpdateAvailable->setText(QStringLiteral("Update Available (3.1)"));
        // The label starts hidden, so text alone is not the opening state's only difference. The
        // panel itself is never shown, yet the label must still get its place.
        panel.lblUpdateAvailable->show();
        panel.ApplyPanelLayout();
        QCOMPARE(panel.lblUpdateAvailable->y(), 210);
        QCOMPARE(panel.lblCall->y(), 240);

        // Blank text counts as empty: the label was shown above and is not hidden again, but still
        // loses its place.
        panel.lblUpdateAvailable->setText(QStringLiteral("  \t "));
        panel.lblMessage->setText(QString());
        panel.ApplyPanelLayout();
        QCOMPARE(panel.lblUpdateAvailable->y(), -1000);
        QCOMPARE(panel.lblCall->y(), 210);
        QCOMPARE(panel.lblMessage->y(), -1000);
        QCOMPARE(panel.lblUserEmail->y(), 412); // straight after the fourth address line
    }

    void shortPanelKeepsListMinimum_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("listHeight");
        QTest::newRow("wide") << 290 << 60;
        QTest::newRow("compact") << 250 << 40;
    }

    void shortPanelKeepsListMinimum()
    {
        QFETCH(int, width);
        ConRightPanel panel;
        // At 736 high the wide list starts at 538, already past this panel's whole height, so the
        // list has to fall back on its minimum.
        panel.resize(width, 500);
        panel.ApplyPanelLayout();
        QTEST(panel.lbQRZResults->height(), "listHeight");
        QCOMPARE(panel.lblOffline->y(), 480); // the bottom lines stay on the bottom edge
        // The list keeps its minimum height even though it then runs into the bottom lines.
        QVERIFY(panel.lbQRZResults->geometry().bottom() > panel.lblCheckpoint->y());
    }

    // The base sizes are 11 and 18 pixels. At 1.2 they become 13.2 and 21.6, so 13 and 22.
    void fontsScaleHalvesUp_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("small");
        QTest::addColumn<int>("large");
        QTest::newRow("1.0") << 1.0 << 11 << 18;
        QTest::newRow("1.2") << 1.2 << 13 << 22;
        // Rounding halves to the even number would give 22 here, so this row pins the rounding
        // rule.
        QTest::newRow("1.25: 22.5 goes up") << 1.25 << 14 << 23;
        QTest::newRow("2") << 2.0 << 22 << 36;
    }

    void fontsScaleHalvesUp()
    {
        QFETCH(double, scale);
        QFETCH(int, small);
        QFETCH(int, large);
        ConRightPanel panel;
        const QSize before = panel.lblCall->size();
        panel.ApplyScaledFonts(scale);
        // The element type is spelled out because labels and a button share the list, and no
        // common type could be deduced.
        for (QWidget* w : std::initializer_list<QWidget*>{panel.lblCheckpoint, panel.lblMaxComment,
                                                          panel.lblProcessStatus, panel.lblMailLine1,
                                                          panel.lblMailLine4, panel.lblOffline,
                                                          panel.lblUpdateAvailable, panel.lblUserEmail,
                                                          panel.btnQRZData})
            QCOMPARE(w->font().pixelSize(), small);
        QCOMPARE(panel.lblCall->font().pixelSize(), large);
        QCOMPARE(panel.lblMessage->font().pixelSize(), large);
        QCOMPARE(panel.lblCall->size(), before); // fonts only, no geometry
    }

    void photoCanvasPaint()
    {
        ConRightPanel panel;
        panel.QRZPic->resize(194, 171);
        const QColor dark(32, 32, 32);

        // No lookup data: a flat dark area, even with a photo held.
        panel.SetQRZPhoto(QImage(10, 10, QImage::Format_RGB32));
        QImage img = paintPhoto(panel);
        QCOMPARE(at(img, 0, 0), dark);
        QCOMPARE(at(img, 97, 85), dark);

        // Data without a photo: "No Photo" in light grey inside the two-tone frame.
        panel.SetHasQRZData(true);
        panel.ClearQRZPhoto();
        // Clearing the photo must leave the data flag set, or the next paint would give the flat
        // dark area.
        QVERIFY(panel.mHasQRZData);
        img = paintPhoto(panel);
        QCOMPARE(at(img, 0, 0), QColor(80, 80, 80));
        QCOMPARE(at(img, 1, 1), QColor(30, 30, 30));
        bool lettering = false;
        // The scanned area stays clear of the frame. A red value above 120 can't come from the
        // background at 32 or the frame at 80 and 30.
        for (int x = 20; x < 174 && !lettering; ++x)
            for (int y = 60; y < 110 && !lettering; ++y)
                lettering = at(img, x, y).red() > 120;
        QVERIFY(lettering);

        // A wide photo fills the width and is centred vertically (drawn 194 x 97 at top 37).
        QImage red(100, 50, QImage::Format_RGB32);
        // The scale is the smaller of 194 / 100 and 171 / 50, so 1.94. The photo covers rows 37 to
        // 133, and rows 20 and 150 lie outside it.
        red.fill(Qt::red);
        panel.SetQRZPhoto(red);
        img = paintPhoto(panel);
        QCOMPARE(at(img, 97, 20), dark);
        QCOMPARE(at(img, 97, 85), QColor(Qt::red));
        QCOMPARE(at(img, 97, 150), dark);
        // A tall one fills the height and is centred horizontally (114 x 171 at left 40).
        QImage blue(40, 60, QImage::Format_RGB32);
        // Here the height decides: 171 / 60 = 2.85 is less than 194 / 40 = 4.85. Columns 20 and
        // 175 fall beside the photo.
        blue.fill(Qt::blue);
        panel.SetQRZPhoto(blue);
        img = paintPhoto(panel);
        QCOMPARE(at(img, 20, 85), dark);
        QCOMPARE(at(img, 97, 85), QColor(Qt::blue));
        QCOMPARE(at(img, 175, 85), dark);

        // A photo of no size leaves the canvas dark, without a frame.
        panel.SetQRZPhoto(QImage());
        // Setting an empty image differs from ClearQRZPhoto, which led to the framed "No Photo"
        // picture above.
        img = paintPhoto(panel);
        QCOMPARE(at(img, 0, 0), dark);
    }

    void panelPaintsItsDarkFill()
    {
        ConRightPanel panel;
        panel.resize(250, 300);
        QImage img(panel.size(), QImage::Format_RGB32);
        QPainter g(&img);
        panel.Event_Paint(g);
        // Painting has to be finished before the pixels are read.
        g.end();
        // The outline is drawn last, over the left edge line.
        QCOMPARE(img.pixelColor(0, 150), QColor(45, 45, 45));
        QCOMPARE(img.pixelColor(249, 150), QColor(45, 45, 45));
        QCOMPARE(img.pixelColor(120, 0), QColor(45, 45, 45));
        QCOMPARE(img.pixelColor(120, 150), QColor(24, 28, 32));
    }

    void dataButtonTogglesResultList()
    {
        ConRightPanel panel;
        // isHidden reads the list's own flag. isVisible would stay false throughout, because the
        // panel is never shown.
        QVERIFY(panel.lbQRZResults->isHidden());
        panel.btnQRZData->click();
        QVERIFY(!panel.lbQRZResults->isHidden());
        panel.btnQRZData->click();
        QVERIFY(panel.lbQRZResults->isHidden());
        QCOMPARE(panel.btnQRZData->text(), QStringLiteral("QRZ Data"));
    }

    void placementHelpers()
    {
        ConRightPanel panel;
        panel.resize(300, 700);
        QLabel* l = panel.lblCall;
        l->setText(QStringLiteral("W1AW"));
        // Text size depends on the installed fonts, so the expected sizes are measured here
        // instead of written as numbers.
        const QFontMetricsF fm(l->font());

        panel.SizeAndCenterLabel(l, 40, 0); // a maximum of 0 keeps the measured width
        QCOMPARE(l->width(), int(fm.horizontalAdvance(l->text()) + 6));
        QCOMPARE(l->height(), int(fm.height() + 4));
        QCOMPARE(l->x(), (300 - l->width()) / 2);
        panel.SizeAndCenterLabel(l, 40, 20);
        QCOMPARE(l->width(), 20);

        panel.SizeAndCenterValueLabel(l, 50, 0); // here a maximum of 0 gives width 0
        QCOMPARE(l->width(), 0);
        panel.SizeAndCenterValueLabel(l, 50, 1000);
        // The limit of 1000 is not reached, so the measured width plus 8 stands;
        // SizeAndCenterLabel adds 6.
        QCOMPARE(l->width(), int(fm.horizontalAdvance(l->text()) + 8));

        panel.StretchAndCenterLabel(l, 60, 15);
        // An inset of 15 on both sides leaves 300 - 30 = 270.
        QCOMPARE(l->geometry(), QRect(15, 60, 270, int(fm.height() + 2)));

        panel.btnQRZData->resize(100, 31);
        panel.CenterCtl(panel.btnQRZData, 70);
        // CenterCtl keeps the size and changes only the position: (300 - 100) / 2 = 100.
        QCOMPARE(panel.btnQRZData->geometry(), QRect(100, 70, 100, 31));
    }

    void offlineLabelOnlyWithShiftInMainWindow()
    {
        // A panel outside the main window ignores even a Shift-press.
        ConRightPanel loose;
        loose.show();
        QTest::mouseClick(loose.lblOffline, Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(loose.lblOffline->text(), QStringLiteral("    "));
        loose.SetOfflineMode(true);
        QCOMPARE(loose.lblOffline->text(), QStringLiteral("Off-Line"));
        loose.SetOfflineMode(false);
        // Leaving off-line mode empties the text; it does not bring back the four blanks from the
        // start.
        QCOMPARE(loose.lblOffline->text(), QString());
    }

    void doublePressShowsRowInViewer()
    {
        testsupport::RecordingSeam seam;
        QString shown;
        // The text is copied out while the dialog exists, and Rejected is handed back as its
        // result.
        seam.onDialog = [&](QDialog& d) {
            shown = d.findChild<QPlainTextEdit*>()->toPlainText();
            return int(QDialog::Rejected);
        };
        Window1& w = testsupport::openMainWindow();
        QListWidget* list = w.ConRightPanel1->lbQRZResults;
        list->addItems({QStringLiteral("Name: Hiram"), QStringLiteral("Grid: FN31")});
        w.ConRightPanel1->lbQRZResults_DoublePressed(); // nothing selected: nothing shown
        QVERIFY(seam.dialogTitles.isEmpty());
        list->setCurrentRow(1);
        w.ConRightPanel1->lbQRZResults_DoublePressed();
        // Exactly one title also confirms that the call without a selection opened nothing.
        QCOMPARE(seam.dialogTitles, QStringList{QStringLiteral("QRZ Detail")});
        QCOMPARE(shown, QStringLiteral("Grid: FN31"));
    }
};

ORV_TEST_MAIN(TestPanel)
#include "test_panel.moc"
