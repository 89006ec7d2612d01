// Build-time generator of the files that ship beside the program:
//   <out>/Orvandel Resources/Orvandel.sqlite  the empty template database
//   <out>/Starter.png                         the default card background
//   <out>/AboutIcon.png                       the program's picture
//   <out>/US_Amateur_Bands.jpeg               the band plan chart
//   <out>/Orvandel Resources/marker-icon-{yellow,green,blue}.png  the map's markers
#include "database/ContactsSchema.h"

#include <QDir>
#include <QFontMetricsF>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegularExpression>
#include <algorithm>
#include <vector>
#include <cmath>
#include <SQLiteCpp/Database.h>
#include <cstdio>

namespace {

// Builds the database under a temporary name and moves it to its final name once it is complete,
// so a half-made template doesn't appear under path. SQLiteCpp reports a failed statement by
// throwing and nothing here catches it, so an error ends the run before the old file is touched.
// The return value covers only the final rename.
bool makeTemplateDatabase(const QString& path)
{
    const QString tmp = path + QStringLiteral(".tmp");
    // OPEN_CREATE opens an existing file as it stands, so a leftover from an interrupted run would
    // bring its old tables along.
    QFile::remove(tmp);
    {
        SQLite::Database db(tmp.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // The table must come first: SQLite refuses an index on a table that does not exist yet.
        db.exec(ContactsSchema::kCreateTable);
        for (const std::string& statement : ContactsSchema::CreateDuplicateRule())
            db.exec(statement);
        for (const auto& index : ContactsSchema::kListIndexes)
            db.exec(ContactsSchema::CreateListIndex(index));
        for (const std::string& statement : ContactsSchema::CreateSearchIndex())
            db.exec(statement);
        for (const std::string& statement : ContactsSchema::CreateFlagCounts())
            db.exec(statement);
        for (const std::string& statement : ContactsSchema::CreateChangeLog())
            db.exec(statement);
    }
    // QFile::rename does not overwrite, so the old template has to go first. By now the inner
    // scope has closed the database, so the file being moved is finished. When there is no old
    // file, remove just returns false, which does no harm.
    QFile::remove(path);
    return QFile::rename(tmp, path);
}

// The default card background. The default card layout draws its fields in
// one row at y 1035 (call, year, month, day, time, band, report, mode) with
// the comment below at y 1075, in white: a dark panel with a caption above
// each field keeps them readable. The centres follow the layout's X and pad
// values (keep them in step with the default layout in card/CardLayout.cpp).
bool makeStarter(const QString& path)
{
    const int W = 1800;
    const int H = 1200;
    QImage img(W, H, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // The gradient ends at y 940 and Qt carries its last colour on below that; the hills, whose
    // far crest stays above y 900, cover that part.
    QLinearGradient sky(0, 0, 0, 940);
    sky.setColorAt(0.0, QColor(12, 28, 62));
    sky.setColorAt(0.55, QColor(34, 84, 142));
    sky.setColorAt(0.85, QColor(196, 150, 120));
    sky.setColorAt(1.0, QColor(246, 190, 120));
    p.fillRect(img.rect(), sky);

    // A few fixed stars in the upper sky.
    quint32 seed = 20250101;
    // A linear congruential generator that relies on quint32 wrapping at 2^32. The shift drops the
    // low bits, which repeat after short periods in such a generator. With a fixed seed each run
    // draws the same stars.
    const auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (int i = 0; i < 90; ++i) {
        // A star takes four draws in a fixed order: x, y, radius, opacity. Adding or reordering a
        // draw moves the stars that follow. The radius runs from 0.8 to 2.45 and the opacity from
        // 90 to 209.
        const double x = next() % W;
        const double y = next() % 420;
        const double r = 0.8 + (next() % 100) / 60.0;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 240, 90 + int(next() % 120)));
        p.drawEllipse(QPointF(x, y), r, r);
    }

    // Low sun behind the hills.
    QRadialGradient sun(QPointF(430, 900), 260);
    sun.setColorAt(0.0, QColor(255, 236, 190, 255));
    sun.setColorAt(0.25, QColor(255, 205, 140, 200));
    // The glow is fully transparent at radius 260, the radius of the ellipse below, so no rim
    // shows. The pen is still off from the star loop.
    sun.setColorAt(1.0, QColor(255, 180, 120, 0));
    p.setBrush(sun);
    p.drawEllipse(QPointF(430, 900), 260, 260);

    // The layers are painted from back to front: the far hills hide the lower part of the sun, and
    // the near hills hide the foot of the far ones. Both outlines run down to the bottom corners
    // so that the fill reaches the edge; the curves' last x, 1800, must stay equal to W.
    QPainterPath far;
    far.moveTo(0, 880);
    far.cubicTo(300, 820, 600, 900, 950, 860);
    far.cubicTo(1250, 825, 1550, 870, 1800, 840);
    far.lineTo(W, H);
    far.lineTo(0, H);
    p.fillPath(far, QColor(44, 66, 86));
    QPainterPath near;
    near.moveTo(0, 960);
    near.cubicTo(450, 900, 900, 1000, 1350, 930);
    near.cubicTo(1550, 900, 1700, 915, 1800, 935);
    near.lineTo(W, H);
    near.lineTo(0, H);
    p.fillPath(near, QColor(24, 46, 48));

    // A lattice tower with a beam on top, and its signal.
    const QColor steel(214, 222, 232, 230);
    const double base = 925;
    const double top = 470;
    const double cx = 1500;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(steel, 5));
    p.drawLine(QPointF(cx - 34, base), QPointF(cx - 7, top));
    p.drawLine(QPointF(cx + 34, base), QPointF(cx + 7, top));
    p.setPen(QPen(steel, 2));
    // Zigzag bracing in panels 45 high. The tower's half width goes linearly from 34 at the base
    // to 7 at the top, matching the two legs drawn above. y runs from 925 to 520, and the last
    // panel ends at 475. The margin of 20 stops the loop there: a panel starting at 475 would end
    // at 430, above the tower.
    for (double y = base; y > top + 20; y -= 45) {
        const double w1 = 7 + 27 * (y - top) / (base - top);
        const double y2 = y - 45;
        const double w2 = 7 + 27 * (y2 - top) / (base - top);
        p.drawLine(QPointF(cx - w1, y), QPointF(cx + w2, y2));
        p.drawLine(QPointF(cx + w1, y), QPointF(cx - w2, y2));
    }
    p.setPen(QPen(steel, 4));
    p.drawLine(QPointF(cx, top), QPointF(cx, top - 40));
    p.drawLine(QPointF(cx - 120, top - 40), QPointF(cx + 120, top - 40));
    for (int i = -3; i <= 3; ++i) {
        // The seven elements shorten outwards: half length 46 in the middle, 28 at both ends. The
        // outer ones sit 114 from the centre, just inside the beam's 120.
        const double half = 46 - 6 * std::abs(i);
        p.drawLine(QPointF(cx + i * 38, top - 40 - half), QPointF(cx + i * 38, top - 40 + half));
    }
    for (int r = 80; r <= 280; r += 50) {
        p.setPen(QPen(QColor(255, 255, 255, 170 - r / 3), 5, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: from
        // 35 degrees over 110 is a fan centred on straight up. The opacity falls with the radius,
        // from 144 at 80 to 77 at 280.
        p.drawArc(QRectF(cx - r, top - 40 - r, 2 * r, 2 * r), 35 * 16, 110 * 16);
    }

    // The field panel of the default layout.
    const QRectF panel(105, 978, 1265, 142);
    p.setPen(QPen(QColor(255, 255, 255, 80), 2));
    p.setBrush(QColor(6, 14, 26, 185));
    p.drawRoundedRect(panel, 14, 14);
    p.setPen(QPen(QColor(255, 255, 255, 45), 1));
    // Separates the field row from the comment line. At the half pixel, a pen of width 1 fills
    // exactly one pixel row instead of blurring over two.
    p.drawLine(QPointF(125, 1068.5), QPointF(1350, 1068.5));

    QFont caption(QStringLiteral("DejaVu Sans"));
    // Sizes in pixels keep the captions the same whatever resolution the image reports.
    caption.setPixelSize(14);
    caption.setBold(true);
    caption.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    p.setFont(caption);
    p.setPen(QColor(255, 214, 150));
    const struct {
        const char* text;
        double centre;
    } captions[] = {{"TO RADIO", 264}, {"YEAR", 496}, {"MONTH", 581}, {"DAY", 666},
                    {"UTC", 787},      {"BAND", 947}, {"RST", 1111},  {"MODE", 1264}};
    const QFontMetricsF fm(caption, &img);
    for (const auto& c : captions) {
        const QString text = QString::fromLatin1(c.text);
        // drawText with a point takes the left end of the baseline, so half the measured width is
        // subtracted to centre the caption. The metrics are built for the image being painted, so
        // that they match what is drawn.
        p.drawText(QPointF(c.centre - fm.horizontalAdvance(text) / 2, 1022), text);
    }

    // A quiet double frame.
    p.setBrush(Qt::NoBrush);
    // The brush has to be off by now: drawRect fills with the current brush, and the panel's dark
    // one would cover the whole picture.
    p.setPen(QPen(QColor(255, 255, 255, 150), 4));
    p.drawRect(QRectF(24, 24, W - 48, H - 48));
    p.setPen(QPen(QColor(255, 255, 255, 70), 1.5));
    p.drawRect(QRectF(34, 34, W - 68, H - 68));
    p.end();
    return img.save(path, "PNG");
}

// Draws a blue disc with a white mast and three arcs around its tip at (80, 60). Returns false if
// the file can't be written.
bool makeAboutIcon(const QString& path)
{
    QImage img(160, 160, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and the corners outside the disc are never painted.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(30, 80, 150));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(8, 8, 144, 144));
    p.setPen(QPen(Qt::white, 8));
    p.drawLine(80, 124, 80, 60);
    p.setBrush(Qt::NoBrush);
    for (int r = 18; r <= 54; r += 18)
        p.drawArc(QRectF(80 - r, 60 - r, 2 * r, 2 * r), 40 * 16, 100 * 16);
    p.end();
    return img.save(path, "PNG");
}


// The band plan chart: one row per band with its edges in MHz, the
// sub-bands coloured by the modes allowed there (full privileges).
bool makeBandPlan(const QString& path)
{
    // The values index both colours and legends below, and the legend loop counts to 4: a new kind
    // needs an entry in each, in the same order, and a higher loop limit.
    enum Kind { CwData, AllModes, CwOnly, Channel };
    struct Segment {
        double from;
        double to;
        Kind kind;
    };
    struct Band {
        const char* name;
        double from;
        double to;
        std::vector<Segment> segments;
    };
    // Each band needs at least one segment, since the drawing loop reads the first one to tell a
    // channelled band. Segments must lie within the band's edges, or they are drawn outside its
    // bar.
    const std::vector<Band> bands = {
        {"160 m", 1.8, 2.0, {{1.8, 2.0, AllModes}}},
        {"80 m", 3.5, 4.0, {{3.5, 3.6, CwData}, {3.6, 4.0, AllModes}}},
        {"60 m", 5.325, 5.41,
         {{5.3305, 5.3333, Channel}, {5.3465, 5.3493, Channel}, {5.357, 5.3598, Channel},
          {5.3715, 5.3743, Channel}, {5.4035, 5.4063, Channel}}},
        {"40 m", 7.0, 7.3, {{7.0, 7.125, CwData}, {7.125, 7.3, AllModes}}},
        {"30 m", 10.1, 10.15, {{10.1, 10.15, CwData}}},
        {"20 m", 14.0, 14.35, {{14.0, 14.15, CwData}, {14.15, 14.35, AllModes}}},
        {"17 m", 18.068, 18.168, {{18.068, 18.11, CwData}, {18.11, 18.168, AllModes}}},
        {"15 m", 21.0, 21.45, {{21.0, 21.2, CwData}, {21.2, 21.45, AllModes}}},
        {"12 m", 24.89, 24.99, {{24.89, 24.93, CwData}, {24.93, 24.99, AllModes}}},
        {"10 m", 28.0, 29.7, {{28.0, 28.3, CwData}, {28.3, 29.7, AllModes}}},
        {"6 m", 50.0, 54.0, {{50.0, 50.1, CwOnly}, {50.1, 54.0, AllModes}}},
        {"2 m", 144.0, 148.0, {{144.0, 144.1, CwOnly}, {144.1, 148.0, AllModes}}},
        {"1.25 m", 222.0, 225.0, {{222.0, 225.0, AllModes}}},
        {"70 cm", 420.0, 450.0, {{420.0, 450.0, AllModes}}},
    };
    const QColor colours[] = {QColor(52, 110, 190), QColor(232, 142, 48), QColor(24, 50, 110),
                              QColor(120, 70, 160)};
    const char* const legends[] = {"CW and data", "CW, data, phone and image", "CW only",
                                   "Channels (USB, CW, data)"};

    const int W = 1600;
    const double rowHeight = 56;
    const double top = 130;
    // The height follows the number of bands: 14 rows of 56 between a head of 130 and a foot of
    // 110 give 1024. The foot holds the legend.
    const int H = int(top + rowHeight * bands.size() + 110);
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(34);
    title.setBold(true);
    QFont label(QStringLiteral("DejaVu Sans"));
    label.setPixelSize(20);
    label.setBold(true);
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(13);

    p.setPen(QColor(20, 30, 50));
    p.setFont(title);
    p.drawText(QRectF(0, 24, W, 44), Qt::AlignCenter, QStringLiteral("US Amateur Radio Bands"));
    p.setFont(small);
    p.drawText(QRectF(0, 72, W, 24), Qt::AlignCenter,
               QStringLiteral("Frequencies in MHz. Sub-bands shown with full privileges; "
                              "other license classes have less."));

    const double barLeft = 190;
    const double barRight = W - 60;
    for (std::size_t i = 0; i < bands.size(); ++i) {
        const Band& band = bands[i];
        const double y = top + rowHeight * double(i);
        p.setFont(label);
        p.setPen(QColor(20, 30, 50));
        p.drawText(QRectF(40, y, barLeft - 60, 28), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromLatin1(band.name));
        // Each band is stretched over the same bar of 1350 pixels, so widths can't be compared
        // between rows. For 80 m, 3.6 MHz is a fifth of the way along: 190 + 0.2 * 1350 = 460.
        const auto xOf = [&](double mhz) {
            return barLeft + (mhz - band.from) / (band.to - band.from) * (barRight - barLeft);
        };
        p.setPen(QPen(QColor(170, 176, 186), 1));
        p.setBrush(QColor(238, 240, 244));
        // The grey bar stays visible wherever no segment covers it, as between the 60 m channels.
        p.drawRect(QRectF(barLeft, y, barRight - barLeft, 28));
        p.setFont(small);
        // A channelled band is labelled at its channels only.
        std::vector<double> edges;
        if (band.segments.front().kind != Channel)
            edges = {band.from, band.to};
        for (const Segment& s : band.segments) {
            p.setPen(Qt::NoPen);
            p.setBrush(colours[s.kind]);
            // The floor of 3 pixels keeps a very narrow segment visible. The narrowest now, 0.1
            // MHz of a 4 MHz band, comes to about 34.
            p.drawRect(QRectF(xOf(s.from), y, std::max(xOf(s.to) - xOf(s.from), 3.0), 28));
            edges.push_back(s.from);
            // A channel is labelled at its lower edge only.
            if (s.kind != Channel)
                edges.push_back(s.to);
        }
        // std::unique drops only neighbouring duplicates, so the sort must come first; the label
        // placement below also relies on rising order. For 80 m the list 3.5, 4, 3.5, 3.6, 3.6, 4
        // becomes 3.5, 3.6, 4. Exact comparison works because shared edges are written as the same
        // literal.
        std::sort(edges.begin(), edges.end());
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
        p.setPen(QColor(40, 48, 60));
        double lastRight = 0; // labels of close edges stand side by side
        for (double e : edges) {
            // Four decimals below 30 MHz and one above, then trailing zeros go: 14.1500 becomes
            // 14.15 and 7.0000 becomes "7.", which the next step turns into 7.0. The decimal point
            // is always there, so zeros of the whole number, as in 420, are kept.
            const QString text = QString::number(e, 'f', e < 30 ? 4 : 1).remove(QRegularExpression(
                                                                                 QStringLiteral("0+$")));
            const QString shown = text.endsWith(QLatin1Char('.')) ? text + QLatin1Char('0') : text;
            const QFontMetricsF fm(small, &img);
            const double w = fm.horizontalAdvance(shown);
            // The label is centred on its edge and held within the bar, then pushed to at least 8
            // pixels after the previous one. The push comes last and wins, so crowded labels move
            // right rather than overlap.
            const double x = std::max(std::clamp(xOf(e) - w / 2, barLeft, barRight - w), lastRight + 8);
            p.drawText(QPointF(x, y + 28 + 16), shown);
            lastRight = x + w;
        }
    }

    // The legend.
    double x = barLeft;
    const double legendY = top + rowHeight * bands.size() + 30;
    p.setFont(small);
    for (int k = 0; k < 4; ++k) {
        p.setPen(Qt::NoPen);
        p.setBrush(colours[k]);
        p.drawRect(QRectF(x, legendY, 26, 18));
        p.setPen(QColor(20, 30, 50));
        const QString text = QString::fromLatin1(legends[k]);
        p.drawText(QPointF(x + 34, legendY + 14), text);
        // The next entry starts 40 pixels after this text, whatever its length.
        x += 34 + QFontMetricsF(small, &img).horizontalAdvance(text) + 40;
    }
    p.end();
    return img.save(path, "JPEG", 90);
}

// A map marker, 25 x 41: a pin of the colour with a white dot, its tip at
// (12, 41), where the map page anchors it.
bool makeMarker(const QString& path, const QColor& fill)
{
    QImage img(25, 41, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath pin;
    pin.moveTo(12.5, 40.5);
    pin.cubicTo(9, 31, 1, 22, 1, 12.5);
    // The arc starts at 180 degrees, which is (1, 12.5), where the left side ended, so no joining
    // line is added. The negative sweep takes it clockwise over the top to (24, 12.5), where the
    // right side begins as a mirror image of the left.
    pin.arcTo(QRectF(1, 1, 23, 23), 180, -180);
    pin.cubicTo(24, 22, 16, 31, 12.5, 40.5);
    pin.closeSubpath();
    p.setPen(QPen(fill.darker(150), 1));
    p.setBrush(fill);
    p.drawPath(pin);
    // Without this the white dot would get the pin's dark outline.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(12.5, 12.5), 4.5, 4.5);
    p.end();
    return img.save(path, "PNG");
}

} // namespace

int main(int argc, char** argv)
{
    // Fonts and text painting need the application object. It also removes Qt's own options from
    // argc and argv, so the check below counts what is left.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_resources <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // mkpath creates missing parents too, so this makes the output folder itself. It must run
    // before the database is built, which goes into the subfolder.
    out.mkpath(QStringLiteral("Orvandel Resources"));
    bool ok = makeTemplateDatabase(out.filePath(QStringLiteral("Orvandel Resources/Orvandel.sqlite")));
    // The call stands before "&& ok" so that it runs even after an earlier step returned false:
    // the remaining files are still attempted, and one failure is enough for exit code 1.
    ok = makeStarter(out.filePath(QStringLiteral("Starter.png"))) && ok;
    ok = makeAboutIcon(out.filePath(QStringLiteral("AboutIcon.png"))) && ok;
    ok = makeBandPlan(out.filePath(QStringLiteral("US_Amateur_Bands.jpeg"))) && ok;
    ok = makeMarker(out.filePath(QStringLiteral("Orvandel Resources/marker-icon-yellow.png")), QColor(240, 200, 20)) && ok;
    ok = makeMarker(out.filePath(QStringLiteral("Orvandel Resources/marker-icon-green.png")), QColor(40, 170, 60)) && ok;
    ok = makeMarker(out.filePath(QStringLiteral("Orvandel Resources/marker-icon-blue.png")), QColor(40, 110, 210)) && ok;
    return ok ? 0 : 1;
}
