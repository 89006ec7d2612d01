// Build-time generator of the files that ship beside the program:
//   <out>/Orvandel Resources/Orvandel.sqlite  the empty template database
//   <out>/Starter.png                         the default card background
//   <out>/AboutIcon.png                       the program's picture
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
#include <cmath>
#include <SQLiteCpp/Database.h>
#include <cstdio>

namespace {

bool makeTemplateDatabase(const QString& path)
{
    const QString tmp = path + QStringLiteral(".tmp");
    QFile::remove(tmp);
    {
        SQLite::Database db(tmp.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec(ContactsSchema::kCreateTable);
    }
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

    QLinearGradient sky(0, 0, 0, 940);
    sky.setColorAt(0.0, QColor(12, 28, 62));
    sky.setColorAt(0.55, QColor(34, 84, 142));
    sky.setColorAt(0.85, QColor(196, 150, 120));
    sky.setColorAt(1.0, QColor(246, 190, 120));
    p.fillRect(img.rect(), sky);

    // A few fixed stars in the upper sky.
    quint32 seed = 20250101;
    const auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (int i = 0; i < 90; ++i) {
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
    sun.setColorAt(1.0, QColor(255, 180, 120, 0));
    p.setBrush(sun);
    p.drawEllipse(QPointF(430, 900), 260, 260);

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
        const double half = 46 - 6 * std::abs(i);
        p.drawLine(QPointF(cx + i * 38, top - 40 - half), QPointF(cx + i * 38, top - 40 + half));
    }
    for (int r = 80; r <= 280; r += 50) {
        p.setPen(QPen(QColor(255, 255, 255, 170 - r / 3), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(cx - r, top - 40 - r, 2 * r, 2 * r), 35 * 16, 110 * 16);
    }

    // The field panel of the default layout.
    const QRectF panel(105, 978, 1265, 142);
    p.setPen(QPen(QColor(255, 255, 255, 80), 2));
    p.setBrush(QColor(6, 14, 26, 185));
    p.drawRoundedRect(panel, 14, 14);
    p.setPen(QPen(QColor(255, 255, 255, 45), 1));
    p.drawLine(QPointF(125, 1068.5), QPointF(1350, 1068.5));

    QFont caption(QStringLiteral("DejaVu Sans"));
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
        p.drawText(QPointF(c.centre - fm.horizontalAdvance(text) / 2, 1022), text);
    }

    // A quiet double frame.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 150), 4));
    p.drawRect(QRectF(24, 24, W - 48, H - 48));
    p.setPen(QPen(QColor(255, 255, 255, 70), 1.5));
    p.drawRect(QRectF(34, 34, W - 68, H - 68));
    p.end();
    return img.save(path, "PNG");
}

bool makeAboutIcon(const QString& path)
{
    QImage img(160, 160, QImage::Format_ARGB32);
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
    pin.arcTo(QRectF(1, 1, 23, 23), 180, -180);
    pin.cubicTo(24, 22, 16, 31, 12.5, 40.5);
    pin.closeSubpath();
    p.setPen(QPen(fill.darker(150), 1));
    p.setBrush(fill);
    p.drawPath(pin);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(12.5, 12.5), 4.5, 4.5);
    p.end();
    return img.save(path, "PNG");
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_resources <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    out.mkpath(QStringLiteral("Orvandel Resources"));
    bool ok = makeTemplateDatabase(out.filePath(QStringLiteral("Orvandel Resources/Orvandel.sqlite")));
    ok = makeStarter(out.filePath(QStringLiteral("Starter.png"))) && ok;
    ok = makeAboutIcon(out.filePath(QStringLiteral("AboutIcon.png"))) && ok;
    ok = makeMarker(out.filePath(QStringLiteral("Orvandel Resources/marker-icon-yellow.png")), QColor(240, 200, 20)) && ok;
    ok = makeMarker(out.filePath(QStringLiteral("Orvandel Resources/marker-icon-green.png")), QColor(40, 170, 60)) && ok;
    ok = makeMarker(out.filePath(QStringLiteral("Orvandel Resources/marker-icon-blue.png")), QColor(40, 110, 210)) && ok;
    return ok ? 0 : 1;
}
