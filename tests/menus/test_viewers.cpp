// The text viewer, the legend viewer and the About box: sizes, placement,
// keys and the About box's picture.
#include "RecordingSeam.h"
#include "TestFiles.h"
#include "TestMain.h"

#include "core/modPaths.h"
#include "mainwindow/UpdateCheck.h"
#include "mainwindow/Window1.h"
#include "menus/wndAbout.h"
#include "menus/wndLegendViewer.h"
#include "menus/wndTextViewer.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

// Gives the shared main window a known place without showing it. Call it before building a viewer,
// because the viewers already have their position when their constructor returns.
Window1& mainWindowAt(const QRect& geometry)
{
    // The main window stays hidden in these tests, so a closing dialog may be the last visible
    // window, and Qt would then ask the application to quit.
    QApplication::setQuitOnLastWindowClosed(false);
    Window1& w = Window1::instance();
    w.setMinimumSize(0, 0); // the smallest main window is tried too
    w.setGeometry(geometry);
    return w;
}

// The file type follows from the suffix of the path. A failed QVERIFY here marks the test as
// failed but returns only from this helper, so the caller runs on.
void writePicture(const QString& path, const QSize& size, const QColor& colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    QVERIFY(picture.save(path));
}

} // namespace

// Each test places the main window first and then builds its dialogs on the stack, so they are
// gone before cleanup() destroys the main window.
class TestViewers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        // Runs after each test and each data row, failed ones included, because all four are
        // shared by the whole process. Without the third call, for example, the red picture of
        // aboutBox() would still be in memory when aboutIconIsReadOnce() expects a white area.
        Window1::destroyInstance();
        modPaths::SetProgramFolderForTests(QString());
        menus::ForgetAboutIconForTests();
        UpdateCheck::SetServerForTesting(QUrl());
    }

    // Main window geometry, own width -> left (worked out in floating point,
    // truncated toward zero).
    void viewersCentreOverTheMainWindow_data()
    {
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QPoint>("text");   // 600 x 540
        QTest::addColumn<QPoint>("legend"); // 780 x 580
        // Text viewer: left 100 + (1001 - 600) / 2 = 300.5, cut to 300, and top 50 + (900 - 540) /
        // 2 = 230. Legend viewer: left 100 + (1001 - 780) / 2 = 210.5, cut to 210, and top 50 +
        // (900 - 580) / 2 = 210.
        QTest::newRow("larger main window") << QRect(100, 50, 1001, 900) << QPoint(300, 230) << QPoint(210, 210);
        // The offsets are negative here: (599 - 600) / 2 = -0.5 becomes 0, where rounding down
        // would give -1. For the legend viewer -90.5 becomes -90 and -20.5 becomes -20.
        QTest::newRow("smaller: starts left and above") << QRect(0, 0, 599, 539) << QPoint(0, 0)
                                                        << QPoint(-90, -20);
        // The sum is truncated, not the offset: -10 + 1.5 = -8.5 becomes -8, while cutting 1.5 to
        // 1 first would give -9. The legend viewer's left is -10 - 88.5 = -98.5, cut to -98.
        QTest::newRow("negative half toward zero") << QRect(-10, 10, 603, 543) << QPoint(-8, 11) << QPoint(-98, -8);
    }
    void viewersCentreOverTheMainWindow()
    {
        QFETCH(QRect, main);
        QFETCH(QPoint, text);
        QFETCH(QPoint, legend);
        mainWindowAt(main);
        // Makes sure the window took the geometry unchanged; if a minimum size had widened it, the
        // expected positions would not apply.
        QCOMPARE(Window1::instance().geometry(), main);
        wndTextViewer t;
        wndLegendViewer l;
        QCOMPARE(t.pos(), text);
        QCOMPARE(l.pos(), legend);
    }

    void textViewerForm()
    {
        mainWindowAt({0, 0, 1200, 900});
        wndTextViewer v;
        QCOMPARE(v.windowTitle(), QString("Orvandel Text Viewer"));
        QCOMPARE(v.size(), QSize(600, 540));
        // Equal minimum and maximum sizes keep the user from resizing the viewer, while an opener
        // can still set another height in code.
        QCOMPARE(v.minimumSize(), QSize(600, 540));
        QCOMPARE(v.maximumSize(), QSize(600, 540));
        QVERIFY(!(v.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(v.windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(v.txt->geometry(), QRect(20, 28, 560, 457));
        QCOMPARE(v.btnClose->geometry(), QRect(260, 492, 80, 36));
        QVERIFY(v.btnClose->isDefault());
        QVERIFY(v.txt->isReadOnly()); // also when the opener does not say so
        QCOMPARE(v.txt->font().pixelSize(), 13);
        // Tab moves the focus on to Close instead of being kept by the text box.
        QVERIFY(v.txt->tabChangesFocus());
        QCOMPARE(v.txt->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // Outside text is shown as it is, never as markup.
        v.txt->setPlainText("<b>K1ABC</b>");
        QCOMPARE(v.txt->document()->toPlainText(), QString("<b>K1ABC</b>"));
    }

    // One height below and one above the designed 540, so that the layout is seen to shrink as
    // well as grow.
    void textViewerHeightSetByItsOpener_data()
    {
        QTest::addColumn<int>("height");
        QTest::newRow("shorter") << 240;
        QTest::newRow("taller") << 620;
    }
    void textViewerHeightSetByItsOpener()
    {
        QFETCH(int, height);
        mainWindowAt({0, 0, 1200, 900});
        wndTextViewer v;
        v.setFixedHeight(height);
        v.show();
        QCOMPARE(v.height(), height);
        // The whole difference from 540 goes to the text box: at 240 it is 457 - 300 = 157 high,
        // at 620 it is 457 + 80 = 537.
        QCOMPARE(v.txt->geometry(), QRect(20, 28, 560, 457 + height - 540));
        // The button keeps its size and moves with the bottom edge: its top is 192 at a height of
        // 240 and 572 at 620.
        QCOMPARE(v.btnClose->geometry(), QRect(260, 492 + height - 540, 80, 36));
        // bottom() is the last row inside the button, hence the extra 1. At 240 that is 240 - 227
        // - 1 = 12 free rows, the same as at 540.
        QCOMPARE(v.height() - v.btnClose->geometry().bottom() - 1, 12);
    }

    void escapeClosesOnlyTheTextViewer()
    {
        mainWindowAt({0, 0, 1200, 900});
        wndTextViewer text;
        wndLegendViewer legend;
        wndAbout about;
        // Return is pressed as well as Escape because QDialog clicks a default button on Return; a
        // default Close in the legend viewer or the About box would make it vanish here.
        for (QDialog* d : {static_cast<QDialog*>(&text), static_cast<QDialog*>(&legend),
                           static_cast<QDialog*>(&about)}) {
            d->show();
            QTest::keyClick(d, Qt::Key_Escape);
            QTest::keyClick(d, Qt::Key_Return);
        }
        QVERIFY(!text.isVisible());
        QVERIFY(legend.isVisible());
        QVERIFY(about.isVisible());
        // Character 27 is Escape. The handler answers true for a key it acts on and false for one
        // it leaves alone, and it can be called on a viewer that is already closed.
        QVERIFY(text.Event_KeyDown(QString(QChar(27))));
        QVERIFY(!text.Event_KeyDown("a"));
    }

    void legendKeyColumnWidth_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("width");
        // The widths follow 40 plus 9 for each character of the longest key, so a list without
        // rows gets the bare 40.
        QTest::newRow("no rows") << QStringList{} << 40;
        QTest::newRow("one character") << QStringList{"M"} << 49;
        // The longest key decides, not the first or the last: "<QRZCALL>x" has ten characters,
        // which gives 40 + 9 * 10 = 130.
        QTest::newRow("placeholder of ten") << QStringList{"M", "<QRZCALL>x", ""} << 130;
        QTest::newRow("empty keys count nothing") << QStringList{"", ""} << 40;
        // Four characters give 40 + 9 * 4 = 76; counting the six UTF-8 bytes would give 94.
        QTest::newRow("accented letters count once") << QStringList{"\u00E9t\u00E9s"} << 76;
        // Here each accent is a code point of its own, so the string holds six of them but shows
        // four characters; the width must equal that of the row above.
        QTest::newRow("decomposed accents too") << QStringList{"e\u0301te\u0301s"} << 76;
    }
    void legendKeyColumnWidth()
    {
        QFETCH(QStringList, keys);
        QFETCH(int, width);
        mainWindowAt({0, 0, 1200, 900});
        wndLegendViewer v;
        for (const QString& key : keys)
            v.AddLegendRow(key, "meaning");
        v.AutoSizeColumns();
        QCOMPARE(v.lbLegend->columnWidth(0), width);
        // This key has 29 characters and would ask for 40 + 9 * 29 = 301, so a column that resized
        // itself on adding a row would be noticed.
        v.AddLegendRow("a much longer key than before", "");
        QCOMPARE(v.lbLegend->columnWidth(0), width); // until it is sized again
    }

    void legendViewerForm()
    {
        mainWindowAt({0, 0, 1200, 900});
        wndLegendViewer v;
        QCOMPARE(v.windowTitle(), QString("QSO Globals Lengend"));
        QCOMPARE(v.size(), QSize(780, 580));
        QCOMPARE(v.maximumSize(), QSize(780, 580));
        QCOMPARE(v.lbLegend->geometry(), QRect(20, 10, 732, 467));
        QCOMPARE(v.btnClose->geometry(), QRect(350, 512, 80, 20));
        // Both flags matter: QDialog may treat an autoDefault button as the default one, and
        // Return would then close the viewer.
        QVERIFY(!v.btnClose->isDefault() && !v.btnClose->autoDefault());
        // The starting width, which holds until AutoSizeColumns() is called.
        QCOMPARE(v.lbLegend->columnWidth(0), 190);
        QCOMPARE(v.lbLegend->topLevelItemCount(), 0);
        QVERIFY(!v.lbLegend->isHeaderHidden());
        // A fixed section cannot be dragged by the user; its width changes only from code.
        QCOMPARE(v.lbLegend->header()->sectionResizeMode(0), QHeaderView::Fixed);
        QCOMPARE(v.lbLegend->selectionMode(), QAbstractItemView::SingleSelection);
        // Either column may be empty: a row without a key carries on the meaning of the row before
        // it, and a key may stand without a meaning.
        v.AddLegendRow("", "continued");
        v.AddLegendRow("M", "");
        QCOMPARE(v.lbLegend->topLevelItem(0)->text(1), QString("continued"));
        QCOMPARE(v.lbLegend->topLevelItem(1)->text(0), QString("M"));
        // The row height is measured on the shown viewer, when the tree has its final style and
        // layout.
        v.show();
        QCOMPARE(v.lbLegend->visualItemRect(v.lbLegend->topLevelItem(0)).height(), 18);
    }

    // The description shows all its wrapped lines, in the face at hand and
    // in a larger one; the lines below it make way, Close keeps its room
    // below it, and the box grows only when that room runs short.
    void aboutDescriptionShowsWhole_data()
    {
        QTest::addColumn<int>("pixels"); // 0: as the box sets it
        QTest::newRow("designed size") << 0;
        QTest::newRow("larger") << 18;
        QTest::newRow("much larger") << 26;
    }
    void aboutDescriptionShowsWhole()
    {
        QFETCH(int, pixels);
        mainWindowAt({0, 0, 1200, 900});
        wndAbout about;
        QLabel* desc = about.lblDesc;
        // With 0 the box is left as its constructor made it, so that row checks the box's own
        // layout. The other rows change the font afterwards, and FitText() has to arrange the
        // controls again.
        if (pixels > 0) {
            QFont font = desc->font();
            font.setPixelSize(pixels);
            desc->setFont(font);
            about.FitText();
        }
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        // heightForWidth() is the height the wrapped text needs at the label's present width; if
        // it exceeds the label's height, lines are cut off. On failure both numbers are printed.
        QVERIFY2(desc->heightForWidth(desc->width()) <= desc->height(),
                 qPrintable(QStringLiteral("%1 > %2").arg(desc->heightForWidth(desc->width())).arg(desc->height())));
        const QList<QWidget*> below{about.lblGrid, about.lblCounty, about.lblWebsite, about.btnClose};
        // Starts at the description's last row and moves down control by control, so each one must
        // begin below the end of the one before it.
        int bottom = desc->geometry().bottom();
        for (QWidget* control : below) {
            QVERIFY(control->y() > bottom);
            bottom = control->geometry().bottom();
        }
        QCOMPARE(about.Content->width(), 433);
        // 291 is the designed content height. Larger text may add to it, but the content never
        // gets lower than that.
        QVERIFY(about.Content->height() >= 291);
        // Counts the free rows under Close: 12 may not be undercut, however far the text has
        // pushed the button down.
        QVERIFY(about.Content->height() - 1 - about.btnClose->geometry().bottom() >= 12);
        // Content starts below the menu bar, so its bottom edge includes the bar's height;
        // equality means nothing is cut off and no empty strip is left.
        QCOMPARE(about.height(), about.Content->geometry().bottom() + 1); // the box holds it all
    }

    void aboutBox()
    {
        QTemporaryDir program;
        modPaths::SetProgramFolderForTests(program.path());
        // A picture twice as wide as high shows whether the proportions are dropped: scaled in
        // proportion it would cover 80 x 40 and leave the corners tested below without red.
        writePicture(program.filePath("AboutIcon.png"), {40, 20}, Qt::red); // not square
        // Set before the box is used, since the web-site label is expected to open this server's
        // address.
        UpdateCheck::SetServerForTesting(QUrl("https://127.0.0.1:4443"));
        testsupport::RecordingSeam seam;
        Window1& main = mainWindowAt({100, 100, 1000, 800});

        wndAbout about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QCOMPARE(about.windowTitle(), QString("About Orvandel"));
        QMenuBar* bar = about.findChild<QMenuBar*>("mnuOrvandel");
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(bar->actions().size(), 9);
        QCOMPARE(about.Content->size(), QSize(433, 291));
        QCOMPARE(about.Content->y(), bar->height()); // the content lies below the bar
        QCOMPARE(about.size(), QSize(433, 291 + bar->height()));
        QCOMPARE(about.minimumSize(), about.maximumSize());
        QVERIFY(!(about.windowFlags() & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint)));
        // The box is centred with its menu bar included, so its real size is used: the left edge
        // is 100 + int(567 / 2.0) = 383.
        QCOMPARE(about.pos(), QPoint(100 + int((1000 - about.width()) / 2.0), 100 + int((800 - about.height()) / 2.0)));
        QCOMPARE(about.lblVersion->text(), QString("Version 3.0.0.3"));
        QCOMPARE(about.lblDesc->text(), QString("Create and send QSL confirmation cards\r\ndirectly from ADIF log files."));
        QCOMPARE(about.lblProductName->font().pixelSize(), 22);
        QVERIFY(about.lblProductName->font().bold());
        QCOMPARE(about.lblWebsite->palette().color(QPalette::WindowText), QColor(0, 150, 255));
        // Measured from Content and not from the box, so the height of the menu bar does not enter
        // into it.
        QCOMPARE(about.Canvas1->mapTo(about.Content, QPoint()), QPoint(36, 30));

        // The picture is stretched over the whole 80 x 80 canvas.
        const QImage shown = about.Canvas1->grab().toImage();
        QCOMPARE(shown.size(), QSize(80, 80));
        // Two opposite corners are enough to show that the picture reaches all four edges.
        QCOMPARE(shown.pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(shown.pixelColor(79, 79), QColor(Qt::red));

        // Each press on the web-site label opens the address once; the box stays.
        QTest::mouseClick(about.lblWebsite, Qt::LeftButton);
        QTest::mouseClick(about.lblWebsite, Qt::LeftButton);
        QCOMPARE(seam.openedUrls, (QList<QUrl>{QUrl("https://127.0.0.1:4443"), QUrl("https://127.0.0.1:4443")}));
        QVERIFY(about.isVisible());
        QTest::mouseClick(about.btnClose, Qt::LeftButton);
        QVERIFY(!about.isVisible());
        (void)main;
    }

    void aboutIconIsReadOnce()
    {
        QTemporaryDir program;
        modPaths::SetProgramFolderForTests(program.path());
        const QString file = program.filePath("AboutIcon.png");
        // Builds a new box on each call and reads the middle of its canvas. The box is destroyed
        // before the next call, so a colour that outlives its file must come from the picture kept
        // between boxes.
        auto canvasColour = [] {
            wndAbout about;
            return about.Canvas1->grab().toImage().pixelColor(40, 40);
        };
        mainWindowAt({0, 0, 1200, 900});
        // Missing: the area stays white, and the file is tried again next time.
        QCOMPARE(canvasColour(), QColor(Qt::white));
        writePicture(file, {80, 80}, Qt::blue);
        // The miss before was not remembered: the second box finds the file that has appeared in
        // the meantime.
        QCOMPARE(canvasColour(), QColor(Qt::blue));
        // Once read, it is kept for the rest of the run.
        QVERIFY(QFile::remove(file));
        writePicture(file, {80, 80}, Qt::green);
        // The file on disk is green by now, so blue can only come from memory.
        QCOMPARE(canvasColour(), QColor(Qt::blue));
    }
};

ORV_TEST_MAIN(TestViewers)
#include "test_viewers.moc"
