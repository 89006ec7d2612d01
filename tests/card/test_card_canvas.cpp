// The main window's card canvas: its first card, the aspect-fitted paint on
// the window colour, and the pixel read-out in the title.
#include "CardTestSupport.h"
#include "RecordingSeam.h"
#include "TestMain.h"

#include "card/CardCanvas.h"
#include "card/CardGeometry.h"

#include <QTemporaryDir>

using namespace cardtest;

// Follows the card from geometry to screen and back: the rectangle it is fitted into, the pixels
// painted there, and the pointer position turned into a card pixel for the window title. The paint
// and mouse handlers are called directly, so no window has to be shown. The tests share one
// Window1, reset by init(); the last two run cCard_Opening() with and without a Starter picture.
class TestCardCanvas : public QObject {
    Q_OBJECT

    static QImage paintCanvas(Window1& w, int width, int height)
    {
        QImage screen(width, height, QImage::Format_RGB32);
        // Magenta is neither a card colour nor the window colour used here, so a pixel the paint
        // leaves alone can be told from one it fills.
        screen.fill(Qt::magenta);
        QPainter g(&screen);
        w.cCard_Paint(g, width, height);
        return screen;
    }

private Q_SLOTS:
    // This also sets the Starter folder again, so a check that fails in
    // openingWithoutStarterSaysSo before its last line does not affect a later test.
    void init() { freshWindow(); }

    // The card is 1800 x 1200 and the smaller ratio sets the scale. On 800 x 400 the ratios are
    // 800/1800 and 400/1200, so the scale is 1/3, the card 600 x 400, and the 200 left over makes
    // two bands of 100. At 601 wide the spare 1 gives 0.5 a side: the rectangle is not rounded.
    void fitsTheCardWithEqualBands_data()
    {
        QTest::addColumn<QSizeF>("canvas");
        QTest::addColumn<QRectF>("drawn");
        QTest::newRow("same shape") << QSizeF(600, 400) << QRectF(0, 0, 600, 400);
        QTest::newRow("wider: bands left and right") << QSizeF(800, 400) << QRectF(100, 0, 600, 400);
        QTest::newRow("taller: bands above and below") << QSizeF(600, 600) << QRectF(0, 100, 600, 400);
        QTest::newRow("fractional") << QSizeF(601, 400) << QRectF(0.5, 0, 600, 400);
    }

    void fitsTheCardWithEqualBands()
    {
        QFETCH(QSizeF, canvas);
        QFETCH(QRectF, drawn);
        QCOMPARE(cardgeometry::FitCardInCanvas(QSizeF(1800, 1200), canvas), drawn);
    }

    void paintsNothingWithoutACard()
    {
        Window1& w = Window1::instance();
        const QImage screen = paintCanvas(w, 300, 200);
        // Not even the window colour is laid down when there is no card, so the canvas keeps what
        // it had.
        QCOMPARE(screen.pixelColor(150, 100), QColor(Qt::magenta));
        QCOMPARE(screen.pixelColor(0, 0), QColor(Qt::magenta));
    }

    void paintsTheCardScaledOnTheWindowColour()
    {
        Window1& w = Window1::instance();
        w.mRenderedCard = solidPicture(1800, 1200, QColor(200, 0, 0));
        const QImage first = paintCanvas(w, 800, 400);
        QCOMPARE(first.pixelColor(50, 200), QColor(0xF4, 0xF4, 0xF4));
        QCOMPARE(first.pixelColor(750, 200), QColor(0xF4, 0xF4, 0xF4));
        // The card covers x 100 to 699 and y 0 to 399, so these points lie two pixels inside
        // opposite corners, clear of any blending at the edge.
        QCOMPARE(first.pixelColor(102, 2), QColor(200, 0, 0));
        QCOMPARE(first.pixelColor(697, 397), QColor(200, 0, 0));
        QVERIFY(paintCanvas(w, 800, 400) == first);

        // A new card is shown at once, also at an unchanged size.
        w.mRenderedCard = solidPicture(1800, 1200, QColor(0, 0, 200));
        QCOMPARE(paintCanvas(w, 800, 400).pixelColor(400, 200), QColor(0, 0, 200));
        // On a square canvas the same card starts at y = 100, so y = 50 falls in the upper band.
        QCOMPARE(paintCanvas(w, 600, 600).pixelColor(300, 50), QColor(0xF4, 0xF4, 0xF4));
    }

