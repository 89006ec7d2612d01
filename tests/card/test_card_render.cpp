// The card renderer on a solid background with DejaVu fonts: where text
// lands (pixels inside and outside the expected boxes), what is not drawn,
// the comment cut, fonts and colours, and the messages of failed steps.
#include "CardTestSupport.h"
#include "RecordingSeam.h"
#include "TestMain.h"

#include "card/CardPrimitives.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QRegularExpression>

using namespace cardtest;

namespace {

// Renders cards on one flat colour and checks the result as pixels, either by the bounding box of
// the ink or by exact comparison with a text drawn alone. init() gives a test a blank layout, an
// empty contact and a 600 x 400 base card; the test then sets a few layout globals, calls
// RefreshCard() and reads mRenderedCard. Expected positions come from font metrics taken at the
// card's resolution. Layout and contact are global state, so they are reset before a test or data
// row runs.
const QColor kBackground(20, 40, 60);

// The bounding box of the pixels in area that differ clearly from the
// background; empty when there are none.
QRect inkBox(const QImage& card, const QRect& area)
{
    QRect box;
    // Clipping to the card keeps the scan line reads below inside the image, even when a test
    // passes a larger area.
    const QRect a = area.intersected(card.rect());
    for (int y = a.top(); y <= a.bottom(); ++y) {
        // Reading a line as QRgb needs a format with 32 bits per pixel.
        const auto* line = reinterpret_cast<const QRgb*>(card.constScanLine(y));
        for (int x = a.left(); x <= a.right(); ++x) {
            const QRgb p = line[x];
            // The three channel differences are added up. Black text still counts, as it differs
            // from the background by 20 + 40 + 60 = 120, while the faint edge pixels of
            // antialiasing stay under the limit of 60.
            const int d = qAbs(qRed(p) - kBackground.red()) + qAbs(qGreen(p) - kBackground.green())
                          + qAbs(qBlue(p) - kBackground.blue());
            if (d > 60)
                box |= QRect(x, y, 1, 1);
        }
    }
    // right() and bottom() of a QRect name the last pixel inside, so callers add 1 when they
    // compare them with the edges of a QRectF.
    return box;
}

// Metrics of a card font as the renderer measures them.
QFontMetricsF metricsFor(const QString& family, qint64 layoutSize, bool bold = false)
{
    QImage probe(1, 1, QImage::Format_RGB32);
    // 2835 dots per metre are 72 dots per inch, so a point is one pixel. Metrics taken at the
    // screen's resolution would not fit the pixels on the card.
    probe.setDotsPerMeterX(2835);
    probe.setDotsPerMeterY(2835);
    return QFontMetricsF(carddraw::MakeFont(family, Window1::LayoutPointsToDrawPoints(double(layoutSize)), bold, false),
                         &probe);
}

// The card's background with one text drawn on it alone, in the given face,
// the way the renderer draws a text.
QImage drawnAlone(const QImage& background, const QString& text, const QString& face, qint64 size, qint64 x,
                  qint64 y)
{
    // Format, resolution, render hints and pen all affect the pixels. Callers compare the result
    // for exact equality, so a change to how the renderer sets up its painter has to be repeated
    // here.
    QImage card = background.convertToFormat(QImage::Format_RGB32);
    card.setDotsPerMeterX(2835);
    card.setDotsPerMeterY(2835);
    QPainter g(&card);
    g.setRenderHint(QPainter::Antialiasing);
    g.setRenderHint(QPainter::TextAntialiasing);
    g.setFont(carddraw::MakeFont(face, Window1::LayoutPointsToDrawPoints(double(size)), false, false));
    g.setPen(Qt::white);
    Window1::DrawText(g, text, x, y);
    return card;
}

} // namespace

// Qt Test calls init() before a test function and again before each data row, so a test starts
// from the blank state and sets just the fields it is about.
class TestCardRender : public QObject {
    Q_OBJECT

