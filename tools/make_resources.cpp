// Build-time generator of the files that ship beside the program:
//   <out>/Orvandel Resources/Orvandel.sqlite  the empty template database
//   <out>/Starter.png                         the default card background
//   <out>/AboutIcon.png                       the program's picture
#include "database/ContactsSchema.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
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

bool makeStarter(const QString& path)
{
    QImage img(1800, 1200, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 1200);
    sky.setColorAt(0.0, QColor(24, 58, 110));
    sky.setColorAt(0.6, QColor(70, 130, 190));
    sky.setColorAt(1.0, QColor(236, 226, 200));
    p.fillRect(img.rect(), sky);
    // Rolling hills and a mast with radiating waves: a plain, quiet backdrop.
    QPainterPath hills;
    hills.moveTo(0, 1000);
    hills.cubicTo(450, 880, 900, 1080, 1350, 940);
    hills.cubicTo(1550, 880, 1700, 920, 1800, 960);
    hills.lineTo(1800, 1200);
    hills.lineTo(0, 1200);
    p.fillPath(hills, QColor(46, 92, 60));
    p.setPen(QPen(QColor(220, 220, 220), 8));
    p.drawLine(1500, 930, 1500, 620);
    p.setBrush(Qt::NoBrush);
    for (int r = 60; r <= 240; r += 60) {
        p.setPen(QPen(QColor(255, 255, 255, 200 - r / 2), 6));
        p.drawArc(QRectF(1500 - r, 620 - r, 2 * r, 2 * r), 30 * 16, 120 * 16);
    }
    p.setPen(QPen(QColor(255, 255, 255, 180), 10));
    p.drawRect(img.rect().adjusted(20, 20, -21, -21));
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
    return ok ? 0 : 1;
}