    // The canvas is 600 x 400 for a card of 1800 x 1200, so a pointer position is multiplied by 3:
    // (300, 200) gives (900, 600). The corner (600, 400) would give (1800, 1200), one past the
    // last pixel, and is held to (1799, 1199).
    void readsOutThePixelUnderThePointer_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QString>("readout");
        QTest::newRow("middle") << QPoint(300, 200) << "   X: 900  Y: 600";
        QTest::newRow("origin") << QPoint(0, 0) << "   X: 0  Y: 0";
        QTest::newRow("kept inside") << QPoint(-40, 5000) << "   X: 0  Y: 1199";
        QTest::newRow("far corner") << QPoint(600, 400) << "   X: 1799  Y: 1199";
    }

    void readsOutThePixelUnderThePointer()
    {
        QFETCH(QPoint, pointer);
        QFETCH(QString, readout);
        Window1& w = Window1::instance();
        w.BaseTitle = QStringLiteral("Orvandel");
        w.cCard->resize(600, 400);
        w.mBaseCard = solidPicture(1800, 1200, Qt::gray); // no card rendered: the background counts
        QVERIFY(w.cCard_MouseDown(pointer.x(), pointer.y()));
        QCOMPARE(w.windowTitle(), QStringLiteral("Orvandel") + readout);
        w.cCard_MouseUp();
        QCOMPARE(w.windowTitle(), QStringLiteral("Orvandel"));
    }

    void pressWithoutPictureChangesNothing()
    {
        Window1& w = Window1::instance();
        w.BaseTitle = QStringLiteral("Orvandel");
        w.setWindowTitle(w.BaseTitle);
        w.cCard->resize(600, 400);
        // The press returns true here as well, so the return value does not tell whether there was
        // a picture.
        QVERIFY(w.cCard_MouseDown(10, 10));
        QCOMPARE(w.windowTitle(), QStringLiteral("Orvandel"));
    }

    void openingShowsTheStarterCard()
    {
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        // Sets MAXCOMMENTLEN to 80, so the 200 checked below can only have been set by the
        // opening.
        clearLayout();
        w.cCard_Opening();
        QCOMPARE(w.windowTitle(), w.AppTitle());
        QCOMPARE(w.BaseTitle, w.AppTitle());
        QCOMPARE(w.mBaseCard.cacheKey(), Starter().cacheKey());
        QCOMPARE(GlobalVariables::MAXCOMMENTLEN, qint64(200));
        QCOMPARE(w.mRenderedCard.size(), Starter().size());
        QCOMPARE(seam.messages, QStringList());
    }

    void openingWithoutStarterSaysSo()
    {
        testsupport::RecordingSeam seam;
        QTemporaryDir empty;
        SetStarterFolderForTests(empty.path());
        Window1& w = Window1::instance();
        clearLayout();
        w.cCard_Opening();
        QCOMPARE(seam.messages, QStringList{QStringLiteral("Starter resource is missing.")});
        // Still the 80 from clearLayout(): without a Starter picture the opening leaves this
        // layout value alone.
        QCOMPARE(GlobalVariables::MAXCOMMENTLEN, qint64(80));
        QVERIFY(w.mRenderedCard.isNull());
        SetStarterFolderForTests(runtimeDir());
    }
};

ORV_TEST_MAIN(TestCardCanvas)
#include "test_card_canvas.moc"