    Window1* w = nullptr;

    // A layout that draws nothing: DejaVu Sans, white, size 6.
    void blankLayout()
    {
        // The reset comes first, because the fonts, colours and sizes set below have to survive
        // it.
        clearLayout();
        using namespace GlobalVariables;
        INFOFONT = QStringLiteral("DejaVu Sans");
        INFOFONTSIZE = 6;
        INFOFONTCOLOR = QStringLiteral("WHITE");
        for (QString* font : {&FST1FONT, &FST2FONT, &FST3FONT})
            *font = QStringLiteral("DejaVu Sans");
        for (QString* color : {&FST1FONTCOLOR, &FST2FONTCOLOR, &FST3FONTCOLOR})
            *color = QStringLiteral("WHITE");
        // With 0 the comment is not cut; commentIsCutAfterSubstitution relies on that for its
        // second render.
        MAXCOMMENTLEN = 0;
    }

    void clearContact()
    {
        using namespace GlobalVariables;
        // Text left over from an earlier test would add ink and spoil the bounding boxes. SAT_NAME
        // is not in this list, as it belongs to the window and not to these globals.
        for (QString* v : {&Callsign, &ContactYear, &ContactMonth, &ContactDay, &ContactTime, &ContactBand,
                           &ContactMode, &ContactRST, &ContactRSTR, &ContactFrequency, &ContactPower, &Comment,
                           &RecComment, &ContactYOUR_PARK, &ContactTHEIR_PARK, &ContactYOUR_GRID,
                           &ContactTHEIR_GRID})
            v->clear();
    }

private Q_SLOTS:
    void init()
    {
        w = &freshWindow();
        blankLayout();
        clearContact();
        // The tests choose their coordinates and search areas for this size of 600 x 400.
        w->mBaseCard = solidPicture(600, 400, kBackground);
    }

