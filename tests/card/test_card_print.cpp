// Printing the card: orientation, the quarter turn, the fit on the page, and
// a real print to a PDF file checked as pixels.
#include "CardTestSupport.h"
#include "PrintedPage.h"
#include "RecordingSeam.h"
#include "TestMain.h"

#include "card/CardGeometry.h"

#include <QTemporaryDir>

using namespace cardtest;

// Checks how a card picture reaches the paper: whether it needs a quarter turn for the page, the
// turn itself, the centred fit, and then the path through PrintCardAuto to a PDF read back as
// pixels. The steps are first tested alone; the PDF test reuses the sizes of the first table row,
// so its sample points follow from that row. A RecordingSeam answers the dialogs and has to exist
// before a print call is made.
class TestCardPrint : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { freshWindow(); }

    void turnsAndFitsToThePage_data()
    {
        QTest::addColumn<QSize>("card");
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<bool>("turned");
        QTest::addColumn<QRectF>("drawn");
        // Turned, the card is 1200 x 1800. The scale is the smaller of 540/1200 = 0.45 and
        // 720/1800 = 0.4, which gives 480 x 720 and leaves (540 - 480) / 2 = 30 at the left.
        QTest::newRow("landscape card, portrait page") << QSize(1800, 1200) << QSizeF(540, 720) << true << QRectF(30, 0, 480, 720);
        QTest::newRow("landscape card, landscape page") << QSize(1800, 1200) << QSizeF(720, 540) << false << QRectF(0, 30, 720, 480);
        QTest::newRow("small card enlarged") << QSize(100, 50) << QSizeF(720, 540) << false << QRectF(0, 90, 720, 360);
        // A square counts as landscape, for the card as for the page: it is turned on a portrait
        // page but not on a square one.
        QTest::newRow("square card, portrait page") << QSize(100, 100) << QSizeF(540, 720) << true << QRectF(0, 90, 540, 540);
        QTest::newRow("square card, landscape page") << QSize(100, 100) << QSizeF(720, 540) << false << QRectF(90, 0, 540, 540);
        QTest::newRow("square card, square page") << QSize(100, 100) << QSizeF(600, 600) << false << QRectF(0, 0, 600, 600);
        QTest::newRow("portrait card, square page") << QSize(100, 200) << QSizeF(600, 600) << true << QRectF(0, 150, 600, 300);
        QTest::newRow("landscape card, square page") << QSize(200, 100) << QSizeF(600, 600) << false << QRectF(0, 150, 600, 300);
    }

    void turnsAndFitsToThePage()
    {
        QFETCH(QSize, card);
        QFETCH(QSizeF, page);
        QFETCH(bool, turned);
        QFETCH(QRectF, drawn);
        const QImage picture = solidPicture(card.width(), card.height(), Qt::red);
        QCOMPARE(!Window1::PictureMatchesPageOrientation(picture, page), turned);
        // The fit takes the size after the turn, so width and height are swapped first.
        const QSizeF printed = turned ? card.transposed() : card;
        QCOMPARE(cardgeometry::FitPictureToPage(printed, page), drawn);
    }

    void missingInputsNeedNoTurn()
    {
        // A null picture or an empty page size counts as matching, so no turn is asked for.
        QVERIFY(Window1::PictureMatchesPageOrientation(QImage(), QSizeF(540, 720)));
        QVERIFY(Window1::PictureMatchesPageOrientation(solidPicture(20, 10, Qt::red), QSizeF()));
        QVERIFY(Window1::Rotate90CW_RGB(QImage()).isNull());
        QVERIFY(cardgeometry::FitPictureToPage(QSizeF(), QSizeF(10, 10)).isEmpty());
    }

    void quarterTurnClockwiseMovesEveryPixel()
    {
        QImage source(3, 2, QImage::Format_RGB32);
        // Red holds the column and green the row, so the six pixels all differ and a misplaced one
        // is noticed.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                source.setPixel(x, y, qRgb(x * 50, y * 50, 7));
        const QImage turned = Window1::Rotate90CW_RGB(source);
        QCOMPARE(turned.size(), QSize(2, 3));
        QCOMPARE(turned.pixel(1, 0), source.pixel(0, 0));
        QCOMPARE(turned.pixel(0, 2), source.pixel(2, 1));
        // Clockwise, (x, y) moves to (height - 1 - y, x): with height 2, source (2, 1) lands on
        // (0, 2).
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                QCOMPARE(turned.pixel(2 - 1 - y, x), source.pixel(x, y));
        // Other formats are turned the same way.
        const QImage indexed = source.convertToFormat(QImage::Format_RGB888);
        QCOMPARE(Window1::Rotate90CW_RGB(indexed).pixel(1, 0), source.pixel(0, 0));
    }

    void printsTheCardTurnedAndFittedToAPdfPage()
    {
        if (!testsupport::CanReadPdfPages())
            QSKIP("pdftoppm is not installed");
        // Left half red, right half blue, a green band along the top.
        QImage card(1800, 1200, QImage::Format_RGB32);
        card.fill(Qt::blue);
        QPainter g(&card);
        g.fillRect(0, 0, 900, 1200, Qt::red);
        // The band is painted last, so it covers the top of both halves.
        g.fillRect(0, 0, 1800, 100, Qt::green);
        g.end();

        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("card.pdf"));
        testsupport::RecordingSeam seam;
        seam.onDialog = testsupport::PrintToPdf(pdf, QSizeF(540, 720));
        Window1& w = Window1::instance();
        w.PrintCardAuto(card);
        // Two dialogs have to be accepted before anything is printed; the cancel test below stops
        // at the first.
        QCOMPARE(seam.dialogTitles.size(), 2);
        QVERIFY(QFile::exists(pdf));

        const QImage page = testsupport::PdfPage(pdf, out.path());
        QCOMPARE(page.size(), QSize(540, 720));
        // Turned to 1200 x 1800, drawn 480 x 720 at (30, 0): the left half
        // is on top, the green top band runs down the right side.
        const auto near = [&](int x, int y, QColor expected) {
            return testsupport::NearColour(page.pixelColor(x, y), expected);
        };
        // At scale 0.4 the red half is 900 * 0.4 = 360 high, so y 200 is red and y 540 blue. The
        // band is 40 wide and ends at 30 + 480 = 510, so it spans x 470 to 510: 465 lies just
        // before it, 507 inside and 514 on bare paper.
        QVERIFY(near(100, 200, Qt::red));
        QVERIFY(near(100, 540, Qt::blue));
        QVERIFY(near(495, 200, Qt::green));
        QVERIFY(near(495, 540, Qt::green));
        QVERIFY(near(465, 540, Qt::blue));
        QVERIFY(near(33, 300, Qt::red));
        QVERIFY(near(26, 300, Qt::white));
        QVERIFY(near(514, 300, Qt::white));
        QVERIFY(near(507, 300, Qt::green));
    }

    void printingStopsWhenCancelledOrWithoutCard()
    {
        testsupport::RecordingSeam seam; // every dialog is cancelled
        Window1& w = Window1::instance();
        w.PrintCard4x6(solidPicture(30, 20, Qt::red));
        QCOMPARE(seam.dialogTitles.size(), 1); // the printer dialog never showed
        w.PrintCard6x4(QImage());
        QCOMPARE(seam.messages, QStringList{QStringLiteral("No card image to print yet.")});

        w.mRenderedCard = QImage();
        w.mBaseCard = solidPicture(30, 20, Qt::red);
        // Without a rendered card the base card is the current picture. Equal cache keys show that
        // it is the same image data, not merely equal pixels.
        QCOMPARE(w.CurrentCardPicture().cacheKey(), w.mBaseCard.cacheKey());
        w.RefreshCard();
        QCOMPARE(w.CurrentCardPicture().cacheKey(), w.mRenderedCard.cacheKey());
    }
};

ORV_TEST_MAIN(TestCardPrint)
#include "test_card_print.moc"
