// Card layout editor speed on a 1800 x 1200 JPEG background with every field
// and three free text lines set: a nudge until the canvas has painted, a
// held arrow, the canvas paint and layout pass at the largest editor, the
// opening, the file commands and the font picker. Run by hand (offscreen).
#include "BenchSupport.h"
#include "GeneratedContacts.h"

#include "card/CardLayout.h"
#include "cardeditor/wndFontPicker.h"
#include "cardeditor/wndZIZEdudaz.h"
#include "core/modSettings.h"
#include "mainwindow/CurrentContact.h"
#include "mainwindow/ContactListView.h"
#include "mainwindow/Window1.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The times must be sorted and not empty. With an even count this takes the upper of the two
// middle values: of 60 times, the one at index 30.
double median(const std::vector<double>& t) { return t[t.size() / 2]; }
// Needs sorted times too: for 60 of them, 60 * 95 / 100 gives index 57, so two slower ones lie
// above it.
double p95(const std::vector<double>& t) { return t[std::min(t.size() - 1, t.size() * 95 / 100)]; }

// Draws a gradient strewn with small rectangles, so that the encoder and decoder get edges as well
// as smooth colour. Positions come from the counter alone, which makes the picture the same in
// every run: at 1800 x 1200, i = 23 lands at x 2231 % 1800 = 431 and y 1219 % 1200 = 19.
QByteArray jpegBytes(int w, int h, int quality)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter g(&img);
    QLinearGradient sky(0, 0, w, h);
    sky.setColorAt(0, QColor(30, 70, 120));
    sky.setColorAt(1, QColor(200, 170, 120));
    g.fillRect(img.rect(), sky);
    for (int i = 0; i < 4000; ++i)
        g.fillRect(QRect((i * 97) % w, (i * 53) % h, 9, 7), QColor((i * 37) % 255, (i * 7) % 255, (i * 11) % 255));
    // Ends the painting before the image is read for saving.
    g.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPEG", quality);
    return bytes;
}

// Replaces a file that is already there. QFile closes when it goes out of scope, so the bytes are
// written out before the caller loads the picture.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// Fills the editor through its own text boxes, with the texts and positions bench_card uses. Each
// name must be a box the editor has, since the result of field() is used untested. The call sign's
// position is left alone; main nudges that one.
void setEveryField(wndZIZEdudaz& e)
{
    const std::pair<const char*, const char*> values[] = {
        {"txtFreq_X", "125"},      {"txtFreq_Y", "1120"},    {"txtPwr_X", "400"},       {"txtPwr_Y", "1120"},
        {"txtRSTR_X", "560"},      {"txtRSTR_Y", "1120"},    {"txtYour_Park_X", "700"}, {"txtYour_Park_Y", "1120"},
        {"txtTheir_Park_X", "900"}, {"txtTheir_Park_Y", "1120"}, {"txtYour_Grid_X", "1100"}, {"txtYour_Grid_Y", "1120"},
        {"txtTheir_Grid_X", "1300"}, {"txtTheir_Grid_Y", "1120"}, {"txtSATNameX", "1500"},  {"txtSATNameY", "1120"},
        {"txtFST1", "<MYCALL>"},   {"txtFST1_X", "120"},     {"txtFST1_Y", "80"},
        {"txtFST2", "Thanks for the QSO, <QRZFNAME>!"},        {"txtFST2_X", "120"},      {"txtFST2_Y", "200"},
        {"txtFST3", "Grid <YOUR_GRID> | Park <YOUR_PARK>"},    {"txtFST3_X", "120"},      {"txtFST3_Y", "300"},
        {"txtFST3FontColor", "#FFE080"}, {"txtFST2FontStyle", "ITALIC"},
    };
    for (const auto& [name, value] : values)
        e.field(QLatin1String(name))->setText(QString::fromUtf8(value));
}

} // namespace