    void padCentresTextAndWideTextOverhangsBothSides_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pad");
        // The pad is a number of characters, not of pixels: the box is as wide as that many zeros
        // in the same font.
        QTest::newRow("narrower than the box") << "K1AB" << 12;
        QTest::newRow("wider than the box") << "WWWWWWWW" << 2;
        QTest::newRow("no box: at X") << "K1AB" << 0;
    }

    void padCentresTextAndWideTextOverhangsBothSides()
    {
        QFETCH(QString, text);
        QFETCH(int, pad);
        GlobalVariables::Callsign = text;
        GlobalVariables::CALLSIGN_X = 200;
        GlobalVariables::CALLSIGN_Y = 100;
        GlobalVariables::CALLSIGN_PAD = pad;
        w->RefreshCard();

        const QFontMetricsF fm = metricsFor(QStringLiteral("DejaVu Sans"), 6);
        const double box = pad > 0 ? fm.horizontalAdvance(QString(pad, QLatin1Char('0'))) : 0;
        const QRectF ink = fm.boundingRect(text);
        // Half of the spare room goes to the left of the text. For text wider than its box the
        // difference is negative, so the text starts before X = 200 and hangs over by the same
        // amount on the right.
        const double left = pad > 0 ? 200 + (box - fm.horizontalAdvance(text)) / 2 : 200;
        const QRect found = inkBox(w->mRenderedCard, w->mRenderedCard.rect());
        QVERIFY(!found.isEmpty());
        // The metrics are fractional and the ink is in whole pixels, hence the tolerance of 1.5.
        QVERIFY2(qAbs(found.left() - (left + ink.left())) <= 1.5,
                 qPrintable(QStringLiteral("left %1, expected %2").arg(found.left()).arg(left + ink.left())));
        QVERIFY(qAbs(found.right() + 1 - (left + ink.right())) <= 1.5);
        // Centred: equal room (or equal overhang) on both sides of the box.
        if (pad > 0)
            QVERIFY(qAbs((found.left() - 200) - (200 + box - found.right() - 1)) <= 3);
        // Y is the top of the line and not the baseline. Neither text has a descender, so the ink
        // ends at the baseline, one ascent below Y.
        QVERIFY(qAbs(found.bottom() + 1 - (100 + fm.ascent())) <= 1.5);
    }

    void fieldAtXZeroIsNotDrawnButNegativeXIs()
    {
        // Only text and Y are set here. Both X values are still 0 from the blank layout, and that
        // alone keeps the fields off the card.
        GlobalVariables::ContactMonth = QStringLiteral("MM");
        GlobalVariables::MONTH_Y = 200;
        GlobalVariables::ContactFrequency = QStringLiteral("14.074");
        GlobalVariables::FREQ_Y = 300;
        w->RefreshCard();
        QVERIFY(inkBox(w->mRenderedCard, w->mRenderedCard.rect()).isEmpty());

        GlobalVariables::MONTH_X = -8;
        w->RefreshCard();
        const QRect ink = inkBox(w->mRenderedCard, w->mRenderedCard.rect());
        QVERIFY(!ink.isEmpty());
        // The text starts 8 pixels outside the card, so its first letter is cut off and the ink
        // touches column 0.
        QCOMPARE(ink.left(), 0);
        QVERIFY(ink.top() > 200 && ink.bottom() < 240);
    }

    // A negative X is drawn, for every field of the card (the text runs in
    // from the left edge at its Y).
    void everyFieldWithNegativeXIsDrawn_data()
    {
        QTest::addColumn<int>("field");
        // The index of a name is the row's field number, so the order has to match the fields
        // table in the test below. An entry added or moved in one list must be added or moved in
        // the other.
        const char* names[] = {"call sign", "month", "day", "year", "time", "band", "mode", "report sent",
                               "frequency", "power", "report received", "own park", "other park",
                               "own grid", "other grid", "satellite name"};
        for (int i = 0; i < int(std::size(names)); ++i)
            QTest::newRow(names[i]) << i;
    }

    void everyFieldWithNegativeXIsDrawn()
    {
        QFETCH(int, field);
        using namespace GlobalVariables;
        // The entries hold pointers, so one test body can write to whichever field the row names.
        struct Field {
            QString* value;
            qint64* x;
            qint64* y;
        };
        const Field fields[] = {
            {&Callsign, &CALLSIGN_X, &CALLSIGN_Y},
            {&ContactMonth, &MONTH_X, &MONTH_Y},
            {&ContactDay, &DAY_X, &DAY_Y},
            {&ContactYear, &YEAR_X, &YEAR_Y},
            {&ContactTime, &TIME_X, &TIME_Y},
            {&ContactBand, &BAND_X, &BAND_Y},
            {&ContactMode, &MODE_X, &MODE_Y},
            {&ContactRST, &RST_X, &RST_Y},
            {&ContactFrequency, &FREQ_X, &FREQ_Y},
            {&ContactPower, &PWR_X, &PWR_Y},
            {&ContactRSTR, &RSTR_X, &RSTR_Y},
            {&ContactYOUR_PARK, &YOUR_PARK_X, &YOUR_PARK_Y},
            {&ContactTHEIR_PARK, &THEIR_PARK_X, &THEIR_PARK_Y},
            {&ContactYOUR_GRID, &YOUR_GRID_X, &YOUR_GRID_Y},
            {&ContactTHEIR_GRID, &THEIR_GRID_X, &THEIR_GRID_Y},
            {&w->SAT_NAME, &SAT_NAME_X, &SAT_NAME_Y},
        };
        const Field& f = fields[field];
        *f.value = QStringLiteral("MMMMMM");
        *f.x = -8;
        *f.y = 200;
        w->RefreshCard();
        const QRect ink = inkBox(w->mRenderedCard, w->mRenderedCard.rect());
        QVERIFY(!ink.isEmpty());
        QCOMPARE(ink.left(), 0);
        QVERIFY(ink.top() > 200 && ink.bottom() < 240);
        *f.x = 0;
        // clearContact() does not cover the satellite name, so the test empties it itself.
        w->SAT_NAME.clear();
    }

    void twoSizesAtOneYShareTheirTopNotTheirBaseline()
    {
        using namespace GlobalVariables;
        FST1 = QStringLiteral("H");
        FST1_X = 50;
        FST1_Y = 150;
        FST1FONTSIZE = 14;
        FST2 = QStringLiteral("H");
        FST2_X = 300;
        FST2_Y = 150;
        FST2FONTSIZE = 4;
        w->RefreshCard();
        // The two letters are measured in separate halves of the card, split at x 250, so neither
        // box takes in ink of the other.
        const QRect big = inkBox(w->mRenderedCard, QRect(0, 0, 250, 400));
        const QRect small = inkBox(w->mRenderedCard, QRect(250, 0, 350, 400));
        const QFontMetricsF bigFm = metricsFor(QStringLiteral("DejaVu Sans"), 14);
        const QFontMetricsF smallFm = metricsFor(QStringLiteral("DejaVu Sans"), 4);
        // The baseline lies one ascent below the shared top, so it differs.
        QVERIFY(qAbs(big.bottom() + 1 - (150 + bigFm.ascent())) <= 1.5);
        QVERIFY(qAbs(small.bottom() + 1 - (150 + smallFm.ascent())) <= 1.5);
        // The sizes are 14 * 100 / 24 = 58.3 and 4 * 100 / 24 = 16.7 drawing points. Such
        // different ascents put the baselines well over 20 pixels apart.
        QVERIFY(big.bottom() - small.bottom() > 20);
        // What is shared is the top of the line. A capital begins lower, by the ascent less the
        // cap height, so the tops of the two letters differ as well.
        QVERIFY(qAbs(big.top() - (150 + bigFm.ascent() - bigFm.capHeight())) <= 1.5);
        QVERIFY(qAbs(small.top() - (150 + smallFm.ascent() - smallFm.capHeight())) <= 1.5);
    }

    void commentIsCutAfterSubstitution()
    {
        // Substitution gives ABCDEFGHIJtail, and the cut to 4 leaves ABCD. Cutting first would
        // leave <BAN, which holds no complete placeholder.
        modSettings::DefaultCardComment = QStringLiteral("<BAND>tail");
        GlobalVariables::ContactBand = QStringLiteral("ABCDEFGHIJ");
        GlobalVariables::MAXCOMMENTLEN = 4;
        GlobalVariables::COMMENT_X = 40;
        GlobalVariables::COMMENT_Y = 300;
        w->RefreshCard();
        // This copy keeps the cut card for the width comparison at the end, after the second
        // render has replaced mRenderedCard.
        const QImage rendered = w->mRenderedCard;

        QImage expected = w->mBaseCard.convertToFormat(QImage::Format_RGB32);
        expected.setDotsPerMeterX(2835);
        expected.setDotsPerMeterY(2835);
        QPainter g(&expected);
        g.setRenderHint(QPainter::Antialiasing);
        g.setRenderHint(QPainter::TextAntialiasing);
        g.setFont(carddraw::MakeFont(QStringLiteral("DejaVu Sans"), Window1::LayoutPointsToDrawPoints(6), false, false));
        g.setPen(Qt::white);
        Window1::DrawText(g, QStringLiteral("ABCD"), 40, 300);
        g.end();
        // Exact equality proves the text, its place, font and colour in one step, and also that
        // nothing else was drawn.
        QVERIFY(rendered == expected);

        GlobalVariables::MAXCOMMENTLEN = 0;
        w->RefreshCard();
        // Uncut, the comment has 14 characters instead of 4, so its ink must be more than twice as
        // wide.
        QVERIFY(inkBox(w->mRenderedCard, rendered.rect()).width() > inkBox(rendered, rendered.rect()).width() * 2);
    }

    void emptyPowerStillDrawsTheUnitAndLaterFieldsUseTheInfoFont()
    {
        using namespace GlobalVariables;
        // The power itself is empty after init(), so ink found near X = 400 can come from the unit
        // alone.
        PWR_X = 400;
        PWR_Y = 40;
        FST1 = QStringLiteral("BIG");
        FST1_X = 20;
        FST1_Y = 200;
        // The large line is there to change the painter's font before the grid is drawn. It stays
        // at the left, outside both measured areas.
        FST1FONTSIZE = 20;
        ContactTHEIR_GRID = QStringLiteral("H");
        THEIR_GRID_X = 500;
        THEIR_GRID_Y = 40;
        w->RefreshCard();
        const QRect unit = inkBox(w->mRenderedCard, QRect(380, 0, 100, 100));
        QVERIFY(!unit.isEmpty());
        const QRect grid = inkBox(w->mRenderedCard, QRect(480, 0, 120, 100));
        const QFontMetricsF info = metricsFor(QStringLiteral("DejaVu Sans"), 6);
        // H is as high as a capital. A font left over from the size 20 line would make it more
        // than three times as high as size 6 allows.
        QVERIFY(qAbs(grid.height() - info.capHeight()) <= 1.5);
    }

    void freeTextLineBreaksStartNewLines()
    {
        using namespace GlobalVariables;
        // The bar starts a new line and <MODE> becomes FT8, so the card shows Top with FT8 below
        // it.
        FST3 = QStringLiteral("Top|<MODE>");
        ContactMode = QStringLiteral("FT8");
        FST3_X = 30;
        FST3_Y = 20;
        FST3FONTSIZE = 6;
        w->RefreshCard();
        const QFontMetricsF fm = metricsFor(QStringLiteral("DejaVu Sans"), 6);
        const QRect ink = inkBox(w->mRenderedCard, w->mRenderedCard.rect());
        // The lowest ink belongs to the second line, whose baseline is one line spacing below the
        // first. If the bar did not break the text, the ink would end near the first baseline.
        QVERIFY(qAbs(ink.bottom() + 1 - (20 + fm.ascent() + fm.lineSpacing())) <= 1.5);
    }

    void sameCardOnEveryRun()
    {
        using namespace GlobalVariables;
        Window1::instance().fakereadImageCongfigFile();
        // The font is set after the call above, so that this value is the one in force when the
        // card is rendered.
        INFOFONT = QStringLiteral("DejaVu Sans");
        FST1 = QStringLiteral("<QRZCALL> de <MYCALL>");
        FST1_X = 100;
        FST1_Y = 100;
        FST1FONT = QStringLiteral("DejaVu Serif");
        FST1FONTSTYLE = QStringLiteral("BOLD+ITALIC");
        w->mBaseCard = solidPicture(1800, 1200, kBackground);
        w->SetSampleGlobals();
        w->RefreshCard();
        const QImage first = w->mRenderedCard;
        w->RefreshCard();
        QCOMPARE(w->mRenderedCard.size(), QSize(1800, 1200));
        QVERIFY(w->mRenderedCard == first);
        // Equal pixels with a different cache key show that the second call built a new image and
        // did not just leave the first one in place.
        QVERIFY(w->mRenderedCard.cacheKey() != first.cacheKey());
        QVERIFY(!inkBox(first, QRect(200, 1035, 200, 40)).isEmpty());
    }

    // The information fields are drawn in the information font and each free
    // text line in its own, compared pixel for pixel with the text drawn
    // alone in the face it should have.
    void eachTextIsDrawnInItsOwnFace_data()
    {
        QTest::addColumn<QString>("info");
        QTest::addColumn<QStringList>("lines");
        const QString sans = QStringLiteral("DejaVu Sans");
        const QString serif = QStringLiteral("DejaVu Serif");
        const QString carlito = QStringLiteral("Carlito");
        // In the first two rows the lines and the information fields use opposite faces, so a font
        // carried over from one group to the other shows up. The third row does the same between
        // neighbouring lines.
        QTest::newRow("lines serif, info sans") << sans << QStringList{serif, serif, serif};
        QTest::newRow("lines sans, info serif") << serif << QStringList{sans, sans, sans};
        QTest::newRow("neighbouring lines differ") << carlito << QStringList{sans, serif, sans};
    }
    void eachTextIsDrawnInItsOwnFace()
    {
        QFETCH(QString, info);
        QFETCH(QStringList, lines);
        constexpr qint64 size = 8;
        for (const QString& face : QStringList{info} + lines) {
            // Qt silently replaces a font that is not installed. The check makes such a machine
            // fail with a clear reason instead of with a puzzling pixel difference.
            const QFont font = carddraw::MakeFont(face, Window1::LayoutPointsToDrawPoints(size), false, false);
            QVERIFY2(QFontInfo(font).family() == face,
                     qPrintable(face + QStringLiteral(" resolves to ") + QFontInfo(font).family()
                                + QStringLiteral(": install the fonts of scripts/install-deps.sh")));
        }
        using namespace GlobalVariables;
        const QString text = QStringLiteral("Hamburg 73");
        INFOFONT = info;
        INFOFONTSIZE = size;
        Callsign = text; // an information field drawn before the free text lines
        CALLSIGN_X = 20;
        CALLSIGN_Y = 20;
        ContactTHEIR_GRID = text; // and one drawn after them
        THEIR_GRID_X = 20;
        THEIR_GRID_Y = 320;
        // The members are references, so the loop below writes straight to the layout globals.
        struct Line {
            QString& text;
            qint64 &x, &y;
            QString& font;
            qint64& size;
        } fst[] = {{FST1, FST1_X, FST1_Y, FST1FONT, FST1FONTSIZE},
                   {FST2, FST2_X, FST2_Y, FST2FONT, FST2FONTSIZE},
                   {FST3, FST3_X, FST3_Y, FST3FONT, FST3FONTSIZE}};
        struct Expected {
            const char* what;
            qint64 y;
            QString face;
        };
        QList<Expected> expected{{"call sign", 20, info}, {"grid", 320, info}};
        for (int i = 0; i < 3; ++i) {
            fst[i].text = text;
            fst[i].x = 20;
            // The lines come to Y 95, 170 and 245, between the call sign at 20 and the grid at
            // 320.
            fst[i].y = 95 + 75 * i;
            fst[i].font = lines[i];
            fst[i].size = size;
            expected.append({"free text line", fst[i].y, lines[i]});
        }
        w->RefreshCard();
        const QImage card = w->mRenderedCard;

        for (const Expected& e : expected) {
            // A strip starts 4 above its text and is 70 high, while the texts are 75 apart. The
            // one at Y 95 covers rows 91 to 160 and the next starts at 166, so no strip overlaps
            // its neighbour, and the last ends at 385, still on the card.
            const QRect strip(0, int(e.y) - 4, card.width(), 70);
            const QImage own = drawnAlone(w->mBaseCard, text, e.face, size, 20, e.y).copy(strip);
            QVERIFY2(card.copy(strip) == own, qPrintable(QStringLiteral("%1 at Y %2 is not drawn in %3")
                                                             .arg(QLatin1String(e.what))
                                                             .arg(e.y)
                                                             .arg(e.face)));
            // The faces the row mixes draw this text differently.
            for (const QString& other : QStringList{info} + lines) {
                // Without this check the comparison above could pass even with the wrong font, if
                // two faces happened to give the same pixels.
                if (other != e.face)
                    QVERIFY(drawnAlone(w->mBaseCard, text, other, size, 20, e.y).copy(strip) != own);
            }
        }
    }

    void badColoursAreReportedAndDrawnBlack()
    {
        testsupport::RecordingSeam seam;
        using namespace GlobalVariables;
        INFOFONTCOLOR = QStringLiteral("Orange");
        INFOFONTSTYLE = QStringLiteral("bold");
        Callsign = QStringLiteral("K1AB");
        CALLSIGN_X = 20;
        CALLSIGN_Y = 20;
        FST1 = QStringLiteral("X");
        FST1_X = 300;
        FST1_Y = 20;
        FST1FONTCOLOR = QStringLiteral("PURPLE");
        FST2 = QStringLiteral("Y");
        FST2FONTCOLOR = QStringLiteral("PINK"); // X is 0: never read
        w->RefreshCard();
        // The order matters as well: the information colour is reported before that of the free
        // text line. PINK is missing because FST2 is not drawn.
        QCOMPARE(seam.messages,
                 (QStringList{QStringLiteral("Error getting font color: Unknown color name: Orange"),
                              QStringLiteral("Error setting FST1 font style/color: Unknown color name: PURPLE")}));
        const QImage& card = w->mRenderedCard;
        const QRect call = inkBox(card, QRect(0, 0, 250, 100));
        QVERIFY(!call.isEmpty());
        // The background has a grey value of 36, so a pixel below 10 can only come from text
        // darker than it, not from a light colour or a blended edge.
        int darkest = 255;
        for (int y = call.top(); y <= call.bottom(); ++y)
            for (int x = call.left(); x <= call.right(); ++x)
                darkest = std::min(darkest, qGray(card.pixel(x, y)));
        QVERIFY(darkest < 10);
        // Still bold: wider than the plain call sign.
        const QFontMetricsF plain = metricsFor(QStringLiteral("DejaVu Sans"), 6, false);
        // The bad colour must not cost the field its style. Bold letters are wider, so the ink has
        // to exceed the width of the plain text.
        QVERIFY(call.width() > plain.boundingRect(QStringLiteral("K1AB")).width() + 1);
    }

    void renderFromInsideAMessageBoxIsSafe()
    {
        // A message box runs an event loop: a second render may start there.
        struct NestingSeam : testsupport::RecordingSeam {
            Window1* window = nullptr;
            void message(QWidget* parent, const QString& text) override
            {
                // The message is recorded first, so the count is 1 for the first message alone.
                // Without that condition each nested render would report the bad colour again and
                // start another one, without end.
                RecordingSeam::message(parent, text);
                if (messages.size() == 1)
                    window->RefreshCard();
            }
        } seam;
        seam.window = w;
        // Two painters on one image make Qt print a warning that mentions QPainter. This turns
        // such a warning into a failure.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QPainter")));
        GlobalVariables::INFOFONTCOLOR = QStringLiteral("nocolour");
        GlobalVariables::Callsign = QStringLiteral("K1AB");
        GlobalVariables::CALLSIGN_X = 20;
        GlobalVariables::CALLSIGN_Y = 20;
        w->RefreshCard();
        // One message comes from the outer render and one from the render started inside it.
        QCOMPARE(seam.messages.size(), 2);
        const QImage nested = w->mRenderedCard;
        QVERIFY(!inkBox(nested, nested.rect()).isEmpty());
        // By now two messages are recorded, so this render does not nest. It gives the plain
        // result with which the nested card has to agree.
        w->RefreshCard();
        QVERIFY(w->mRenderedCard == nested);
    }

    void transparentBackgroundIsDrawnOnWhite()
    {
        for (const QColor& spot : {QColor(Qt::red), QColor(Qt::green)}) {
            QImage picture(40, 30, QImage::Format_ARGB32);
            picture.fill(Qt::transparent);
            // The temporary painter ends with this statement, so the picture is complete before it
            // is assigned to the base card.
            QPainter(&picture).fillRect(0, 0, 10, 10, spot);
            w->mBaseCard = picture;
            w->RefreshCard();
            QCOMPARE(w->mRenderedCard.size(), QSize(40, 30));
            // (30, 20) lies outside the painted 10 x 10 corner and was transparent, so white must
            // show there; (5, 5) keeps its colour.
            QCOMPARE(w->mRenderedCard.pixelColor(30, 20), QColor(Qt::white));
            QCOMPARE(w->mRenderedCard.pixelColor(5, 5), spot);
        }
    }

    void withoutBackgroundOnlyThePictureFolderChanges()
    {
        w->mBaseCard = QImage();
        const QImage previous = solidPicture(8, 8, Qt::red);
        w->mRenderedCard = previous;
        GlobalVariables::ICFDirLocation.clear();
        testsupport::RecordingSeam seam;
        w->RefreshCard();
        // The cache key is unchanged, so the old card was neither redrawn nor replaced, and no
        // message was shown either.
        QCOMPARE(w->mRenderedCard.cacheKey(), previous.cacheKey());
        QVERIFY(!GlobalVariables::ICFDirLocation.isEmpty());
        QCOMPARE(seam.messages, QStringList());

        w->DoRefresh();
        // Unlike RefreshCard(), DoRefresh() takes the starter picture when there is no base card,
        // and then renders it.
        QCOMPARE(w->mBaseCard.cacheKey(), Starter().cacheKey());
        QCOMPARE(w->mRenderedCard.size(), Starter().size());
    }

    void doRefreshWithoutStarterSaysSo()
    {
        QTemporaryDir empty;
        SetStarterFolderForTests(empty.path());
        testsupport::RecordingSeam seam;
        w->mBaseCard = QImage();
        // Both pictures are emptied, so a card that is still null at the end shows that nothing
        // was rendered.
        w->mRenderedCard = QImage();
        w->DoRefresh();
        QCOMPARE(seam.messages,
                 QStringList{QStringLiteral("Base Card resource (Starter) is missing or not a Picture.")});
        QVERIFY(w->mRenderedCard.isNull());
        // The starter folder outlives this test, so it is set back for the tests that need the
        // picture.
        SetStarterFolderForTests(runtimeDir());
    }

    void sampleContact_data()
    {
        QTest::addColumn<QString>("userCall");
        QTest::addColumn<QString>("callsign");
        QTest::newRow("no call set") << "" << "MYCALL";
        QTest::newRow("blank call") << "   " << "MYCALL";
        QTest::newRow("trimmed, upper case") << " k1ab/p " << "K1AB/P";
    }

    void sampleContact()
    {
        QFETCH(QString, userCall);
        QFETCH(QString, callsign);
        modSettings::UserCallsign = userCall;
        w->SAT_NAME = QStringLiteral("AO-91");
        w->SetSampleGlobals();
        using namespace GlobalVariables;
        QCOMPARE(Callsign, callsign);
        // Several fields are joined into one text, so a single comparison checks them together,
        // leading zeros included.
        QCOMPARE(ContactYear + ContactMonth + ContactDay + QLatin1Char(' ') + ContactTime,
                 QStringLiteral("20250101 13:01"));
        QCOMPARE(ContactBand + QLatin1Char('/') + ContactMode + QLatin1Char('/') + ContactRST + QLatin1Char('/')
                     + ContactRSTR,
                 QStringLiteral("40/FT8/-10/+03"));
        QCOMPARE(ContactFrequency, QStringLiteral("14.074905"));
        QCOMPARE(ContactYOUR_GRID + QLatin1Char(' ') + ContactTHEIR_GRID, QStringLiteral("DM79lq EM85at"));
        QCOMPARE(RecComment, QStringLiteral("Comment from the logger record"));
        // The satellite name is not part of the sample contact, so the value set before the call
        // has to remain.
        QCOMPARE(w->SAT_NAME, QStringLiteral("AO-91"));
    }
};

ORV_TEST_MAIN(TestCardRender)
#include "test_card_render.moc"
