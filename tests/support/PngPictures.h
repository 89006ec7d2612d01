#pragma once
// Pictures built byte by byte for the tests of picture limits.
#include <QByteArray>

namespace testsupport {

// A valid PNG of width x height grey pixels, all black: a few dozen
// kilobytes that decode to width * height bytes.
inline QByteArray GreyPng(quint32 width, quint32 height)
{
    const auto crc = [](const QByteArray& bytes) {
        quint32 c = 0xFFFFFFFFu;
        for (char b : bytes) {
            c ^= uchar(b);
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    const auto be32 = [](quint32 v) {
        const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(b, 4);
    };
    const auto chunk = [&](const QByteArray& type, const QByteArray& data) {
        return be32(quint32(data.size())) + type + data + be32(crc(type + data));
    };
    // Each row: filter byte 0, then the row's pixels.
    const QByteArray zlib = qCompress(QByteArray(qsizetype(height) * (width + 1), '\0'), 9).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8)
           + chunk("IHDR", be32(width) + be32(height) + QByteArray("\x08\x00\x00\x00\x00", 5))
           + chunk("IDAT", zlib) + chunk("IEND", {});
}

} // namespace testsupport