int main(int argc, char** argv)
{
    bench::Session session(argc, argv);
    Window1& w = Window1::instance();
    w.setGeometry(0, 0, 1920, 1300);
    modSettings::UserCallsign = QStringLiteral("N0CALL");

    const QString folder = session.home.filePath(QStringLiteral("cards"));
    QDir().mkpath(folder);
    const QString background = QDir(folder).filePath(QStringLiteral("bg.jpg"));
    writeBytes(background, jpegBytes(1800, 1200, 90));

    // Times building and destroying the editor without showing it.
    const auto opening = bench::TimesMs(10, [] { wndZIZEdudaz e; });
    wndZIZEdudaz e;
    e.show();
    // Lets the event loop deliver the show, layout and first paint events, which would otherwise
    // fall into the first timed run.
    QTest::qWait(50);
    // The answer to the file question must be queued before the button is pressed.
    session.seam.fileAnswers << background;
    e.btnLoadImage_Pressed();
    setEveryField(e);
    e.DoRefresh();
    QLineEdit* x = e.field(QStringLiteral("txtCALLSIGN_X"));

    // repaint() paints at once, where update() would leave the paint to the event loop and outside
    // the measured time.
    const auto nudge = bench::TimesMs(60, [&] {
        QTest::keyClick(x, Qt::Key_Right);
        e.cCard->repaint();
    });
    // An arrow held 5 s at 30 repeats a second: 150 nudges must fit in 5 s.
    QElapsedTimer held;
    // Timed as one stretch, so a few slow nudges may be made up by fast ones: 5000 ms over 150
    // nudges leaves 33.3 ms for each on average.
    held.start();
    for (int i = 0; i < 150; ++i) {
        QTest::keyClick(x, Qt::Key_Right);
        e.cCard->repaint();
    }
    const double heldMs = double(held.nsecsElapsed()) / 1e6;

    // The canvas size in the report's label, 1347x898, is fixed text that belongs to this editor
    // size; change the two together.
    e.resize(1780, 1180);
    QTest::qWait(50);
    const auto paint = bench::TimesMs(30, [&] {
        // Forces the full drawing in each run; a bare repaint could reuse the last one.
        e.ForceCanvasRedraw();
        e.cCard->repaint();
    });
    const auto layout = bench::TimesMs(100, [&] { e.LayoutEditorWindow(); });

    const QString icf = QDir(folder).filePath(QStringLiteral("card.icf"));
    // Written before the load is timed, and used again below as the card for live editing.
    e.SaveICFFile(icf);
    const auto load = bench::TimesMs(20, [&] { e.LoadICFFile(icf); });

    // Save ICF into a new folder each time, copying a 3 MB picture.
    const QString big = session.home.filePath(QStringLiteral("big.jpg"));
    {
        // Noise does not compress: a JPEG of several MB.
        QImage noise(2000, 1400, QImage::Format_RGB32);
        // A fixed seed gives the same noise, and so the same amount of data to copy, in every run.
        QRandomGenerator random(7);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, random.generate() | 0xFF000000u);
        noise.save(big, "JPEG", 100);
    }
    session.seam.fileAnswers << big;
    e.btnLoadImage_Pressed();
    int n = 0;
    // The counter gives save0 to save9, so no run finds the picture already copied. Making the
    // folder is part of the measured time.
    const auto save = bench::TimesMs(10, [&] {
        const QString target = session.home.filePath(QStringLiteral("save%1").arg(n++));
        QDir().mkpath(target);
        e.SaveICFFile(QDir(target).filePath(QStringLiteral("card.icf")));
    });
    // Puts the 1800 x 1200 picture back, so that the samples are not made from the large noise
    // picture.
    session.seam.fileAnswers << background;
    e.btnLoadImage_Pressed();
    const auto sample = bench::TimesMs(10, [&] {
        // Queued inside the run because each press asks for a file name. The name stays the same,
        // so later runs write over the first sample.
        session.seam.fileAnswers << session.home.filePath(QStringLiteral("sample.jpg"));
        e.btnSaveSample_Pressed();
    });
    const auto picker = bench::TimesMs(10, [&] { wndFontPicker p(&e); });

    e.close();

    // Live editing with 100,000 contacts: opening on the selected contact and
    // the main window's reload after closing.
    testsupport::OpenGeneratedDb(100000);
    // The list has to show the new database before a row can be selected for the live opening.
    w.ReloadContacts();
    w.lbContacts->setSelectedRowIndex(0);
    modSettings::CardImageICF = icf;
    double liveOpen = 0;
    QElapsedTimer live;
    // Runs in place of the dialog's own loop and splits one clock in two: the time up to here is
    // the opening, and after the restart it counts the closing. Returning Rejected ends the dialog
    // at once, so no user time is included.
    session.seam.onDialog = [&](QDialog&) {
        liveOpen = double(live.nsecsElapsed()) / 1e6;
        live.restart();
        return int(QDialog::Rejected);
    };
    live.start();
    w.OpenZIZEdudazLive();
    // Counted from the restart in the handler, so it covers the way back out of OpenZIZEdudazLive,
    // with the list's reload.
    const double liveClose = double(live.nsecsElapsed()) / 1e6;

    std::printf("picture copied: %.1f MB\n", double(QFileInfo(big).size()) / 1e6);
    bench::Report("nudge to painted preview, median (ms)", median(nudge), 30, "ms");
    // Printed without a limit; the 30 ms above applies to the median alone.
    std::printf("%-44s %10.3f ms\n", "nudge to painted preview, p95", p95(nudge));
    bench::Report("arrow held 5 s at 30/s, 150 nudges (ms)", heldMs, 5000, "ms");
    bench::Report("canvas paint 1347x898, median (ms)", median(paint), 10, "ms");
    bench::Report("layout pass, median (ms)", median(layout), 2, "ms");
    bench::Report("editor opening, median (ms)", median(opening), 200, "ms");
    bench::Report("Load ICF, median (ms)", median(load), 50, "ms");
    bench::Report("Save ICF with the picture, median (ms)", median(save), 100, "ms");
    bench::Report("Save Sample, median (ms)", median(sample), 80, "ms");
    bench::Report("font picker opening, median (ms)", median(picker), 150, "ms");
    bench::Report("live open, 100,000 contacts (ms)", liveOpen, 300, "ms");
    bench::Report("live close and reload, 100,000 contacts (ms)", liveClose, 300, "ms");
    return 0;
}
