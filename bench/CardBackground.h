#pragma once
// A 1800 x 1200 card background for the benchmarks, decoded from a JPEG as
// an operator's own picture would be.
#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace bench {

inline QImage CardBackground()
{
    QImage img(1800, 1200, QImage::Format_RGB32);
    QPainter g(&img);
    QLinearGradient sky(0, 0, 1800, 1200);
    sky.setColorAt(0, QColor(30, 70, 120));
    sky.setColorAt(1, QColor(200, 170, 120));
    g.fillRect(img.rect(), sky);
    for (int i = 0; i < 400; ++i)
        g.fillRect(QRect((i * 97) % 1800, (i * 53) % 1200, 40, 25), QColor((i * 37) % 255, 90, (i * 11) % 255));
    g.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPEG", 90);
    return QImage::fromData(bytes, "JPEG");
}

} // namespace bench
