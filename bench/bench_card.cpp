// Card speed: one render, the JPEG encode, the canvas paint and the quarter
// turn for printing, on a 1800 x 1200 JPEG background with every field and
// three free text lines set. Run by hand:
//   bench_card [folder]   (with a folder, the pictures are saved there too)
#include "BenchSupport.h"
#include "CardBackground.h"

#include "card/CardCanvas.h"
#include "card/CardFiles.h"
#include "card/CardLayout.h"
#include "card/Starter.h"
#include "core/modSettings.h"
#include "mainwindow/CurrentContact.h"
#include "mainwindow/Window1.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The default layout is read first and the positions are set over it; a later read puts the
// defaults back, which main relies on for its last render. Eight of the fields share one row at y
// 1120, 80 pixels above the bottom edge of a 1200 pixel high card.
void fillEveryField(Window1& w)
{
    using namespace GlobalVariables;
    w.fakereadImageCongfigFile();
    FREQ_X = 125, FREQ_Y = 1120;
    PWR_X = 400, PWR_Y = 1120;
    RSTR_X = 560, RSTR_Y = 1120;
    YOUR_PARK_X = 700, YOUR_PARK_Y = 1120;
    THEIR_PARK_X = 900, THEIR_PARK_Y = 1120;
    YOUR_GRID_X = 1100, YOUR_GRID_Y = 1120;
    THEIR_GRID_X = 1300, THEIR_GRID_Y = 1120;
    SAT_NAME_X = 1500, SAT_NAME_Y = 1120;
    FST1 = QStringLiteral("<MYCALL>");
    FST1_X = 120, FST1_Y = 80;
    FST2 = QStringLiteral("Thanks for the QSO, <QRZFNAME>!");
    FST2_X = 120, FST2_Y = 200, FST2FONTSIZE = 9, FST2FONTSTYLE = QStringLiteral("ITALIC");
    FST3 = QStringLiteral("Grid <YOUR_GRID> | Park <YOUR_PARK>");
    FST3_X = 120, FST3_Y = 300, FST3FONTSIZE = 7, FST3FONTCOLOR = QStringLiteral("#FFE080");
    modSettings::UserCallsign = QStringLiteral("N0CALL");
    modSettings::DefaultCardComment = QStringLiteral("Tnx <QRZCALL> for the <BAND> <MODE> QSO, 73!");
    w.SetSampleGlobals();
    // Comes after SetSampleGlobals, so that the sample contact cannot replace this name.
    w.SAT_NAME = QStringLiteral("AO-91");
}

} // namespace

int main(int argc, char** argv)
{
    // Has to stand before Window1::instance(): widgets need a QApplication, and nothing else in
    // main sets one up.
    bench::Session session(argc, argv);
    session.seam.warnUnexpected = true;
    const QString saveTo = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    Window1& w = Window1::instance();
    fillEveryField(w);
    w.mBaseCard = bench::CardBackground();
    // An untimed render, so that one-time costs stay out of the figures below.
    w.RefreshCard();

    const double render = bench::MedianMs(30, [&] { w.RefreshCard(); });

    QByteArray jpeg;
    // Each run empties the array, so it pays for growing it again, and the size printed later is
    // that of a single encode.
    const double encode = bench::MedianMs(15, [&] {
        jpeg.clear();
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(90);
        writer.write(w.mRenderedCard);
    });
    QString error;
    const QString file = session.home.filePath(QStringLiteral("card.jpg"));
    const double save = bench::MedianMs(15, [&] { cardfiles::WriteJpeg(w.mRenderedCard, file, error); });

    w.cCard->resize(900, 600);
    QImage screen(900, 600, QImage::Format_ARGB32_Premultiplied);
    // A single run, since only the first paint after ForceCanvasRedraw is cold. It must come
    // before the warm paints, which reuse what it prepared.
    const double firstPaint = bench::MedianMs(1, [&] {
        w.ForceCanvasRedraw();
        QPainter g(&screen);
        w.cCard_Paint(g, 900, 600);
    });
    // No forced redraw here: these runs show what a repaint of an unchanged card costs.
    const double paint = bench::MedianMs(50, [&] {
        QPainter g(&screen);
        w.cCard_Paint(g, 900, 600);
    });

    // Keeps the card with every field, because the starter render below replaces mRenderedCard.
    // QImage shares its pixels until one side is written, so this copy costs next to nothing.
    const QImage everyField = w.mRenderedCard;
    QImage turned;
    const double turn = bench::MedianMs(15, [&] { turned = Window1::Rotate90CW_RGB(w.mRenderedCard); });

    std::printf("render 1800x1200:            %7.2f ms (target < 15)\n", render);
    std::printf("JPEG q90 encode:             %7.2f ms (target < 50), %lld bytes\n", encode,
                static_cast<long long>(jpeg.size()));
    std::printf("JPEG q90 encode + file:      %7.2f ms\n", save);
    std::printf("canvas paint 900x600 (warm): %7.2f ms (target < 5)\n", paint);
    std::printf("canvas paint 900x600 (cold): %7.2f ms (scaling the new card once)\n", firstPaint);
    std::printf("quarter turn:                %7.2f ms (target < 50)\n", turn);

    // The first card a new operator sees: the shipped background, the default
    // layout and the sample contact.
    modSettings::DefaultCardComment.clear();
    // Undoes the positions and texts of fillEveryField; without it the starter card would be timed
    // with the crowded layout.
    w.fakereadImageCongfigFile();
    w.SetSampleGlobals();
    w.mBaseCard = Starter();
    if (!w.mBaseCard.isNull())
        std::printf("render on Starter.png:       %7.2f ms\n", bench::MedianMs(30, [&] { w.RefreshCard(); }));

    // Saved last, outside all timing. The folder must exist already, as QImage::save does not make
    // one.
    if (!saveTo.isEmpty()) {
        w.mRenderedCard.save(saveTo + QStringLiteral("/bench_starter.png"));
        everyField.save(saveTo + QStringLiteral("/bench_card.png"));
        screen.save(saveTo + QStringLiteral("/bench_canvas.png"));
        turned.save(saveTo + QStringLiteral("/bench_turned.png"));
    }
    // The targets are printed for the reader alone; a slow run still ends with 0.
    return 0;
}
